#include "core/session/auth_service.h"

#include "core/crypto/encryption_helper.h"
#include "core/platform/preferences.h"

AuthService::AuthService(SecureStore &storage) : storage_(storage) {}

bool AuthService::isPasswordCreated() {
  return storage_.read(kDerivedKey).has_value();
}

bool AuthService::shouldRememberPassword() {
  try {
    return Preferences::getBool("remember_password").value_or(false);
  } catch (const std::exception &) {
    return false;
  }
}

void AuthService::logout() {
  Preferences::remove("remember_password");
}

void AuthService::resetAuthPreferences() {
  Preferences::clear();
  // The derived key first: it is what the start decision reads, so a failure
  // after it still ends in a clean creation, and one before it changes no key.
  storage_.remove(kDerivedKey);
  storage_.remove(kSaltKey);
  storage_.remove(kPlainKey);
  storage_.remove(kPendingKeySwitch);
}
