#include "core/database/vault_database.h"

#include "core/crypto/errors.h"
#include "core/database/entry_rows.h"
#include "core/i18n/own_texts.h"
#include "core/model/entry_kinds.h"
#include "core/platform/app_paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kSchemaVersion = 1;

// Created in this order on a new file.
const char *const kSchema[] = {
    ("CREATE TABLE credentials (id TEXT PRIMARY KEY, service_name TEXT NOT NULL, username TEXT NOT "
     "NULL, email TEXT NOT NULL, password TEXT NOT NULL, tags TEXT NULL, is_favorite INTEGER NOT "
     "NULL DEFAULT 0, created_at TEXT NOT NULL, modified_at TEXT NOT NULL, modification_count "
     "INTEGER NOT NULL DEFAULT 0)"),
    ("CREATE TABLE notes (id TEXT PRIMARY KEY, title TEXT NOT NULL, content TEXT NOT NULL, tags "
     "TEXT NULL, is_favorite INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL, modified_at TEXT "
     "NOT NULL, modification_count INTEGER NOT NULL DEFAULT 0)"),
    ("CREATE TABLE tokens (id TEXT PRIMARY KEY, service_name TEXT NOT NULL, key_type TEXT NOT NULL, "
     "token_value TEXT NOT NULL, expiration_date TEXT NULL, notes TEXT NULL, tags TEXT NULL, "
     "is_favorite INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL, modified_at TEXT NOT NULL, "
     "modification_count INTEGER NOT NULL DEFAULT 0)"),
    ("CREATE TABLE servers (id TEXT PRIMARY KEY, host TEXT NOT NULL, username TEXT NOT NULL, "
     "password_or_key TEXT NOT NULL, port TEXT NOT NULL, provider TEXT NOT NULL, notes TEXT NULL, "
     "tags TEXT NULL, is_favorite INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL, modified_at "
     "TEXT NOT NULL, modification_count INTEGER NOT NULL DEFAULT 0)"),
    // No entry kind lives here: kept so every vault file has the same eight tables; nothing reads it.
    ("CREATE TABLE repos (id TEXT PRIMARY KEY, repo_url TEXT NOT NULL, auth_method TEXT NOT NULL, "
     "ssh_key TEXT NULL, notes TEXT NULL, tags TEXT NULL, is_favorite INTEGER NOT NULL DEFAULT 0, "
     "created_at TEXT NOT NULL, modified_at TEXT NOT NULL, modification_count INTEGER NOT NULL "
     "DEFAULT 0)"),
    ("CREATE TABLE databases (id TEXT PRIMARY KEY, host TEXT NOT NULL, port TEXT NOT NULL, username "
     "TEXT NOT NULL, password TEXT NOT NULL, db_name TEXT NOT NULL, db_type TEXT NOT NULL, notes "
     "TEXT NULL, tags TEXT NULL, is_favorite INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL, "
     "modified_at TEXT NOT NULL, modification_count INTEGER NOT NULL DEFAULT 0)"),
    "CREATE TABLE tags (id TEXT PRIMARY KEY, name TEXT NOT NULL UNIQUE)",
    ("CREATE TABLE entity_tags (entity_id TEXT NOT NULL, tag_id TEXT NOT NULL, entity_type TEXT NOT "
     "NULL, PRIMARY KEY (entity_id, tag_id, entity_type))"),
};

int userVersion(SQLite::Database &db) {
  return db.execAndGet("PRAGMA user_version").getInt();
}

// The schema version in the file's header, read as bytes: no connection is
// opened, so a hot journal beside a newer vault is neither rolled back nor
// removed (it is that version's data). 0 for a missing or short file, or one
// that is no database: the opening reports those.
int storedVersion(const QString &dbPath) {
  QFile file(dbPath);
  if (!file.open(QIODevice::ReadOnly))
    return 0;
  const QByteArray header = file.read(100);
  static constexpr char kMagic[] = "SQLite format 3";
  if (header.size() < 100 || !header.startsWith(QByteArray(kMagic, sizeof kMagic)))
    return 0;
  // "user_version": four bytes, big-endian, at offset 60.
  const auto byte = [&](int i) { return static_cast<uint32_t>(static_cast<unsigned char>(header[60 + i])); };
  return static_cast<int32_t>(byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3));
}

