#pragma once

#include "core/crypto/encryption_helper.h"
#include "core/database/entry_table.h"
#include "core/database/import_merge.h"
#include "core/database/key_switch.h"
#include "core/database/tag_table.h"
#include "core/database/vault_read.h"
#include "core/database/vault_transfer.h"
#include "core/platform/secure_store.h"

#include <QString>
#include <SQLiteCpp/SQLiteCpp.h>
#include <atomic>
#include <memory>
#include <string>
#include <unordered_map>

// The vault database of the process: the only connection to
// "app_database.db", its schema and migration, and the lock that keeps a
// second process out. It owns the key store and the field cipher and hands
// them to the pieces that need them: the entry tables, the tags, the
// transfer, the merge and the key switch, each made over this connection.
// Every call is synchronous and throws on failure.
class VaultDatabase {
public:
  static VaultDatabase &instance();

  // The open connection; opens the file (and creates the schema) on first use.
  // While a key is stored, a missing or empty file is refused untouched: a
  // new empty vault would take the lost one's place without a word.
  SQLite::Database &database();
  void initDatabase() { database(); }
  // Opens the file of a vault being made now: a new one where none is.
  void createDatabase();
  // Whether the file is missing or holds no byte.
  bool fileMissingOrEmpty() const;
  void closeDatabase();
  void deleteDatabaseFile();
  // Renames the file (and its journal) to a dated name in the same folder;
  // gives that name, or "" when there was no file.
  QString moveDatabaseAside();
  // Whether the vault holds any entry or tag.
  bool holdsEntries();
  // The number of entries of every kind; none when the count gives no value.
  std::optional<int64_t> entryCount();
  bool isOpen() const { return db_ != nullptr; }

  // Opening fails with this while another process holds the vault's lock.
  static const char *const kVaultInUse;
  static std::string unreadableVersionMessage(int version);

  // Where the file lives: the application-support folder unless a test
  // pointed it elsewhere.
  QString databasePath() const;
  void setDirectory(const QString &dir);

  // A long work off the UI thread is told to stop through `stop`: once it
  // reads true, every commit on the connection (or on one opened meanwhile)
  // is refused and rolled back, so that the work changes nothing from then
  // on. Given before the work starts and lifted (null) once it has ended;
  // `stop` lives until then. Opening the connection is never refused.
  void refuseCommitsWhen(const std::atomic<bool> *stop) { commitStop_.store(stop); }

  // A prepared statement for `sql` on the open connection, reset and with
  // no bindings: a write of many rows prepares each text once.
  SQLite::Statement &cached(const std::string &sql);

  // The pieces over this connection.
  template <class R> EntryTable<R> entries() { return EntryTable<R>(*this, cipher_); }
  TagTable tags() { return TagTable(*this); }
  VaultTransfer transfer() { return VaultTransfer(*this, keys_, cipher_); }
  VaultMerge merge() { return VaultMerge(*this); }
  KeySwitch keySwitch() { return KeySwitch(*this, keys_, cipher_); }

  // Every kind at once, as vault_read::readVault gives them.
  VaultLoad loadAll();

  // Writes that hold the key once for all of them, for as long as it lives.
  class WriteBatch {
  public:
    explicit WriteBatch(VaultDatabase &db) : batch_(db.cipher_) {}

  private:
    EncryptionHelper::WriteBatch batch_;
  };

  VaultDatabase(const VaultDatabase &) = delete;
  VaultDatabase &operator=(const VaultDatabase &) = delete;

private:
  VaultDatabase();
  void openAndMigrate(bool creating);
  void acquireLock();
  void releaseLock();

  SecureStore &keys_;
  EncryptionHelper cipher_;
  QString directory_;
  std::unique_ptr<SQLite::Database> db_;
  // After db_: the statements are finalised before their connection closes.
  std::unordered_map<std::string, std::unique_ptr<SQLite::Statement>> statements_;
  std::atomic<const std::atomic<bool> *> commitStop_{nullptr};
  int lockFd_ = -1; // flock on "app_database.db.lock", held for the whole run
};
