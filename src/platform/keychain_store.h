#pragma once

#include "platform/secure_store.h"

// The OS key store through QtKeychain (Secret Service on Linux, Credential
// Manager on Windows), all entries under the service name "quorv".
class KeychainSecureStore : public SecureStore {
public:
  explicit KeychainSecureStore(std::string service = "quorv");
  std::optional<std::string> read(const std::string &key) override;
  void write(const std::string &key, const std::string &value) override;
  void remove(const std::string &key) override;

private:
  std::string service_;
};
