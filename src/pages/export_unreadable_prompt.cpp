/*
 * Asks before exporting entries that could not be read. With none, answer gets true at once and no
 * dialog opens; otherwise the dialog's result is passed to answer, which gets true only for the
 * export button.
 */
#include "pages/export_unreadable_prompt.h"

#include "core/i18n/l10n.h"
#include "core/i18n/own_texts.h"
#include "widgets/app_dialog.h"

#include <QObject>

void askExportUnreadable(QWidget *context, size_t entries, std::function<void(bool)> answer) {
  if (entries == 0)
    return answer(true);
  auto *dialog = new AppDialog(context, /*dismissible=*/true);
  dialog->setObjectName("exportUnreadableDialog");
  dialog->setTitle(OwnTexts::of().exportarIlegiblesTitulo());
  // The text agrees with the count.
  dialog->setText(entries == 1 ? OwnTexts::of().exportarIlegibleTexto()
                               : OwnTexts::of().exportarIlegiblesTexto().arg(entries));
  dialog->addAction(S::of().cancelar(), [dialog] { dialog->done(AppDialog::kNo); });
  dialog->addAction(OwnTexts::of().exportarIgualmente(), [dialog] { dialog->done(AppDialog::kYes); });
  // The connection is tied to context, so answer is not called once context is destroyed; a
  // dismissal passes false.
  QObject::connect(dialog, &AppDialog::finished, context,
                   [answer = std::move(answer)](int result) { answer(result == AppDialog::kYes); });
  dialog->open();
}
