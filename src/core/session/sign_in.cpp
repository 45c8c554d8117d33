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
  lockout_.recordRight();
  AppLockService::instance().unlock();
  VaultService::open();
  return VaultPreload::start();
}
