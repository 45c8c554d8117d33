#pragma once

#include "core/platform/secure_store.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace test_env {
// A field cipher text of `text` under the key of 32 bytes `keyByte` with a
// fixed IV: the same text in every run, unlike encryptWithKey's.
std::string sealedElsewhere(const std::string &text, unsigned char keyByte = 7, unsigned char ivByte = 1);
// A well-formed field cipher text whose decryption under `key` passes the
// padding check but is not UTF-8: what a wrong key gives now and then.
std::string notUtf8Under(const std::vector<unsigned char> &key);
// Points HOME and the XDG folders into a fresh temporary folder, so no test
// touches a real user's files. Called by the test mains before Qt starts.
void isolate();
} // namespace test_env

// A real database file in a fresh temporary folder, an in-memory key store
// behind the process-wide handle, and empty preferences.
class VaultFixture : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  // The backend behind the process-wide (cached) handle.
  MemorySecureStore &keys() { return *keys_; }
  // Stores a master key for `password` (the field cipher needs one) and
  // makes the vault's file, as creating a vault does.
  void createMasterKey(const std::string &password = "master");
  // The same under a fixed salt, so the key is the same in every run: for
  // cases whose outcome would otherwise hang on the key drawn.
  void createFixedMasterKey(const std::string &password = "master");

  std::unique_ptr<QTemporaryDir> dir_;
  MemorySecureStore *keys_ = nullptr;
};
