#include "core/session/sign_in.h"

#include "core/crypto/crypto.h"
#include "core/database/vault_preload.h"
#include "core/providers/vault_service.h"
#include "core/session/app_lock_service.h"

SignIn::SignIn(LoginLockout::Clock clock, SecureStore &keys) : auth_(keys), lockout_(std::move(clock)) {
  // Here rather than in the first load after sign-in.
  crypto::loadCipher();
}

VaultPreload *SignIn::accept() {
  // First: a vault that does not open (its file lost, a newer version)
  // releases nothing.
  VaultService::open();
  lockout_.recordRight();
  AppLockService::instance().unlock();
  return VaultPreload::start();
}
