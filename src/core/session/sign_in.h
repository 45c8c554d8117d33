#pragma once

#include "core/session/auth_service.h"
#include "core/session/login_lockout.h"

#include <cstdint>
#include <optional>
#include <string>

class VaultPreload;

// Signing in with the master password, apart from its page: the lock-out
// after wrong passwords, the check of a typed one and what a right one opens.
// The check's slow part (PasswordCheck::matches) runs wherever the caller
// puts it; everything else here belongs to the UI thread.
class SignIn {
public:
  explicit SignIn(LoginLockout::Clock clock = {}, SecureStore &keys = defaultSecureStore());

  const LoginLockout &lockout() const { return lockout_; }
  // Whole seconds still to wait while the lock-out refuses attempts.
  std::optional<std::int64_t> refusedFor() const { return lockout_.refusedFor(); }
  // See AuthService::passwordCheck.
  std::optional<PasswordCheck> check(std::string typed) { return auth_.passwordCheck(std::move(typed)); }
  // After a right password: the vault is opened, then the count starts
  // again, the inactivity lock is released and the entries start being read
  // for the home screen (null when the key store cannot be read). Throws
  // with the failing step's message; a vault that does not open releases
  // nothing.
  VaultPreload *accept();
  // After a wrong one: counted; the whole seconds of the lock-out it earns.
  std::optional<std::int64_t> refuse() { return lockout_.recordWrong(); }

private:
  AuthService auth_;
  LoginLockout lockout_;
};
