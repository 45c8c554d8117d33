/*
 * MemorySecureStore keeps its entries in a map, throws on every call while failing is set, and
 * counts the reads that get past that check; CachedSecureStore answers reads from its own map and
 * goes to the backend only on a miss.
 */
#include "core/platform/secure_store.h"

#include <openssl/crypto.h>

std::optional<std::string> MemorySecureStore::read(const std::string &key) {
  if (failing)
    throw SecureStoreError("The secure key store is not available.");
  // Counted after the failing check, so reads only count when they reach the store.
  ++reads;
  auto it = entries.find(key);
  if (it == entries.end())
    return std::nullopt;
  return it->second;
}

void MemorySecureStore::write(const std::string &key, const std::string &value) {
  if (failing)
    throw SecureStoreError("The secure key store is not available.");
  entries[key] = value;
}

void MemorySecureStore::remove(const std::string &key) {
  if (failing)
    throw SecureStoreError("The secure key store is not available.");
  entries.erase(key);
}

CachedSecureStore::CachedSecureStore(std::unique_ptr<SecureStore> backend) : backend_(std::move(backend)) {}

std::optional<std::string> CachedSecureStore::read(const std::string &key) {
  auto it = cache_.find(key);
  if (it != cache_.end())
    return it->second;
  auto value = backend_->read(key);
  // Only what is there is kept: "absent" may be a locked or reset store
  // answering, and is asked again the next time.
  if (value)
    cache_[key] = *value;
  return value;
}

void CachedSecureStore::write(const std::string &key, const std::string &value) {
  // Erased first: if the backend write throws, the cache holds no value at all and the next read
  // asks the backend.
  cache_.erase(key);
  backend_->write(key, value);
  cache_[key] = value;
}

void CachedSecureStore::remove(const std::string &key) {
  // Erased before the backend call, so even a failed remove leaves no cached value behind.
  cache_.erase(key);
  backend_->remove(key);
}

void CachedSecureStore::dropCache() {
  // Each value is overwritten before the map is cleared, so the key bytes do not linger in freed
  // memory.
  for (auto &[key, value] : cache_)
    OPENSSL_cleanse(value.data(), value.size());
  cache_.clear();
}

void CachedSecureStore::setBackend(std::unique_ptr<SecureStore> backend) {
  // Cleared before the swap, so no value read from the old backend is returned for the new one.
  cache_.clear();
  backend_ = std::move(backend);
}
