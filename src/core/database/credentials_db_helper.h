#pragma once

#include "core/model/credential_model.h"
#include "core/model/database_model.h"
#include "core/database/import_merge.h"
#include "core/model/note_model.h"
#include "core/model/server_model.h"
#include "core/model/tag_model.h"
#include "core/model/token_model.h"
#include "core/database/vault_file.h"
#include "core/platform/secure_store.h"
#include "core/crypto/encryption_helper.h"

#include <QString>
#include <SQLiteCpp/SQLiteCpp.h>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

// The five kinds as one full load gives them: each kind's records with their
// tags, or the error that stopped that kind (the other kinds still load).
struct VaultLoad {
  template <class R> struct Part {
    std::vector<R> entries;
    std::exception_ptr error;
  };
  Part<Credential> credentials;
  Part<DatabaseAccess> databases;
  Part<Note> notes;
  Part<ServerAccess> servers;
  Part<Token> tokens;

  template <class R> Part<R> &part() {
    if constexpr (std::is_same_v<R, Credential>)
      return credentials;
    else if constexpr (std::is_same_v<R, DatabaseAccess>)
      return databases;
    else if constexpr (std::is_same_v<R, Note>)
      return notes;
    else if constexpr (std::is_same_v<R, ServerAccess>)
      return servers;
    else
      return tokens;
  }
  template <class R> const Part<R> &part() const { return const_cast<VaultLoad *>(this)->part<R>(); }
};

// The one store object of the process: owns the only connection to
// "app_database.db", its schema, and every entry and tag operation.
// Every call is synchronous and throws on failure.
class DBHelper {
public:
  static DBHelper &instance();

  SecureStore &secureStorage;
  EncryptionHelper encryptionHelper;

  // The open connection; opens the file (and creates the schema) on first use.
  SQLite::Database &database();
  void initDatabase() { database(); }
  void closeDatabase();
  void deleteDatabaseFile();
  // Renames the file (and its journal) to a dated name in the same folder;
  // gives that name, or "" when there was no file.
  QString moveDatabaseAside();
  // Whether the vault holds any entry or tag.
  bool holdsEntries();
  bool isOpen() const { return db_ != nullptr; }

  // Opening fails with this while another process holds the vault's lock.
  static const char *const kVaultInUse;
  static std::string unreadableVersionMessage(int version);

  // Where the file lives: the application-support folder unless a test
  // pointed it elsewhere.
  QString databasePath() const;
  void setDirectory(const QString &dir);

  // Entry operations, one implementation for all five kinds. Column names
  // come only from the kind's fixed column list; other keys of a map are
  // ignored. insert fills in "id" (a new ULID when missing) and leaves the
  // encrypted values in `map`; it returns the new row id. update and remove
  // return the number of rows changed.
  template <class R> std::vector<R> getAll();
  template <class R> int64_t insert(ColumnMap &map);
  template <class R> int64_t insert(ColumnMap &&map) { return insert<R>(map); }
  template <class R> int update(const R &record);
  // Writes "is_favorite" alone: no other column of the row is touched.
  template <class R> int setFavorite(const std::string &id, bool favorite);
  template <class R> int remove(const std::string &id);
  template <class R> void upsert(const R &record);

  std::vector<Credential> getCredentials() { return getAll<Credential>(); }
  std::vector<DatabaseAccess> getDatabases() { return getAll<DatabaseAccess>(); }
  std::vector<Note> getNotes() { return getAll<Note>(); }
  std::vector<ServerAccess> getServers() { return getAll<ServerAccess>(); }
  std::vector<Token> getTokens() { return getAll<Token>(); }
  // Throws "No credential found for id: <id>" when there is none.
  Credential getCredentialById(const std::string &id);
  // The same read; none when no row has the id.
  std::optional<Credential> findCredentialById(const std::string &id);

