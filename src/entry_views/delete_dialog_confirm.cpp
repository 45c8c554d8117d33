/*
 * Builds the confirmation dialog for destructive actions and runs the chosen outcome when Confirm
 * is pressed. The constructor adds an optional password field and the Confirm and Reject buttons.
 * confirm() then takes the first option that applies, in a fixed order: a password check, a
 * callback run after closing, or deleting a credential by id. showConfirmDialog creates and opens
 * the dialog and ties an optional callback to its closing.
 */
#include "entry_views/delete_dialog_confirm.h"

#include "core/i18n/own_texts.h"

#include "core/i18n/l10n.h"
#include "core/providers/vault_service.h"
#include "ui/app_style.h"
#include "ui/snack_bar.h"
#include "ui/user_error.h"
#include "widgets/app_icons.h"
#include "widgets/custom_form_field.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

ConfirmDialog::ConfirmDialog(QWidget *context, const QString &title, ConfirmDialogOptions options)
    : AppDialog(context, /*dismissible=*/true), options_(std::move(options)) {
  setObjectName("confirmDialog");
  setTitle(title);
  setDestructive(true);
  // The field exists only with needTextField; otherwise field_ stays null, and that decides where
  // the first focus goes below.
  if (options_.needTextField) {
    controller_ = new TextController(this);
    // No form: the field's own rules never run, only the imposed error shows.
    field_ = new CustomFormField({.label = S::of().ingreseContrasena(),
                                  .isPassword = true,
                                  .readOnly = false,
                                  .controller = controller_,
                                  .isRequired = true},
                                 card());
    field_->setObjectName("confirmPassword");
    content()->addSpacing(12);
    content()->addWidget(field_);
  }
  const QColor accent = AppTheme::current().textButtonForeground;
  confirm_ = addAction(
      S::of().confirmar(), [this] { confirm(); }, AppIcons::icon(AppIcons::Icon::Check, accent, 18));
  reject_ = addAction(
      S::of().rechazar(), [this] { done(kNo); }, AppIcons::icon(AppIcons::Icon::Close, accent, 18));
  setActionsSpread(true);
  if (!field_)
    setFirstFocus(reject_);
  // Destructive: Enter confirms nothing, the field's included.
  setDefaultAction(nullptr);
}

void ConfirmDialog::confirm() {
  // self watches the dialog: the callbacks below may end or destroy it, and no member is touched
  // once that has happened.
  QPointer<ConfirmDialog> self(this);
  // Failures of the caller's action end it with its own text.
  try {
    if (options_.needTextField) {
      // Without mainAction, Confirm does nothing on this path. The dialog never closes itself
      // here; it ends only if mainAction ends it, which the isClosed() check detects.
      if (!options_.mainAction)
        return;
      const bool wrong = options_.mainAction(controller_->text());
      if (!self || isClosed())
        return;
      wrongPassword_ = wrong;
      field_->setErrorText(wrong ? std::optional<QString>(S::of().contrasenaIncorrecta()) : std::nullopt);
      return;
    }
    if (options_.lastFunc) {
      // Copied first, so the call does not depend on options_ once done() has ended the dialog.
      const auto lastFunc = options_.lastFunc;
      done(kYes);
      lastFunc();
      return;
    }
    // With no option set at all, Confirm does nothing and the dialog stays open.
    if (options_.id) {
      VaultService::deleteCredential(options_.id->toStdString());
      if (self)
        done(kYes);
    }
  } catch (const std::exception &e) {
    // After a failure the dialog stays open; only the message is shown.
    SnackBar::show(userErrorText(e));
  }
}

QString deleteRecordQuestion() {
  return OwnTexts::of().eliminarRegistro();
}

ConfirmDialog *showConfirmDialog(QWidget *context, const QString &title, ConfirmDialogOptions options,
                                 std::function<void()> onClosed) {
  auto *dialog = new ConfirmDialog(context, title, std::move(options));
  // The connection uses the dialog as its context, so it is removed with the dialog; onClosed runs
  // whichever result ended it.
  if (onClosed)
    QObject::connect(dialog, &AppDialog::finished, dialog,
                     [onClosed = std::move(onClosed)](int) { onClosed(); });
  dialog->open();
  return dialog;
}
