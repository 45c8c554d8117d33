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
  // Locked: the store is there but locked, which the user can mend.
  enum class Reason { Failed, Locked };
  explicit SecureStoreError(const std::string &what, Reason reason = Reason::Failed)
      : std::runtime_error(what), reason_(reason) {}
  Reason reason() const { return reason_; }

private:
  Reason reason_;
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
