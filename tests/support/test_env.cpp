#include "support/test_env.h"
#include "core/platform/default_secure_store.h"

#include "core/crypto/crypto.h"
#include "core/crypto/encryption_helper.h"
#include "core/database/vault_database.h"
#include "core/session/preferences.h"

#include <QDir>
#include <cstdlib>
#include <string>

namespace test_env {

namespace {
std::string sealWith(const crypto::Bytes &key, unsigned char ivByte, crypto::Bytes padded) {
  const crypto::Bytes iv(16, ivByte);
  crypto::Aes256CtrKey(key).apply(iv.data(), padded.data(), padded.size(), padded.data());
  return crypto::base64Encode(iv) + crypto::base64Encode(padded);
}
} // namespace

std::string sealedElsewhere(const std::string &text, unsigned char keyByte, unsigned char ivByte) {
  return sealWith(crypto::Bytes(32, keyByte), ivByte,
                  crypto::pkcs7Pad(crypto::Bytes(text.begin(), text.end())));
}

std::string notUtf8Under(const std::vector<unsigned char> &key) {
  // Fifteen bytes that no UTF-8 text holds, then one byte of padding.
  crypto::Bytes block(15, 0xFF);
  block.push_back(0x01);
  return sealWith(key, 3, block);
}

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
  // As a made vault has: its file beside its key.
  VaultDatabase::instance().createDatabase();
}

void VaultFixture::createFixedMasterKey(const std::string &password) {
  const std::string salt = crypto::base64Encode(crypto::Bytes(16, 0x5A));
  defaultSecureStore().write(kSaltKey, salt);
  defaultSecureStore().write(kDerivedKey, crypto::base64Encode(EncryptionHelper::deriveKey(password, salt)));
  VaultDatabase::instance().createDatabase();
}