// The vault folder and its files are the user's alone, whatever the umask:
// an existing folder or file is put right at every open.
void makePrivate(const QString &dbPath) {
  const QByteArray dir = QFile::encodeName(QFileInfo(dbPath).absolutePath());
  ::chmod(dir.constData(), 0700);
  const QByteArray file = QFile::encodeName(dbPath);
  // SQLite creates the journal with the mode of the database file, so the
  // file is made 0600 before SQLite first creates it.
  const int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0)
    ::close(fd);
  for (const char *suffix : {"", "-journal", "-wal", "-shm"})
    ::chmod((file + suffix).constData(), 0600);
}

// The first read rolls a hot journal back and removes it. A journal that a
// kill left before its header was written is not hot: SQLite passes over it
// and it would stay beside the vault for good. Under an exclusive lock no
// other connection can be using it, so it goes.
void removeStaleJournal(SQLite::Database &db, const QString &dbPath) {
  const QString journal = dbPath + "-journal";
  if (!QFileInfo::exists(journal))
    return;
  try {
    SQLite::Transaction tx(db, SQLite::TransactionBehavior::EXCLUSIVE);
    (void)userVersion(db);
    QFile::remove(journal);
    tx.commit();
  } catch (const SQLite::Exception &) {
    // Held by someone else just now: it is passed over again, and tried at the next start.
  }
}

// Non-zero turns the commit into a rollback.
int refuseCommit(void *commitStop) {
  const std::atomic<bool> *stop = static_cast<std::atomic<const std::atomic<bool> *> *>(commitStop)->load();
  return stop && stop->load() ? 1 : 0;
}

} // namespace

std::string VaultDatabase::unreadableVersionMessage(int version) {
  return OwnTexts::of().versionEsquemaNueva().arg(version).arg(kSchemaVersion).toStdString();
}

const char *const VaultDatabase::kVaultInUse =
    "The vault is in use by another quorv process: close it first, or let this start hand over to it.";

void VaultDatabase::acquireLock() {
  if (lockFd_ >= 0)
    return;
  const QByteArray path = QFile::encodeName(databasePath() + ".lock");
  const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0)
    throw VaultError("The vault's lock file " + path.toStdString() +
                     " cannot be opened: " + std::strerror(errno));
  ::fchmod(fd, 0600);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    throw VaultError(kVaultInUse);
  }
  // Held until the process ends (or a test points the vault elsewhere): a
  // second process must never encrypt with a key this one has replaced.
  lockFd_ = fd;
}

void VaultDatabase::releaseLock() {
  if (lockFd_ >= 0)
    ::close(lockFd_);
  lockFd_ = -1;
}

VaultDatabase &VaultDatabase::instance() {
  static VaultDatabase vault;
  return vault;
}

VaultDatabase::VaultDatabase() : keys_(defaultSecureStore()), cipher_(keys_) {}

QString VaultDatabase::databasePath() const {
  QString dir = directory_.isEmpty() ? AppPaths::supportDir() : directory_;
  return QDir(dir).filePath("app_database.db");
}

void VaultDatabase::setDirectory(const QString &dir) {
  closeDatabase();
  releaseLock();
  directory_ = dir;
}

SQLite::Database &VaultDatabase::database() {
  if (!db_)
    openAndMigrate(false);
  return *db_;
}

void VaultDatabase::createDatabase() {
  if (!db_)
    openAndMigrate(true);
}

bool VaultDatabase::fileMissingOrEmpty() const {
  const QFileInfo info(databasePath());
  return !info.exists() || info.size() == 0;
}

