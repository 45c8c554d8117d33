/*
 * Supplies two helpers shared by the send and receive sync dialogs. One turns a relay download
 * link into the short code shown to the user. The other builds a title row with a word-wrapped
 * bold title and a close cross, and hands the cross back to the caller through an out-parameter.
 */
#include "pages/sync_dialog_parts.h"

#include "core/i18n/l10n.h"
#include "ui/app_style.h"
#include "widgets/app_dialog.h"
#include "widgets/app_icons.h"
#include "widgets/icon_button.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>

// The last marker wins, so "a/download/b/download/c12" gives "c12". The marker is ten characters
// long, so for "x/download/ab12" the marker sits at 1 and mid(11) returns "ab12".
QString syncCodeFromLink(const QString &downloadUrl) {
  static const QString marker = QStringLiteral("/download/");
  const qsizetype at = downloadUrl.lastIndexOf(marker);
  return at < 0 ? downloadUrl : downloadUrl.mid(at + marker.size());
}

// The row is parented to the dialog's card but not added to any layout, so the caller places it.
// The cross ends the dialog with kNoAnswer, and `close` must point at writable storage.
QWidget *syncDialogHeader(AppDialog *dialog, const QString &title, IconButton **close) {
  dialog->setAccessibleName(title);
  auto *row = new QWidget(dialog->card());
  auto *layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  auto *label = new QLabel(title, row);
  label->setObjectName("syncDialogTitle");
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  AppTheme::setTextRole(label, TextRole::titleLarge);
  label->setStyleSheet(QStringLiteral("font-weight: 700;"));
  layout->addWidget(label, 1);
  auto *cross = new IconButton(AppIcons::Icon::Close, S::of().syncClose(), row);
  cross->setObjectName("syncCloseButton");
  QObject::connect(cross, &QAbstractButton::clicked, dialog,
                   [dialog] { dialog->done(AppDialog::kNoAnswer); });
  layout->addWidget(cross, 0, Qt::AlignTop);
  *close = cross;
  return row;
}
