#include "utils/copiar_elementos_portapapeles.h"

#include "utils/snack_bar.h"

#include <QClipboard>
#include <QGuiApplication>

QString copiedConfirmation(const QString &label) {
  if (label == QStringLiteral("Contraseña"))
    return label + QStringLiteral(" copiada al portapapeles");
  return label + QStringLiteral(" copiado al portapapeles");
}

void copiarDataPortapapeles(QWidget *, const QString &value, const QString &label) {
  QGuiApplication::clipboard()->setText(value);
  SnackBar::show(copiedConfirmation(label), SnackBar::kClipboardMs);
}
