/*
 * Holds the single process-wide CachedSecureStore in a function-local static, created on first use
 * with a keychain backend unless a backend was set first; once created, the wrapper object is
 * never replaced.
 */
#include "core/platform/default_secure_store.h"

#include "core/platform/keychain_store.h"

namespace {
std::unique_ptr<CachedSecureStore> &defaultStoreSlot() {
  static std::unique_ptr<CachedSecureStore> store;
  return store;
}
} // namespace

SecureStore &defaultSecureStore() {
  auto &slot = defaultStoreSlot();
  if (!slot)
    slot = std::make_unique<CachedSecureStore>(std::make_unique<KeychainSecureStore>());
  return *slot;
}

void dropSecureStoreCache() {
  // If no store exists yet, there is nothing cached to drop.
  if (auto &slot = defaultStoreSlot())
    slot->dropCache();
}

void setDefaultSecureStoreBackend(std::unique_ptr<SecureStore> backend) {
  auto &slot = defaultStoreSlot();
  if (slot)
    slot->setBackend(std::move(backend));
  else
    slot = std::make_unique<CachedSecureStore>(std::move(backend));
}
