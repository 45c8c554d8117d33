/*
 * Holds one flag that load sets and returns each text in English when the flag is on, Spanish
 * otherwise.
 */
#include "utils/pending_texts.h"

namespace {
bool gEnglish = false;
}

namespace PendingTexts {
void load(const QString &language) {
  // Only exactly "en" selects English; any other code, such as "en_US", gives Spanish.
  gEnglish = language == QLatin1String("en");
}
QString campoRequerido() {
  return gEnglish ? "Required field" : "Campo requerido";
}
QString camposNoCoinciden() {
  return gEnglish ? "Fields do not match" : "Los campos no coinciden";
}
QString cargando() {
  return gEnglish ? "Loading..." : "Cargando...";
}
} // namespace PendingTexts
