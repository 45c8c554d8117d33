/*
 * Turns a caught exception into the text shown to the user, checking in a fixed order: a
 * preferences failure first, then a missing key store, then the vault error kinds. The exception's
 * own what() text is used only when none of these recognise it. Every text comes from
 * OwnTexts::of(), so it is in whatever language was loaded before the call.
 */
#include "ui/user_error.h"

#include "core/i18n/own_texts.h"
#include "core/providers/vault_error_kind.h"
#include "core/session/key_store_missing.h"
#include "core/session/preferences_error.h"

bool isUniqueViolation(const std::exception &e) {
  // A failure that vaultErrorKind does not recognise gives no kind, and so false.
  return vaultErrorKind(e) == VaultErrorKind::UniqueViolation;
}

QString userErrorText(const std::exception &e) {
  if (const auto *prefs = dynamic_cast<const PreferencesError *>(&e)) {
    const OwnTexts &t = OwnTexts::of();
    // The format reason takes the malformed-file text and any other reason the no-access text; the
    // file name goes into that text, and the result into the outer not-saved text.
    const QString why = prefs->reason() == PreferencesError::Reason::Format ? t.preferenciasMalFormato()
                                                                            : t.preferenciasSinAcceso();
    return t.preferenciasNoGuardadas().arg(why.arg(prefs->fileName()));
  }
  if (isKeyStoreMissing(e))
    return OwnTexts::of().sinAlmacenClaves();
  const std::optional<VaultErrorKind> kind = vaultErrorKind(e);
  if (!kind)
    return QString::fromUtf8(e.what());
  switch (*kind) {
  case VaultErrorKind::UniqueViolation:
    return OwnTexts::of().valorYaExiste();
  case VaultErrorKind::Busy:
    return OwnTexts::of().bovedaOcupada();
  case VaultErrorKind::Full:
    return OwnTexts::of().discoLleno();
  case VaultErrorKind::Corrupt:
    return OwnTexts::of().bovedaDanada();
  case VaultErrorKind::KeyStoreLocked:
    return OwnTexts::of().almacenClavesBloqueado();
  // Other leaves the switch and gets the generic not-written text.
  case VaultErrorKind::Other:
    break;
  }
  return OwnTexts::of().bovedaNoEscrita();
}

QString vaultOpenFailureText(const QString &path, const std::exception &e) {
  return OwnTexts::of().bovedaNoSeAbre().arg(path, userErrorText(e));
}
