#pragma once

#include "core/platform/secure_store.h"

// No key store answers at all (no Secret Service on the session bus, or no
// session bus): not a locked store, which the user could unlock, but one to
// be installed or started.
class KeyStoreMissingError : public SecureStoreError {
public:
  KeyStoreMissingError() : SecureStoreError(kKeyStoreMissing) {}

  static constexpr const char *kKeyStoreMissing =
      "No key store answers: no Secret Service runs on the session bus.";
};
