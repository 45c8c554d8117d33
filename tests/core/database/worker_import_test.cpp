// The import's compare and commit run on a worker of the thread pool (the
// window keeps its thread): with the real Secret Service behind the key
// store, the key switch they make there is stored, and read back on the UI
// thread.
#include "core/database/import_sequence.h"
#include "core/database/vault_database.h"
#include "core/platform/default_secure_store.h"
#include "core/platform/keychain_store.h"
#include "core/util/background_task.h"
#include "support/vault_samples.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Service name given to the keychain-backed store. The test removes its four keys before and
// after, so every run starts and ends with none of them stored.
constexpr const char *kService = "quorv-worker-import-test";

} // namespace

TEST(WorkerImport, AKeySwitchCommittedOnAWorkerIsStored) {
  setDefaultSecureStoreBackend(std::make_unique<KeychainSecureStore>(kService));
  // The test relies on the default store being a CachedSecureStore in front of the backend set
  // above, because it later calls dropCache on it.
  auto &store = static_cast<CachedSecureStore &>(defaultSecureStore());
  // Clear the salt, derived key, plain key and pending switch first, so values left by an earlier
  // run cannot decide the password checks at the end.
  for (const char *key : {kSaltKey, kDerivedKey, kPlainKey, kPendingKeySwitch})
    store.remove(key);
  VaultDatabase &db = VaultDatabase::instance();
  QTemporaryDir fileVault, local;

  // The first vault is created under the file password, filled with samples, captured as lists and
  // exported to bytes under that password. It is then closed so the same singleton can move to the
  // second directory.
  db.setDirectory(fileVault.path());
  EncryptionHelper(store).storeMasterPassword("file password");
  db.createDatabase();
  vault_samples::fill(db);
  const ColumnMap fileContent = vault_samples::readLists(db);
  const std::string bytes = db.transfer().exportDatabaseToBytes("file password").value();
  db.closeDatabase();

  db.setDirectory(local.path());
  // The second vault starts empty under a different password, so the password check at the end
  // passes only if the commit switched the stored key to the file's.
  EncryptionHelper(store).storeMasterPassword("local password");
  db.createDatabase();
  auto opened = db.transfer().importDatabaseFromBytes(bytes, "file password");
  ASSERT_TRUE(opened);

  std::optional<std::string> failure;
  bool ended = false;
  QObject context;
  runInBackground(
      &context,
      [&db, file = std::make_shared<OpenedVaultFile>(std::move(*opened))] {
        ImportMergeSequence sequence(db, std::move(*file));
        // An empty vault: every entry of the file is imported-only.
        ImportDecisions decisions;
        for (const Note &n : sequence.result().of<Note>().importedOnly)
          decisions.set(n, PresenceResolutionAction::add);
        for (const Credential &c : sequence.result().of<Credential>().importedOnly)
          decisions.set(c, PresenceResolutionAction::add);
        for (const DatabaseAccess &d : sequence.result().of<DatabaseAccess>().importedOnly)
          decisions.set(d, PresenceResolutionAction::add);
        for (const ServerAccess &s : sequence.result().of<ServerAccess>().importedOnly)
          decisions.set(s, PresenceResolutionAction::add);
        for (const Token &t : sequence.result().of<Token>().importedOnly)
          decisions.set(t, PresenceResolutionAction::add);
        // The commit makes the key switch on the worker thread.
        sequence.commit(decisions);
      },
      [&](BackgroundResult<void> &r) {
        try {
          r.take();
        } catch (const std::exception &e) {
          failure = e.what();
        }
        ended = true;
      });
  // qWaitFor keeps the event loop running for up to 60 seconds, which lets the completion callback
  // run on this thread.
  ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 60000));
  ASSERT_FALSE(failure) << *failure;

  store.dropCache(); // read from the Secret Service itself
  EXPECT_TRUE(EncryptionHelper(defaultSecureStore()).verifyPassword("file password"));
  // A completed commit leaves no pending switch record.
  EXPECT_FALSE(store.read(kPendingKeySwitch));
  EXPECT_EQ(vault_samples::readLists(db), fileContent);
  db.closeDatabase();
  // Remove the same four keys again so the keychain is left as it was found.
  for (const char *key : {kSaltKey, kDerivedKey, kPlainKey, kPendingKeySwitch})
    store.remove(key);
}
