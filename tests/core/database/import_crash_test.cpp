// A child process imports a large vault file and is killed (SIGKILL) at a
// random moment, again and again: every time the vault opens afterwards with
// the old entries under the old key or the new entries under the new key.
// The key store is the real Secret Service, shared by both processes.
#include "core/database/vault_database.h"
#include "core/platform/default_secure_store.h"
#include "core/platform/keychain_store.h"
#include "core/session/preferences.h"
#include "support/vault_samples.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <random>

namespace {

constexpr const char *kService = "quorv-crash-test";

void fillVault(VaultDatabase &db, const std::string &prefix, int credentials, int notes) {
  SQLite::Transaction tx(db.database());
  for (int i = 0; i < credentials; ++i)
    db.entries<Credential>().insert(ColumnMap{{"id", "c" + std::to_string(i)},
                                              {"service_name", prefix + " service " + std::to_string(i)},
                                              {"username", "user" + std::to_string(i)},
                                              {"email", "u@example.org"},
                                              {"password", prefix + " secret " + std::to_string(i)},
                                              {"created_at", "2024-01-01T00:00:00.000"},
                                              {"modified_at", "2024-01-01T00:00:00.000"}});
  for (int i = 0; i < notes; ++i)
    db.entries<Note>().insert(ColumnMap{{"id", prefix + "n" + std::to_string(i)},
                                        {"title", prefix + " note " + std::to_string(i)},
                                        {"content", std::string(200, 'x')},
                                        {"created_at", "2024-01-01T00:00:00.000"},
                                        {"modified_at", "2024-01-01T00:00:00.000"}});
  db.tags().insertTag(prefix + " tag");
  tx.commit();
}

void copyVault(const QString &from, const QString &to) {
  for (const char *suffix : {"", "-journal", "-wal", "-shm"})
    QFile::remove(QDir(to).filePath(QStringLiteral("app_database.db") + suffix));
  ASSERT_TRUE(QFile::copy(QDir(from).filePath("app_database.db"), QDir(to).filePath("app_database.db")));
}

} // namespace

TEST(ImportCrash, AKillAnywhereLeavesOldUnderOldKeyOrNewUnderNewKey) {
  setDefaultSecureStoreBackend(std::make_unique<KeychainSecureStore>(kService));
  auto &store = static_cast<CachedSecureStore &>(defaultSecureStore());
  VaultDatabase &db = VaultDatabase::instance();
  QTemporaryDir pristine, fileVault, work;
  for (const char *key : {kSaltKey, kDerivedKey, kPlainKey, kPendingKeySwitch})
    store.remove(key);

  // The file: another vault under its own password, with changed versions
  // of the local credentials (same ids) and many notes of its own.
  db.setDirectory(fileVault.path());
  EncryptionHelper(store).storeMasterPassword("new password");
  db.createDatabase();
  fillVault(db, "new", 300, 1500);
  const auto file = db.transfer().exportDatabaseToBytes("new password");
  ASSERT_TRUE(file);
  const QString filePath = QDir(work.path()).filePath("import.json");
  {
    QFile out(filePath);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(file->data(), qint64(file->size()));
  }

  // The local vault under the old password.
  db.setDirectory(pristine.path());
  EncryptionHelper(store).storeMasterPassword("old password");
  db.createDatabase();
  const std::string oldSalt = *store.read(kSaltKey), oldKey = *store.read(kDerivedKey);
  fillVault(db, "old", 300, 300);
  const ColumnMap oldContent = vault_samples::readLists(db);
  db.closeDatabase();

  const QString vaultDir = QDir(work.path()).filePath("vault");
  QDir().mkpath(vaultDir);
  auto reset = [&] {
    db.closeDatabase();
    copyVault(pristine.path(), vaultDir);
    store.write(kSaltKey, oldSalt);
    store.write(kDerivedKey, oldKey);
    store.write(kPlainKey, "old password");
    store.remove(kPendingKeySwitch);
  };
  auto runChild = [&](std::optional<int> killAfterMs) {
    QProcess child;
    child.start(QUORV_IMPORT_CHILD, {vaultDir, kService, filePath, "new password"});
    EXPECT_TRUE(child.waitForStarted(10000));
    if (killAfterMs) {
      if (!child.waitForFinished(*killAfterMs)) {
        child.kill(); // SIGKILL
        child.waitForFinished(10000);
      }
    } else {
      EXPECT_TRUE(child.waitForFinished(120000));
      EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    }
    store.dropCache();
  };

  // One import to its end: the new content, and how long it takes.
  reset();
  QElapsedTimer timer;
  timer.start();
  runChild(std::nullopt);
  const int fullMs = int(timer.elapsed());
  db.setDirectory(vaultDir);
  ASSERT_NE(*store.read(kDerivedKey), oldKey);
  const std::string newKey = *store.read(kDerivedKey);
  EXPECT_FALSE(store.read(kPlainKey)) << "the old password's copy goes with the old key";
  const ColumnMap newContent = vault_samples::readLists(db);
  ASSERT_NE(newContent, oldContent);
  ASSERT_EQ(newContent["notes"].size(), 1800u);

  const unsigned seed = std::random_device()();
  SCOPED_TRACE("seed " + std::to_string(seed) + ", full import " + std::to_string(fullMs) + " ms");
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> when(0, fullMs + fullMs / 10);
  int sawOld = 0, sawNew = 0;
  for (int round = 0; round < 12; ++round) {
    reset();
    const int at = when(random);
    runChild(at);
    // The next start: opening the vault settles a pending switch.
    db.setDirectory(vaultDir);
    db.initDatabase();
    const std::string key = store.read(kDerivedKey).value_or("");
    EXPECT_FALSE(store.read(kPendingKeySwitch)) << "killed after " << at << " ms";
    if (key == oldKey) {
      ++sawOld;
      EXPECT_EQ(*store.read(kSaltKey), oldSalt);
      EXPECT_EQ(vault_samples::readLists(db), oldContent) << "old key, killed after " << at << " ms";
    } else {
      ++sawNew;
      EXPECT_EQ(key, newKey) << "killed after " << at << " ms";
      EXPECT_EQ(vault_samples::readLists(db), newContent) << "new key, killed after " << at << " ms";
      EXPECT_FALSE(store.read(kPlainKey));
    }
  }
  EXPECT_GT(sawOld, 0) << "no kill landed before the commit";

  db.closeDatabase();
  for (const char *key : {kSaltKey, kDerivedKey, kPlainKey, kPendingKeySwitch})
    store.remove(key);
}
