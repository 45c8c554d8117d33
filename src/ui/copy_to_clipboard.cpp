/*
 * Copies ordinary values with no clear and no password hint, and builds their confirmation text.
 * The gender of the Spanish phrase depends on the label.
 */
#include "ui/copy_to_clipboard.h"

#include "core/i18n/own_texts.h"
#include "ui/snack_bar.h"

#include <QClipboard>
#include <QGuiApplication>

QString copiedConfirmation(const QString &label) {
  const OwnTexts &own = OwnTexts::of();
  // Only a label equal to the password field's own text takes the feminine ending.
  if (label == own.campoContrasena())
    return label + own.copiadaAlPortapapeles();
  return label + own.copiadoAlPortapapeles();
}

void copyPlainToClipboard(QWidget *, const QString &value, const QString &label) {
  QGuiApplication::clipboard()->setText(value);
  SnackBar::show(copiedConfirmation(label), SnackBar::kClipboardMs);
}
