#pragma once

#include "database/credential_model.h"
#include "database/database_model.h"
#include "database/note_model.h"
#include "database/server_model.h"
#include "database/tag_model.h"
#include "database/token_model.h"
#include "platform/secure_store.h"
#include "utils/encryption_helper.h"

#include <QString>
#include <SQLiteCpp/SQLiteCpp.h>
#include <memory>
#include <vector>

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
  bool isOpen() const { return db_ != nullptr; }

  // Where the file lives: the application-support folder unless a test
  // pointed it elsewhere.
  QString databasePath() const;
  void setDirectory(const QString &dir);

  // Entry operations, one implementation for all five kinds.
  template <class R> std::vector<R> getAll();
  template <class R> int64_t insert(ColumnMap &map);
  template <class R> int update(const R &record);
  template <class R> int remove(const std::string &id);
  template <class R> void upsert(const R &record);

  std::vector<Credential> getCredentials() { return getAll<Credential>(); }
  std::vector<DatabaseAccess> getDatabases() { return getAll<DatabaseAccess>(); }
  std::vector<Note> getNotes() { return getAll<Note>(); }
  std::vector<ServerAccess> getServers() { return getAll<ServerAccess>(); }
  std::vector<Token> getTokens() { return getAll<Token>(); }
  Credential getCredentialById(const std::string &id);

  // Tags and links; rows as maps keyed by column name.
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

  DBHelper(const DBHelper &) = delete;
  DBHelper &operator=(const DBHelper &) = delete;

private:
  DBHelper();
  void openAndMigrate();

  QString directory_;
  std::unique_ptr<SQLite::Database> db_;
};
