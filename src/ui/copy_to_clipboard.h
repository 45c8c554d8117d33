#pragma once

#include <QString>
#include <QWidget>

// The confirmation of a plain copy: "<label> copiada al portapapeles" for
// exactly "Contraseña", "<label> copiado al portapapeles" otherwise; in
// English "<label> copied to the clipboard".
QString copiedConfirmation(const QString &label);

// A plain copy of a non-secret value, never cleared, confirmed for 2 s.
void copyPlainToClipboard(QWidget *context, const QString &value, const QString &label);
