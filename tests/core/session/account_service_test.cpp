/*
 * Checks that deleting the account with the master password erases everything the vault keeps, and
 * that any other typed text leaves all of it untouched. What is erased is the database file and
 * its side files, the secure-store keys, the preferences, the in-memory stores and the lock timer.
 * Before each test the fixture builds a vault with one credential, one tag, a five-minute lock and
 * the plain copy of the password. It then reinitializes the lock so that its timer is already
 * running.
 */
#include "core/crypto/encryption_helper.h"
#include "core/database/vault_database.h"
#include "core/providers/app_stores.h"
#include "core/session/account_service.h"
#include "core/session/app_lock_service.h"
#include "core/session/preferences.h"
#include "support/entry_samples.h"
#include "support/test_env.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

class AccountServiceTest : public VaultFixture {
protected:
  void SetUp() override {
    VaultFixture::SetUp();
    createMasterKey("master");
    // The plain copy joins the salt and derived key written by createMasterKey, which is why three
    // key entries are expected below.
    keys().entries[kPlainKey] = "master";
    Preferences::setInt("lock_time", 5);
    VaultDatabase &db = VaultDatabase::instance();
    db.entries<Credential>().insert(Sample<Credential>::make("C1").toMap());
    db.tags().insertTag("infra");
    stores.of<Credential>().load();
    stores.tags.loadTags();
    // initialize keeps a lock time it has already read, so reinitialize is used to make the
    // singleton take the five minutes set above.
    AppLockService::instance().reinitialize();
  }
  void TearDown() override {
    // The lock is a singleton, and dispose stops its timer and forgets its minutes before the next
    // test.
    AppLockService::instance().dispose();
    VaultFixture::TearDown();
  }
  bool fileExists() const { return QFile::exists(VaultDatabase::instance().databasePath()); }

  AppStores stores;
};

TEST_F(AccountServiceTest, AWrongPasswordChangesNothingTheRightOneLeavesNothing) {
  AccountService account;
  // Empty text and the password with a space on either side are all refused, so typed text is not
  // trimmed.
  for (const char *typed : {"", "wrong", "master ", " master"})
    EXPECT_FALSE(account.deleteAccount(typed, &stores)) << "'" << typed << "'";
  EXPECT_TRUE(fileExists());
  EXPECT_EQ(keys().entries.size(), 3u);
  EXPECT_EQ(Preferences::getInt("lock_time"), 5);
  EXPECT_EQ(stores.of<Credential>().entries().size(), 1u);
  EXPECT_EQ(stores.tags.tags().size(), 1u);
  EXPECT_TRUE(AppLockService::instance().isTimerRunning());

  EXPECT_TRUE(account.deleteAccount("master", &stores));
  const QString path = VaultDatabase::instance().databasePath();
  // The -wal, -shm and -journal files beside the database must be gone as well as the main file.
  for (const char *suffix : {"", "-wal", "-shm", "-journal"})
    EXPECT_FALSE(QFile::exists(path + suffix)) << suffix;
  EXPECT_TRUE(keys().entries.empty()) << "salt, derived key and plain copy";
  EXPECT_FALSE(Preferences::getInt("lock_time").has_value());
  EXPECT_EQ(AppLockService::instance().lockMinutes(), 0) << "the lock read its time again";
  EXPECT_FALSE(AppLockService::instance().isTimerRunning());
  EXPECT_TRUE(stores.of<Credential>().entries().empty());
  EXPECT_TRUE(stores.tags.tags().empty());
}

} // namespace
