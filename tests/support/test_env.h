#pragma once

#include "core/platform/secure_store.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace test_env {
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
  // Stores a master key for `password` (the field cipher needs one).
  void createMasterKey(const std::string &password = "master");

  std::unique_ptr<QTemporaryDir> dir_;
  MemorySecureStore *keys_ = nullptr;
};
