#pragma once

// SecureStoreError comes with this header: the calls below throw it when the
// key store cannot be reached, and the pages catch it by that name.
#include "core/platform/default_secure_store.h"

#include <optional>
#include <string>

// A typed master password and what the key store held to check it against,
// read on the thread that owns the store. matches() runs the slow key
// derivation and reaches no store, so it may run on any thread. Every copy
// wipes what it holds when it goes.
class PasswordCheck {
public:
  PasswordCheck(std::string password, std::string salt, std::string derivedKey);
  ~PasswordCheck();
  PasswordCheck(const PasswordCheck &) = default;
  PasswordCheck(PasswordCheck &&) = default;
  PasswordCheck &operator=(const PasswordCheck &) = default;
  PasswordCheck &operator=(PasswordCheck &&) = default;

  // True when the password derives the stored key, compared in constant
  // time; false when no key is stored.
  bool matches() const;

private:
  std::string password_, salt_;
  std::optional<std::string> derivedKey_; // as the one check takes it, with no copy
};

// Whether a master password exists, the "remember_password" preference,
// the checks of a typed password, the plain copy a biometric confirmation
// hands over, logout and the wipe of keys and preferences.
class AuthService {
public:
  explicit AuthService(SecureStore &storage = defaultSecureStore());

  // True when a derived key is stored, false when none is. Unlike a plain
  // "false on failure", a store that cannot be reached throws SecureStoreError:
  // "no key" sends the user to creation, which deletes the vault.
  bool isPasswordCreated();
  bool shouldRememberPassword();
  // Removes the preference, so the next start asks for the password; throws
  // the preferences' error.
  void forgetRememberPassword();
  void logout();
  void resetAuthPreferences();

  // The check of `password` (exactly as typed) with what the store holds
  // now; none when no salt is stored, so there is nothing to check against.
  std::optional<PasswordCheck> passwordCheck(std::string password);
  // The check at once, on this thread: false also when no key is stored.
  bool verifyPassword(const std::string &password);

  enum class PlainCopy { Kept, Wrong, NoKey };
  // For a biometric confirmation: checks `password` and, when it is right,
  // keeps it as the plain copy the next confirmation hands over. NoKey when
  // the salt or the derived key is not stored.
  PlainCopy keepPlainCopy(const std::string &password);
  // That copy; "" when none is kept.
  std::string plainCopy();

  // Forgets every key the process holds in memory (the lock's wipe); the
  // next use reads the key store again.
  static void forgetKeysInMemory();

private:
  SecureStore &storage_;
};
