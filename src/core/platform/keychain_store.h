#pragma once

#include "core/platform/secure_store.h"

// The OS key store through QtKeychain (Secret Service on Linux, Credential
// Manager on Windows), all entries under the service name "quorv". It may be
// called from any thread: the jobs themselves run on the application's.
class KeychainSecureStore : public SecureStore {
public:
  explicit KeychainSecureStore(std::string service = "quorv");
  std::optional<std::string> read(const std::string &key) override;
  void write(const std::string &key, const std::string &value) override;
  void remove(const std::string &key) override;

private:
  std::optional<std::string> readHere(const std::string &key);
  void writeHere(const std::string &key, const std::string &value);
  void removeHere(const std::string &key);
  std::string service_;
};