  // All five kinds at once, as each getAll gives them, with the tags and
  // the links read once for all. readVault does it on any connection (a
  // worker's own) with the given decryptor; `stop`, when set, ends it early
  // with an empty result.
  VaultLoad loadAll();
  static VaultLoad readVault(SQLite::Database &db, FieldDecryptor &cipher,
                             const std::atomic<bool> *stop = nullptr);
  // The five kinds with their tags, read in forEachEntryKind's order on up
  // to four threads where the cores allow; `kindRead(k, load)` runs on the
  // reading thread as soon as the k-th kind is in `load` (or holds its
  // error), so that work on one kind need not wait for the others. Throws
  // as readVault does.
  using KindRead = std::function<void(size_t kind, VaultLoad &load)>;
  static VaultLoad readKindsInOrder(SQLite::Database &db, FieldDecryptor &cipher, const KindRead &kindRead);

  template <class M> int64_t insertCredential(M &&map) { return insert<Credential>(std::forward<M>(map)); }
  template <class M> int64_t insertDatabase(M &&map) { return insert<DatabaseAccess>(std::forward<M>(map)); }
  template <class M> int64_t insertNote(M &&map) { return insert<Note>(std::forward<M>(map)); }
  template <class M> int64_t insertServer(M &&map) { return insert<ServerAccess>(std::forward<M>(map)); }
  template <class M> int64_t insertToken(M &&map) { return insert<Token>(std::forward<M>(map)); }
  int updateCredential(const Credential &r) { return update(r); }
  int updateDatabase(const DatabaseAccess &r) { return update(r); }
  int updateNote(const Note &r) { return update(r); }
  int updateServer(const ServerAccess &r) { return update(r); }
  int updateToken(const Token &r) { return update(r); }
  int deleteCredential(const std::string &id) { return remove<Credential>(id); }
  int deleteDatabase(const std::string &id) { return remove<DatabaseAccess>(id); }
  int deleteNote(const std::string &id) { return remove<Note>(id); }
  int deleteServer(const std::string &id) { return remove<ServerAccess>(id); }
  int deleteToken(const std::string &id) { return remove<Token>(id); }
  void upsertCredential(const Credential &r) { upsert(r); }
  void upsertDatabase(const DatabaseAccess &r) { upsert(r); }
  void upsertNote(const Note &r) { upsert(r); }
  void upsertServer(const ServerAccess &r) { upsert(r); }
  void upsertToken(const Token &r) { upsert(r); }

  // Tags and links; rows as maps keyed by column name. An entry's tags come
  // in the order its links were made.
  std::vector<ColumnMap> getAllTags();
  std::vector<ColumnMap> getAllEntityTags();
  std::vector<ColumnMap> getTagsForEntity(const std::string &entityId, const std::string &entityType);
  int64_t insertTag(const std::string &name);
  int updateTag(const std::string &id, const std::string &name);
  int deleteTag(const std::string &id);
  int64_t addTagToEntity(const std::string &entityId, const std::string &tagId,
                         const std::string &entityType);
  int removeTagFromEntity(const std::string &entityId, const std::string &tagId,
                          const std::string &entityType);
  void insertTagFromMap(const ColumnMap &row);
  void insertEntityTagFromMap(const ColumnMap &row);
  // insertEntityTagFromMap for each row in turn, with the same links in the
  // same order at the end, writing only the links whose place changes.
  void insertEntityTagsFromMaps(const std::vector<const ColumnMap *> &rows);

  // The vault file. The password is checked here: a wrong one gives nothing
  // (false). An import only opens the file: it verifies and decrypts it and
  // stores nothing; ImportMergeSequence writes the entries and stores the
  // file's key in one transaction.
  std::optional<std::string> exportDatabaseToBytes(const std::string &password);
  bool exportDatabase(const std::string &password);
  // The bytes of a file the user picks in the open dialog; nothing on cancel
  // or a read error.
  std::optional<std::string> chooseImportFile();
  // The same read of a file already chosen; it needs no connection and may
  // run on any thread.
  static std::optional<std::string> readImportFile(const QString &path);
  std::optional<OpenedVaultFile> importDatabaseRaw(const std::string &password);
  std::optional<OpenedVaultFile> importDatabaseFromBytes(std::string_view bytes, const std::string &password);

