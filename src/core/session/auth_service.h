#pragma once

#include "core/platform/default_secure_store.h"

// Whether a master password exists, the "remember_password" preference,
// logout and the wipe of keys and preferences.
class AuthService {
public:
  explicit AuthService(SecureStore &storage = defaultSecureStore());

  // True when a derived key is stored, false when none is. Unlike a plain
  // "false on failure", a store that cannot be reached throws SecureStoreError:
  // "no key" sends the user to creation, which deletes the vault.
  bool isPasswordCreated();
  bool shouldRememberPassword();
  void logout();
  void resetAuthPreferences();

private:
  SecureStore &storage_;
};
