#pragma once

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

// The OS key store, seen as plain synchronous calls. "No such entry" is an
// empty optional; a store that is locked, missing or refusing throws
// SecureStoreError, so callers never mistake a failure for "nothing stored".
class SecureStoreError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The failure of a key store that is locked and was not unlocked.
inline constexpr const char *kKeyStoreLocked =
    "The key store is locked. Unlock it (your desktop's keyring) and try again.";

class SecureStore {
public:
  virtual ~SecureStore() = default;
  virtual std::optional<std::string> read(const std::string &key) = 0;
  virtual void write(const std::string &key, const std::string &value) = 0;
  virtual void remove(const std::string &key) = 0;
};

// For unit tests: an in-memory store that can be told to fail.
class MemorySecureStore : public SecureStore {
public:
  std::optional<std::string> read(const std::string &key) override;
  void write(const std::string &key, const std::string &value) override;
  void remove(const std::string &key) override;

  bool failing = false; // every call throws while set
  int reads = 0;        // how often read() reached the store
  std::map<std::string, std::string> entries;
};

// Write-through cache in front of a real store. The field cipher reads the
// derived key for every field; with this only the first read goes to the OS.
// Writes and deletes go to the backend first and update the cache only once
// they succeeded; failures are never cached.
class CachedSecureStore : public SecureStore {
public:
  explicit CachedSecureStore(std::unique_ptr<SecureStore> backend);
  std::optional<std::string> read(const std::string &key) override;
  void write(const std::string &key, const std::string &value) override;
  void remove(const std::string &key) override;
  void dropCache();
  SecureStore &backend() { return *backend_; }
  // Swaps the backend and forgets everything cached from the old one.
  void setBackend(std::unique_ptr<SecureStore> backend);

private:
  std::unique_ptr<SecureStore> backend_;
  std::map<std::string, std::string> cache_; // only values that exist
};

// The process-wide handle that every "default options" handle reaches: one
// cache for all of them, so a write through one is seen by all.
SecureStore &defaultSecureStore();
// Forgets every key the default handle holds in memory (lock, logout).
void dropSecureStoreCache();
// Replaces the backend behind the default handle (tests, start-up). The
// handle itself stays the same object: long-lived holders such as VaultDatabase
// keep a reference to it.
void setDefaultSecureStoreBackend(std::unique_ptr<SecureStore> backend);