  // Finishes or undoes an import's key switch that a crash or a failing key
  // store interrupted: the rows are under the pending key exactly when the
  // transaction that wrote them committed. Runs whenever the file is opened.
  void finishPendingKeySwitch();

  // The import merge. detectConflicts writes nothing; `againstEmptyVault`
  // compares with no local entries at all (a vault about to be replaced). applyImportDecisions
  // takes the result, its decisions and the same list objects, and writes in
  // one transaction: its own, or `outer` when the caller holds one open (the
  // caller then commits, or rolls back by dropping it).
  ImportConflictResult detectConflicts(const std::vector<Credential> &credentials,
                                       const std::vector<DatabaseAccess> &databases,
                                       const std::vector<Note> &notes,
                                       const std::vector<ServerAccess> &servers,
                                       const std::vector<Token> &tokens, bool againstEmptyVault = false);
  // The same against local entries already loaded: a kind's load error is
  // thrown, in the kinds' order, as reading that kind would throw it.
  static ImportConflictResult
  detectConflicts(const VaultLoad &local, const std::vector<Credential> &credentials,
                  const std::vector<DatabaseAccess> &databases, const std::vector<Note> &notes,
                  const std::vector<ServerAccess> &servers, const std::vector<Token> &tokens);
  void applyImportDecisions(const ImportConflictResult &result, const ImportDecisions &decisions,
                            const std::vector<Credential> &credentials,
                            const std::vector<DatabaseAccess> &databases, const std::vector<Note> &notes,
                            const std::vector<ServerAccess> &servers, const std::vector<Token> &tokens,
                            SQLite::Transaction *outer = nullptr);

  DBHelper(const DBHelper &) = delete;
  DBHelper &operator=(const DBHelper &) = delete;

private:
  DBHelper();
  void openAndMigrate();
  friend class ImportMergeSequence;
  // Encrypts every encrypted column of the five kinds anew under `newKey`;
  // a value that does not decrypt under `oldKey` stays as it is.
  void reencryptRows(const crypto::Bytes &oldKey, const crypto::Bytes &newKey);
  void acquireLock();
  void releaseLock();
  template <class R>
  static void detectKind(const std::vector<R> &local, const std::vector<R> &imported, KindConflicts<R> &out);
  template <class R>
  void applyKind(const KindConflicts<R> &found, const ImportDecisions &decisions,
                 const std::vector<R> &imported);
  template <class R>
  static R readRow(sqlite3_stmt *row, FieldDecryptor &cipher, std::vector<ColumnMap> &values);
  template <class R>
  static std::vector<R> readKind(SQLite::Database &db, FieldDecryptor &cipher, const std::atomic<bool> *stop);
  static VaultLoad readVaultWith(SQLite::Database &db, FieldDecryptor &cipher, const std::atomic<bool> *stop,
                                 const KindRead *kindRead);

  // update() with the values it writes already made; by `rowid` when the
  // caller has just found the row.
  template <class R>
  int updateWith(const R &record, ColumnMap values, std::optional<int64_t> rowid = std::nullopt);
  // A prepared statement for `sql` on the open connection, reset and with
  // no bindings: a write of many rows prepares each text once.
  SQLite::Statement &cached(const std::string &sql);

  QString directory_;
  std::unique_ptr<SQLite::Database> db_;
  // After db_: the statements are finalised before their connection closes.
  std::unordered_map<std::string, std::unique_ptr<SQLite::Statement>> statements_;
  int lockFd_ = -1; // flock on "app_database.db.lock", held for the whole run
};
