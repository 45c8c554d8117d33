/*
 * Copies a value to the system clipboard and confirms it with a snack bar that names the field.
 */
#include "utils/copiar_elementos_portapapeles.h"

#include "generated/own_texts.h"
#include "utils/snack_bar.h"

#include <QClipboard>
#include <QGuiApplication>

QString copiedConfirmation(const QString &label) {
  const OwnTexts &own = OwnTexts::of();
  // The password label takes one form of the copied text, and every other label takes the other
  // form.
  if (label == own.campoContrasena())
    return label + own.copiadaAlPortapapeles();
  return label + own.copiadoAlPortapapeles();
}

void copiarDataPortapapeles(QWidget *, const QString &value, const QString &label) {
  QGuiApplication::clipboard()->setText(value);
  // The confirmation stays up for SnackBar::kClipboardMs.
  SnackBar::show(copiedConfirmation(label), SnackBar::kClipboardMs);
}