void VaultDatabase::openAndMigrate(bool creating) {
  const QString qpath = databasePath();
  const std::string path = qpath.toStdString();
  // A stored key means a vault was made here: its file gone or emptied is
  // lost data, told as such, never replaced by a new vault.
  if (!creating && fileMissingOrEmpty() && keys_.read(kDerivedKey))
    throw VaultError(OwnTexts::of().bovedaVaciaOAusente().arg(qpath).toStdString());
  // A newer vault is refused before anything touches it or its folder: its
  // mode, the folder's, and the lock file beside it.
  if (const int found = storedVersion(qpath); found > kSchemaVersion)
    throw VaultError(unreadableVersionMessage(found));
  acquireLock();
  makePrivate(qpath);
  auto db = std::make_unique<SQLite::Database>(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  db->setBusyTimeout(entry_rows::kBusyTimeoutMs);
  // Reading the version is the first thing that touches the file: a file
  // that is no database fails here, before anything is written to it.
  if (const int found = userVersion(*db); found > kSchemaVersion)
    throw VaultError(unreadableVersionMessage(found));
  if (userVersion(*db) != kSchemaVersion) {
    SQLite::Transaction tx(*db, SQLite::TransactionBehavior::EXCLUSIVE);
    int version = userVersion(*db);
    if (version > kSchemaVersion)
      throw VaultError(unreadableVersionMessage(version));
    if (version == 0)
      for (const char *sql : kSchema)
        db->exec(sql);
    if (version != kSchemaVersion)
      db->exec("PRAGMA user_version = 1");
    tx.commit();
  }
  removeStaleJournal(*db, qpath);
  db_ = std::move(db);
  try {
    keySwitch().finishPending();
  } catch (const std::exception &) {
    // A key store that cannot be reached now is asked again at the next open.
  }
  sqlite3_commit_hook(db_->getHandle(), &refuseCommit, &commitStop_);
}

void VaultDatabase::closeDatabase() {
  statements_.clear();
  db_.reset();
}

SQLite::Statement &VaultDatabase::cached(const std::string &sql) {
  SQLite::Database &db = database();
  auto it = statements_.find(sql);
  if (it == statements_.end()) {
    // Texts made from a map's columns are few, but not fixed in number.
    if (statements_.size() >= 128)
      statements_.clear();
    it = statements_.emplace(sql, std::make_unique<SQLite::Statement>(db, sql)).first;
  }
  SQLite::Statement &st = *it->second;
  st.tryReset(); // whatever its last run ended with
  st.clearBindings();
  return st;
}

std::optional<int64_t> VaultDatabase::entryCount() {
  std::string sum;
  for (EntryKind kind : kAllKinds)
    sum += std::string(sum.empty() ? "" : " + ") + "(SELECT COUNT(*) FROM " + kindInfo(kind).table + ")";
  SQLite::Statement q(database(), "SELECT " + sum + " AS total");
  if (!q.executeStep() || q.getColumn(0).isNull())
    return std::nullopt;
  return q.getColumn(0).getInt64();
}

bool VaultDatabase::holdsEntries() {
  for (EntryKind kind : kAllKinds)
    if (database()
            .execAndGet(std::string("SELECT EXISTS (SELECT 1 FROM ") + kindInfo(kind).table + ")")
            .getInt())
      return true;
  return database().execAndGet("SELECT EXISTS (SELECT 1 FROM tags)").getInt() != 0;
}

QString VaultDatabase::moveDatabaseAside() {
  const QString path = databasePath();
  closeDatabase();
  if (!QFile::exists(path))
    return {};
  const QFileInfo info(path);
  const QString stamp = QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
  QString aside = info.dir().filePath(info.completeBaseName() + "-" + stamp + ".db");
  for (int n = 2; QFile::exists(aside); ++n)
    aside = info.dir().filePath(info.completeBaseName() + "-" + stamp + "-" + QString::number(n) + ".db");
  if (!QFile::rename(path, aside))
    throw VaultError("The former vault " + path.toStdString() + " cannot be moved aside.");
  // A journal goes with its database, under the name SQLite looks for.
  for (const char *suffix : {"-journal", "-wal", "-shm"})
    if (QFile::exists(path + suffix))
      QFile::rename(path + suffix, aside + suffix);
  return aside;
}

void VaultDatabase::deleteDatabaseFile() {
  const QString path = databasePath();
  closeDatabase();
  for (const char *suffix : {"", "-wal", "-shm", "-journal"})
    QFile::remove(path + suffix); // a file that is missing or stays is passed over
}

VaultLoad VaultDatabase::loadAll() {
  FieldDecryptor cipher = cipher_.decryptor();
  return vault_read::readVault(database(), cipher);
}
