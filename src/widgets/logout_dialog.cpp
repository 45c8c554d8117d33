/*
 * Builds a dismissible confirmation dialog with Cancel and Confirm actions, Confirm as the
 * default, and keeps its texts in step with the language through retranslate. show() allocates the
 * dialog, connects an optional closed callback to finished, and opens it.
 */
#include "widgets/logout_dialog.h"

#include "core/i18n/l10n.h"

#include <QPushButton>

LogoutDialog::LogoutDialog(QWidget *context, std::function<void()> onConfirm)
    : AppDialog(context, /*dismissible=*/true), onConfirm_(std::move(onConfirm)) {
  setObjectName("logoutDialog");
  cancel_ = addAction(S::of().cancelar(), [this] { done(kNo); });
  confirm_ = addAction(S::of().confirmar(), [this] {
    // Closed first: the logout replaces the pages this dialog lies on.
    const auto confirmed = onConfirm_;
    done(kYes);
    if (confirmed)
      confirmed();
  });
  setDefaultAction(confirm_);
  // Sets every text once now; later language changes call it again through the connection below.
  retranslate();
  connect(&LanguageNotifier::instance(), &LanguageNotifier::languageChanged, this,
          &LogoutDialog::retranslate);
}

void LogoutDialog::retranslate() {
  setTitle(S::of().cerrarSesion());
  setText(S::of().confirmarCerrarSesion());
  cancel_->setText(S::of().cancelar());
  confirm_->setText(S::of().confirmar());
}

LogoutDialog *LogoutDialog::show(QWidget *context, std::function<void()> onConfirm,
                                 std::function<void()> onClosed) {
  auto *dialog = new LogoutDialog(context, std::move(onConfirm));
  if (onClosed)
    connect(dialog, &AppDialog::finished, dialog, [onClosed = std::move(onClosed)](int) { onClosed(); });
  dialog->open();
  return dialog;
}
