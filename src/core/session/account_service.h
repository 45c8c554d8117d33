#pragma once

#include "core/session/auth_service.h"

#include <string>

struct AppStores;

// The end of an account: its deletion from the settings, with the master
// password, and the sign-in page's reset, without it.
class AccountService {
public:
  explicit AccountService(SecureStore &keys = defaultSecureStore());

  // Checks `password` (exactly as typed) against the stored key and deletes
  // the account: the vault file first, then the contents of `stores` (when
  // given), then keys and preferences; the lock then reads its time again.
  // False (nothing changed) for a wrong password; throws with the failing
  // step's message, leaving an account that can still be signed into or
  // created anew.
  bool deleteAccount(const std::string &password, AppStores *stores);
  // The vault file, then keys and preferences.
  void reset();

private:
  AuthService auth_;
};
