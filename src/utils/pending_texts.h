#pragma once

#include <QString>

// Stand-in for the message catalogue `S` until it is merged: the few texts
// the shell shows, in the language last loaded. Goes away with the merge.
namespace PendingTexts {
void load(const QString &language);
QString campoRequerido();
QString camposNoCoinciden();
QString cargando();
} // namespace PendingTexts
