#include "ui/user_error.h"

#include "core/i18n/own_texts.h"
#include "core/platform/preferences_error.h"

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

bool isUniqueViolation(const std::exception &e) {
  const auto *db = dynamic_cast<const SQLite::Exception *>(&e);
  if (!db)
    return false;
  const int extended = db->getExtendedErrorCode();
  return extended == SQLITE_CONSTRAINT_UNIQUE || extended == SQLITE_CONSTRAINT_PRIMARYKEY;
}

QString userErrorText(const std::exception &e) {
  if (const auto *prefs = dynamic_cast<const PreferencesError *>(&e)) {
    const OwnTexts &t = OwnTexts::of();
    const QString why = prefs->reason() == PreferencesError::Reason::Format ? t.preferenciasMalFormato()
                                                                            : t.preferenciasSinAcceso();
    return t.preferenciasNoGuardadas().arg(why.arg(prefs->fileName()));
  }
  const auto *db = dynamic_cast<const SQLite::Exception *>(&e);
  if (!db)
    return QString::fromUtf8(e.what());
  if (isUniqueViolation(e))
    return OwnTexts::of().valorYaExiste();
  switch (db->getErrorCode()) {
  case SQLITE_BUSY:
  case SQLITE_LOCKED:
    return OwnTexts::of().bovedaOcupada();
  case SQLITE_FULL:
    return OwnTexts::of().discoLleno();
  case SQLITE_CORRUPT:
  case SQLITE_NOTADB:
    return OwnTexts::of().bovedaDanada();
  default:
    return OwnTexts::of().bovedaNoEscrita();
  }
}

QString vaultOpenFailureText(const QString &path, const std::exception &e) {
  return OwnTexts::of().bovedaNoSeAbre().arg(path, userErrorText(e));
}
