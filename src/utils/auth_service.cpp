/*
 * Answers whether a master password exists and whether it should be remembered, and clears what a
 * login keeps, using the SecureStore it is given and the Preferences.
 */
#include "utils/auth_service.h"

#include "platform/preferences.h"
#include "utils/encryption_helper.h"

AuthService::AuthService(SecureStore &storage) : storage_(storage) {}

bool AuthService::isPasswordCreated() {
  // Only the stored derived key counts here; the salt is not looked at.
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
  // Every preference is cleared, not only the remember flag, and then the four key entries.
  Preferences::clear();
  storage_.remove(kSaltKey);
  storage_.remove(kDerivedKey);
  storage_.remove(kPlainKey);
  storage_.remove(kPendingKeySwitch);
}
