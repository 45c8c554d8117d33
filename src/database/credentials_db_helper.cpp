/*
 * Owns the process-wide SQLite connection to app_database.db. database() opens it on first use
 * and, for a file whose user_version differs from kSchemaVersion, creates the tables and stamps
 * the version inside one exclusive transaction. setDirectory and deleteDatabaseFile drop the
 * connection, so the next database() call reopens at the current path.
 */
#include "database/credentials_db_helper.h"

#include "platform/app_paths.h"

#include <QDir>
#include <QFile>

namespace {

constexpr int kSchemaVersion = 1;

// Created in this order on a new file.
const char *const kSchema[] = {
    "CREATE TABLE credentials (id TEXT PRIMARY KEY, service_name TEXT NOT NULL, username TEXT NOT "
    "NULL, email TEXT NOT NULL, password TEXT NOT NULL, tags TEXT NULL, is_favorite INTEGER NOT "
    "NULL DEFAULT 0, created_at TEXT NOT NULL, modified_at TEXT NOT NULL, modification_count "
    "INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE notes (id TEXT PRIMARY KEY, title TEXT NOT NULL, content TEXT NOT NULL, tags "
    "TEXT NULL, is_favorite INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL, modified_at TEXT "
    "NOT NULL, modification_count INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE tokens (id TEXT PRIMARY KEY, service_name TEXT NOT NULL, key_type TEXT NOT NULL, "
    "token_value TEXT NOT NULL, expiration_date TEXT NULL, notes TEXT NULL, tags TEXT NULL, "
    "is_favorite INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL, modified_at TEXT NOT NULL, "
    "modification_count INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE servers (id TEXT PRIMARY KEY, host TEXT NOT NULL, username TEXT NOT NULL, "
    "password_or_key TEXT NOT NULL, port TEXT NOT NULL, provider TEXT NOT NULL, notes TEXT NULL, "
    "tags TEXT NULL, is_favorite INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL, modified_at "
    "TEXT NOT NULL, modification_count INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE repos (id TEXT PRIMARY KEY, repo_url TEXT NOT NULL, auth_method TEXT NOT NULL, "
    "ssh_key TEXT NULL, notes TEXT NULL, tags TEXT NULL, is_favorite INTEGER NOT NULL DEFAULT 0, "
    "created_at TEXT NOT NULL, modified_at TEXT NOT NULL, modification_count INTEGER NOT NULL "
    "DEFAULT 0)",
    "CREATE TABLE databases (id TEXT PRIMARY KEY, host TEXT NOT NULL, port TEXT NOT NULL, username "
    "TEXT NOT NULL, password TEXT NOT NULL, db_name TEXT NOT NULL, db_type TEXT NOT NULL, notes "
    "TEXT NULL, tags TEXT NULL, is_favorite INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL, "
    "modified_at TEXT NOT NULL, modification_count INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE tags (id TEXT PRIMARY KEY, name TEXT NOT NULL UNIQUE)",
    "CREATE TABLE entity_tags (entity_id TEXT NOT NULL, tag_id TEXT NOT NULL, entity_type TEXT NOT "
    "NULL, PRIMARY KEY (entity_id, tag_id, entity_type))",
};

int userVersion(SQLite::Database &db) {
  return db.execAndGet("PRAGMA user_version").getInt();
}

} // namespace

// A function-local static, built on the first call.
DBHelper &DBHelper::instance() {
  static DBHelper helper;
  return helper;
}

// encryptionHelper is given secureStorage; members are built in declaration order, so
// secureStorage has to be declared before it.
DBHelper::DBHelper() : secureStorage(defaultSecureStore()), encryptionHelper(secureStorage) {}

QString DBHelper::databasePath() const {
  // An empty directory_ means the platform support directory.
  QString dir = directory_.isEmpty() ? AppPaths::supportDir() : directory_;
  return QDir(dir).filePath("app_database.db");
}

void DBHelper::setDirectory(const QString &dir) {
  // Closing first keeps the open connection from pointing at the old directory's file.
  closeDatabase();
  directory_ = dir;
}

SQLite::Database &DBHelper::database() {
  // db_ is set only after a successful open, so a call that throws leaves it empty and the next
  // call tries again.
  if (!db_)
    openAndMigrate();
  return *db_;
}

void DBHelper::openAndMigrate() {
  const std::string path = databasePath().toStdString();
  auto db = std::make_unique<SQLite::Database>(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  // Reading the version is the first thing that touches the file: a file
  // that is no database fails here, before anything is written to it.
  if (userVersion(*db) != kSchemaVersion) {
    // The version is read again under the exclusive lock, so a connection that migrated the file
    // in the meantime is seen and nothing is created twice.
    SQLite::Transaction tx(*db, SQLite::TransactionBehavior::EXCLUSIVE);
    int version = userVersion(*db);
    // Version 0 means a file with no schema yet, which gets every table.
    if (version == 0)
      for (const char *sql : kSchema)
        db->exec(sql);
    if (version != kSchemaVersion)
      db->exec("PRAGMA user_version = 1");
    // If any statement throws before commit, the transaction is rolled back when tx is destroyed
    // and db is dropped.
    tx.commit();
  }
  db_ = std::move(db);
}

void DBHelper::closeDatabase() {
  db_.reset();
}

void DBHelper::deleteDatabaseFile() {
  const QString path = databasePath();
  db_.reset();
  // Besides the main file, SQLite's write-ahead log, shared-memory and rollback journal files are
  // removed.
  for (const char *suffix : {"", "-wal", "-shm", "-journal"})
    QFile::remove(path + suffix); // a file that is missing or stays is passed over
}
