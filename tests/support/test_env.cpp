#include "support/test_env.h"
#include "core/platform/default_secure_store.h"

#include "core/database/vault_database.h"
#include "core/platform/preferences.h"

#include <QDir>
#include <cstdlib>
#include <string>

namespace test_env {
void isolate() {
  // Under the caller's temporary folder, so that the script that made it
  // removes what every case process leaves.
  const char *tmp = std::getenv("TMPDIR");
  std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorv-test-XXXXXX";
  const char *root = mkdtemp(tmpl.data());
  if (!root)
    std::abort();
  std::string r = root;
  for (const char *sub : {"/home", "/data", "/config", "/cache", "/runtime", "/tmp"})
    QDir().mkpath(QString::fromStdString(r + sub));
  // The key store test needs the session bus of the script, so HOME and the
  // runtime dir stay where the script put them when it asked for that.
  if (!std::getenv("QUORV_KEEP_HOME")) {
    setenv("HOME", (r + "/home").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (r + "/runtime").c_str(), 1);
  }
  setenv("XDG_DATA_HOME", (r + "/data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (r + "/config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (r + "/cache").c_str(), 1);
  // Cases run as processes side by side: temporary files stay apart too.
  setenv("TMPDIR", (r + "/tmp").c_str(), 1);
  chmod((r + "/runtime").c_str(), 0700);
}
} // namespace test_env

void VaultFixture::SetUp() {
  dir_ = std::make_unique<QTemporaryDir>();
  ASSERT_TRUE(dir_->isValid());
  auto keys = std::make_unique<MemorySecureStore>();
  keys_ = keys.get();
  setDefaultSecureStoreBackend(std::move(keys));
  Preferences::clear();
  VaultDatabase::instance().setDirectory(dir_->path());
}

void VaultFixture::TearDown() {
  VaultDatabase::instance().closeDatabase();
  dir_.reset();
}

void VaultFixture::createMasterKey(const std::string &password) {
  EncryptionHelper(defaultSecureStore()).storeMasterPassword(password);
}
