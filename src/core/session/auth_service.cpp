/*
 * Wraps the secure store's password keys and the sign-in preferences. PasswordCheck holds a typed
 * password together with the stored salt and derived key, wipes those secrets when destroyed, and
 * can match them later than the moment of reading. AuthService reads and writes the salt, the
 * derived key and the plain copy under fixed keys, hands verification to EncryptionHelper, and
 * clears the store and preferences in the order resetAuthPreferences keeps.
 */
#include "core/session/auth_service.h"

#include "core/crypto/crypto.h"
#include "core/crypto/encryption_helper.h"
#include "core/session/preferences.h"

PasswordCheck::PasswordCheck(std::string password, std::string salt, std::string derivedKey)
    : password_(std::move(password)), salt_(std::move(salt)), derivedKey_(std::move(derivedKey)) {}

PasswordCheck::~PasswordCheck() {
  crypto::wipe(password_);
  if (derivedKey_)
    crypto::wipe(*derivedKey_);
}

bool PasswordCheck::matches() const {
  return EncryptionHelper::passwordDerivesKey(password_, salt_, derivedKey_);
}

AuthService::AuthService(SecureStore &storage) : storage_(storage) {}

bool AuthService::isPasswordCreated() {
  return storage_.read(kDerivedKey).has_value();
}

bool AuthService::shouldRememberPassword() {
  try {
    // A preference read that throws is treated as not remembering the password.
    return Preferences::getBool("remember_password").value_or(false);
  } catch (const std::exception &) {
    return false;
  }
}

void AuthService::forgetRememberPassword() {
  Preferences::remove("remember_password");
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

std::optional<PasswordCheck> AuthService::passwordCheck(std::string password) {
  std::string salt = storage_.read(kSaltKey).value_or("");
  // Without a salt no check can be made, so the password is wiped and nothing is returned. A
  // missing derived key, by contrast, is read as an empty string and still yields a check.
  if (salt.empty()) {
    crypto::wipe(password);
    return std::nullopt;
  }
  std::string key = storage_.read(kDerivedKey).value_or("");
  return PasswordCheck(std::move(password), std::move(salt), std::move(key));
}

bool AuthService::verifyPassword(const std::string &password) {
  return EncryptionHelper(storage_).verifyPassword(password);
}

AuthService::PlainCopy AuthService::keepPlainCopy(const std::string &password) {
  std::optional<std::string> salt = storage_.read(kSaltKey);
  std::optional<std::string> key = storage_.read(kDerivedKey);
  if (!salt || !key)
    return PlainCopy::NoKey;
  // PasswordCheck takes its own copy of the password and wipes that copy when destroyed; the
  // caller's string is left untouched.
  if (!PasswordCheck(password, std::move(*salt), std::move(*key)).matches())
    return PlainCopy::Wrong;
  // The plain copy is written only for a password that derives the stored key.
  storage_.write(kPlainKey, password);
  return PlainCopy::Kept;
}

std::string AuthService::plainCopy() {
  return storage_.read(kPlainKey).value_or("");
}

void AuthService::forgetKeysInMemory() {
  dropSecureStoreCache();
}
