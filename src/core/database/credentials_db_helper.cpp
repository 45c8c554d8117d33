#include "core/database/credentials_db_helper.h"
#include "core/platform/default_secure_store.h"

#include "core/model/entry_kinds.h"
#include "core/model/id_index.h"
#include "core/platform/app_paths.h"
#include "core/platform/heap_pages.h"
#include "core/crypto/errors.h"
#include "core/util/json_reader.h"
#include "core/util/ulid.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <latch>
#include <span>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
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

// Another process holding a write lock gets this long before a statement fails.
constexpr int kBusyTimeoutMs = 5000;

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

} // namespace

std::string DBHelper::unreadableVersionMessage(int version) {
  return "The vault database has schema version " + std::to_string(version) +
         ", newer than this version of quorv reads (" + std::to_string(kSchemaVersion) +
         "). The file was left as it is.";
}

const char *const DBHelper::kVaultInUse =
    "The vault is in use by another quorv process: close it first, or let this start hand over to it.";

void DBHelper::acquireLock() {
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
  // Held until the process ends (or a test points the helper elsewhere): a
  // second process must never encrypt with a key this one has replaced.
  lockFd_ = fd;
}

void DBHelper::releaseLock() {
  if (lockFd_ >= 0)
    ::close(lockFd_);
  lockFd_ = -1;
}

DBHelper &DBHelper::instance() {
  static DBHelper helper;
  return helper;
}

DBHelper::DBHelper() : secureStorage(defaultSecureStore()), encryptionHelper(secureStorage) {}

QString DBHelper::databasePath() const {
  QString dir = directory_.isEmpty() ? AppPaths::supportDir() : directory_;
  return QDir(dir).filePath("app_database.db");
}

void DBHelper::setDirectory(const QString &dir) {
  closeDatabase();
  releaseLock();
  directory_ = dir;
}

SQLite::Database &DBHelper::database() {
  if (!db_)
    openAndMigrate();
  return *db_;
}

void DBHelper::openAndMigrate() {
  acquireLock();
  const QString qpath = databasePath();
  const std::string path = qpath.toStdString();
  // A newer vault is refused before anything touches it, its mode included.
  if (QFileInfo::exists(qpath)) {
    int found = 0;
    try {
      SQLite::Database probe(path, SQLite::OPEN_READONLY);
      found = userVersion(probe);
    } catch (const SQLite::Exception &) {
      // Unreadable here: the opening below reports it.
    }
    if (found > kSchemaVersion)
      throw VaultError(unreadableVersionMessage(found));
  }
  makePrivate(qpath);
  auto db = std::make_unique<SQLite::Database>(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  db->setBusyTimeout(kBusyTimeoutMs);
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
  db_ = std::move(db);
  try {
    finishPendingKeySwitch();
  } catch (const std::exception &) {
    // A key store that cannot be reached now is asked again at the next open.
  }
}

void DBHelper::closeDatabase() {
  statements_.clear();
  db_.reset();
}

SQLite::Statement &DBHelper::cached(const std::string &sql) {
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

bool DBHelper::holdsEntries() {
  for (EntityKind kind : kAllKinds)
    if (database()
            .execAndGet(std::string("SELECT EXISTS (SELECT 1 FROM ") + kindInfo(kind).table + ")")
            .getInt())
      return true;
  return database().execAndGet("SELECT EXISTS (SELECT 1 FROM tags)").getInt() != 0;
}

QString DBHelper::moveDatabaseAside() {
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

void DBHelper::deleteDatabaseFile() {
  const QString path = databasePath();
  closeDatabase();
  for (const char *suffix : {"", "-wal", "-shm", "-journal"})
    QFile::remove(path + suffix); // a file that is missing or stays is passed over
}

// ---- entries -------------------------------------------------------------

namespace {

bool isAbsent(const ColumnMap &map, const char *key) {
  auto it = map.find(key);
  return it == map.end() || it->is_null();
}

// A column value as SQLite holds it, in the map form the records read.
ColumnMap columnValue(const SQLite::Column &c, int type) {
  if (type == SQLite::INTEGER)
    return c.getInt64();
  if (type == SQLite::FLOAT)
    return c.getDouble();
  if (type == SQLite::TEXT)
    return std::string(c.getText(), static_cast<size_t>(c.getBytes()));
  if (type == SQLite::BLOB) {
    auto *p = static_cast<const uint8_t *>(c.getBlob());
    return ColumnMap::binary(std::vector<uint8_t>(p, p + c.getBytes()));
  }
  return nullptr;
}
ColumnMap columnValue(const SQLite::Column &c) {
  return columnValue(c, c.getType());
}

// The rows of a full load are read through SQLite's own calls, without a
// column object (and its shared statement handle) per value.
class RowQuery {
public:
  RowQuery(SQLite::Database &db, const std::string &sql) : db_(db.getHandle()) {
    const int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt_, nullptr);
    if (rc != SQLITE_OK)
      throw SQLite::Exception(db_, rc);
  }
  ~RowQuery() { sqlite3_finalize(stmt_); }
  RowQuery(const RowQuery &) = delete;
  RowQuery &operator=(const RowQuery &) = delete;

  void bind(int index, const std::string &text) {
    const int rc =
        sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
      throw SQLite::Exception(db_, rc);
  }
  // The next row, or false after the last; throws as SQLite::Statement does.
  bool step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
      return true;
    if (rc == SQLITE_DONE)
      return false;
    if (rc == sqlite3_errcode(db_))
      throw SQLite::Exception(db_, rc);
    throw SQLite::Exception("Statement needs to be reseted", rc);
  }
  sqlite3_stmt *get() const { return stmt_; }

private:
  sqlite3 *db_;
  sqlite3_stmt *stmt_ = nullptr;
};

std::string_view columnText(sqlite3_stmt *row, int i) {
  const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(row, i));
  return text ? std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(row, i)))
              : std::string_view();
}

// As columnValue gives it.
ColumnMap columnValue(sqlite3_stmt *row, int i, int type) {
  if (type == SQLITE_INTEGER)
    return static_cast<int64_t>(sqlite3_column_int64(row, i));
  if (type == SQLITE_FLOAT)
    return sqlite3_column_double(row, i);
  if (type == SQLITE_TEXT)
    return std::string(columnText(row, i));
  if (type == SQLITE_BLOB) {
    const auto *p = static_cast<const uint8_t *>(sqlite3_column_blob(row, i));
    return ColumnMap::binary(std::vector<uint8_t>(p, p + sqlite3_column_bytes(row, i)));
  }
  return nullptr;
}

void bindValue(SQLite::Statement &st, int index, const ColumnMap &v) {
  switch (v.type()) {
  case ColumnMap::value_t::null:
  case ColumnMap::value_t::discarded:
    st.bind(index);
    break;
  case ColumnMap::value_t::string:
    st.bind(index, v.get_ref<const std::string &>());
    break;
  case ColumnMap::value_t::boolean:
    st.bind(index, v.get<bool>() ? 1 : 0);
    break;
  case ColumnMap::value_t::number_integer:
    st.bind(index, v.get<int64_t>());
    break;
  case ColumnMap::value_t::number_unsigned:
    st.bind(index, static_cast<int64_t>(v.get<uint64_t>()));
    break;
  case ColumnMap::value_t::number_float:
    st.bind(index, v.get<double>());
    break;
  case ColumnMap::value_t::binary: {
    const auto &b = v.get_binary();
    st.bind(index, b.data(), static_cast<int>(b.size()));
    break;
  }
  default: // lists and maps from a file: stored as their JSON text
    st.bind(index, v.dump());
  }
}

std::string selectColumns(const KindInfo &info) {
  std::string sql = "SELECT ";
  for (size_t i = 0; i < info.columns.size(); ++i)
    sql += (i ? ", " : "") + std::string(info.columns[i].name);
  return sql + " FROM " + info.table;
}

bool isFlagOrCount(const char *column) {
  return std::strcmp(column, "is_favorite") == 0 || std::strcmp(column, "modification_count") == 0;
}

} // namespace

template <class R>
R DBHelper::readRow(sqlite3_stmt *row, FieldDecryptor &cipher, std::vector<ColumnMap> &values) {
  // The row's column map, held by column index (the kind's fields are in
  // column order); the record takes the texts over.
  const KindInfo &info = R::info();
  values.resize(info.columns.size());
  // The encrypted texts are decrypted together once the row is read (SQLite
  // keeps each text valid until the next step), in column order.
  std::array<FieldDecryptor::Field, 16> fields;
  std::array<size_t, 16> columnOf;
  size_t pending = 0;
  std::vector<std::string> undecryptable;
  auto decryptPending = [&] {
    cipher.decryptEach(std::span(fields.data(), pending));
    for (size_t f = 0; f < pending; ++f)
      if (!fields[f].ok)
        undecryptable.push_back(info.columns[columnOf[f]].name);
    pending = 0;
  };
  for (size_t i = 0; i < info.columns.size(); ++i) {
    const ColumnInfo &col = info.columns[i];
    const int index = static_cast<int>(i);
    const int type = sqlite3_column_type(row, index);
    // Texts go into the map's own strings: the record takes each one over,
    // so a row costs no allocation beyond the texts it keeps.
    auto text = [&]() -> std::string & {
      if (!values[i].is_string())
        values[i] = std::string();
      return values[i].get_ref<std::string &>();
    };
    if (col.cipher == Cipher::Plain || (col.cipher == Cipher::WhenPresent && type == SQLITE_NULL)) {
      if (type == SQLITE_TEXT)
        text().assign(columnText(row, index));
      else
        values[i] = columnValue(row, index, type);
      continue;
    }
    if (type != SQLITE_TEXT) {
      decryptPending(); // a missing key is reported first, as it is met first
      entry_detail::typeError(col.name, columnValue(row, index, type));
    }
    if (pending == fields.size())
      decryptPending();
    fields[pending] = {columnText(row, index), &text()};
    columnOf[pending++] = i;
  }
  decryptPending();
  R r = entry_detail::fromValues<R>([&](size_t i, const char *) { return &values[i]; });
  r.undecryptable = std::move(undecryptable);
  return r;
}

namespace {
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};
using TextMap = std::unordered_map<std::string, std::string, TextHash, std::equal_to<>>;

std::string_view textOf(const SQLite::Column &c) {
  return std::string_view(c.getText(), static_cast<size_t>(c.getBytes()));
}
} // namespace

namespace {

// One kind's records as the links reach them: the first record with each id,
// and the tag names joined so far.
struct KindLinks {
  const char *entityType = nullptr;
  IdIndex byId;
  std::vector<std::string> joined;
  std::vector<char> linked;
  std::vector<char> first; // the record is the first with its id

  template <class R> void index(const std::vector<R> &records, const char *type) {
    entityType = type;
    byId = IdIndex(records.size());
    first.assign(records.size(), 0);
    for (size_t i = 0; i < records.size(); ++i)
      if (records[i].id)
        first[i] = byId.insert(*records[i].id, static_cast<uint32_t>(i));
    joined.resize(records.size());
    linked.resize(records.size());
  }

  void add(std::string_view entityId, const std::string &tagName) {
    const uint32_t entry = byId.at(entityId);
    if (entry == IdIndex::kNone)
      return;
    std::string &names = joined[entry];
    if (linked[entry])
      names += ", ";
    names += tagName;
    linked[entry] = 1;
  }

  // The links win over the "tags" column, unless they name nothing.
  template <class R> void apply(std::vector<R> &records) {
    for (size_t i = 0; i < records.size(); ++i) {
      R &r = records[i];
      if (!r.id)
        continue;
      const uint32_t at = first[i] ? static_cast<uint32_t>(i) : byId.at(*r.id);
      std::string &names = joined[at];
      if (names.empty())
        continue;
      if (at == i)
        r.tags = std::move(names);
      else
        r.tags = names;
    }
  }
};

// Joins the tags into one kind's records: one read of the tags and one pass
// over that kind's links in the order they were made. A link whose tag is
// gone names nothing; one whose entry is gone is passed over.
void joinLinks(SQLite::Database &db, KindLinks &kind) {
  TextMap tagNames;
  SQLite::Statement tags(db, "SELECT id, name FROM tags");
  while (tags.executeStep())
    tagNames.emplace(tags.getColumn(0).getString(), tags.getColumn(1).getString());
  SQLite::Statement links(db,
                          "SELECT entity_id, tag_id FROM entity_tags WHERE entity_type = ? ORDER BY rowid");
  links.bind(1, kind.entityType);
  while (links.executeStep()) {
    auto tag = tagNames.find(textOf(links.getColumn(1)));
    if (tag != tagNames.end())
      kind.add(textOf(links.getColumn(0)), tag->second);
  }
}

// The five kinds in the order forEachEntryKind gives them.
constexpr size_t kKinds = 5;
std::array<const char *, kKinds> entityTypes() {
  std::array<const char *, kKinds> types{};
  size_t k = 0;
  forEachEntryKind([&]<class R>() { types[k++] = R::info().entityType; });
  return types;
}

// Every link of the five kinds whose tag exists, in the order the links were
// made, with the tag names: read once for a full load, before the records are
// known, so the join itself needs no SQL. A link of another type is passed over.
struct LinkRows {
  struct Link {
    uint32_t idStart, idSize; // the entity id, in `ids`
    uint32_t tag;             // in `tagNames`
    uint32_t kind;            // in forEachEntryKind's order
  };
  std::vector<std::string> tagNames;
  std::string ids;
  std::vector<Link> links;

  void read(SQLite::Database &db) {
    std::unordered_map<std::string, uint32_t, TextHash, std::equal_to<>> tagIndex;
    SQLite::Statement tags(db, "SELECT id, name FROM tags");
    while (tags.executeStep())
      if (tagIndex.try_emplace(tags.getColumn(0).getString(), static_cast<uint32_t>(tagNames.size())).second)
        tagNames.push_back(tags.getColumn(1).getString());

    const std::array<const char *, kKinds> types = entityTypes();
    std::array<std::string_view, kKinds> typeNames;
    for (size_t k = 0; k < kKinds; ++k)
      typeNames[k] = types[k];
    // The largest row id bounds the count, and costs no scan.
    const auto most = static_cast<size_t>(
        std::clamp<int64_t>(db.execAndGet("SELECT max(rowid) FROM entity_tags").getInt64(), 0, 1 << 22));
    links.reserve(most);
    ids.reserve(most * 26); // ULIDs
    RowQuery q(db, "SELECT entity_id, tag_id, entity_type FROM entity_tags ORDER BY rowid");
    while (q.step()) {
      const std::string_view type = columnText(q.get(), 2);
      const auto kind = std::find(typeNames.begin(), typeNames.end(), type);
      if (kind == typeNames.end())
        continue;
      const auto tag = tagIndex.find(columnText(q.get(), 1));
      if (tag == tagIndex.end())
        continue;
      const std::string_view id = columnText(q.get(), 0);
      links.push_back({static_cast<uint32_t>(ids.size()), static_cast<uint32_t>(id.size()), tag->second,
                       static_cast<uint32_t>(kind - typeNames.begin())});
      ids += id;
    }
  }

  // Into the k-th kind's records, which `kind` indexes.
  void joinInto(KindLinks &kind, size_t k) const {
    for (const Link &l : links)
      if (l.kind == k)
        kind.add(std::string_view(ids).substr(l.idStart, l.idSize), tagNames[l.tag]);
  }
};

// Thrown on the worker when its load is no longer wanted.
struct LoadStopped {};

// The cipher text in place of a plain one, which is wiped: the maps that
// are written are made from decrypted records.
void sealInPlace(ColumnMap &value, std::string cipherText) {
  json_reader::wipeTexts(value);
  value = std::move(cipherText);
}

// A value's text without a copy; anything but a text throws the type error
// that reading it as a text gives.
const std::string &plainText(const ColumnMap &value) {
  if (!value.is_string())
    (void)value.get<std::string>();
  return value.get_ref<const std::string &>();
}

// The row maps held each row's decrypted texts, and a short one stays in the
// string the record took it from: wiped when the read ends, however it ends.
struct WipeRowMaps {
  std::vector<ColumnMap> &values;
  ~WipeRowMaps() {
    for (ColumnMap &v : values)
      json_reader::wipeTexts(v);
  }
};

} // namespace

template <class R>
std::vector<R> DBHelper::readKind(SQLite::Database &db, FieldDecryptor &cipher,
                                  const std::atomic<bool> *stop) {
  const KindInfo &info = R::info();
  std::vector<R> out;
  // Sized up front: growing a list of records costs more than counting.
  out.reserve(
      static_cast<size_t>(db.execAndGet(std::string("SELECT COUNT(*) FROM ") + info.table).getInt64()));
  RowQuery q(db, selectColumns(info));
  std::vector<ColumnMap> values;
  WipeRowMaps wipe{values};
  while (q.step()) {
    if (stop && stop->load(std::memory_order_relaxed))
      throw LoadStopped();
    out.push_back(readRow<R>(q.get(), cipher, values));
  }
  return out;
}

template <class R> std::vector<R> DBHelper::getAll() {
  FieldDecryptor cipher = encryptionHelper.decryptor();
  std::vector<R> out = readKind<R>(database(), cipher, nullptr);
  if (!out.empty()) {
    KindLinks links;
    links.index(out, R::info().entityType);
    joinLinks(database(), links);
    links.apply(out);
  }
  return out;
}

VaultLoad DBHelper::loadAll() {
  FieldDecryptor cipher = encryptionHelper.decryptor();
  return readVault(database(), cipher);
}

VaultLoad DBHelper::readVault(SQLite::Database &db, FieldDecryptor &cipher, const std::atomic<bool> *stop) {
  return readVaultWith(db, cipher, stop, nullptr);
}

VaultLoad DBHelper::readKindsInOrder(SQLite::Database &db, FieldDecryptor &cipher, const KindRead &kindRead) {
  return readVaultWith(db, cipher, nullptr, &kindRead);
}

VaultLoad DBHelper::readVaultWith(SQLite::Database &db, FieldDecryptor &cipher, const std::atomic<bool> *stop,
                                  const KindRead *kindRead) {
  VaultLoad load;
  LinkRows linkRows;
  std::exception_ptr linkError;
  std::atomic<bool> stopped{false};
  std::array<KindLinks, kKinds> links; // each kind's, indexed by its task

  // First the five kinds and the links: six tasks that the threads take in
  // turn, the longer ones first. A kind that fails keeps its error; the
  // others go on. Read in order, the links come first, and each kind takes
  // its tags as soon as both it and they are read.
  constexpr size_t kLinkTask = kKinds;
  static constexpr size_t kLongestFirst[] = {4, 2, kLinkTask, 1, 3, 0};
  static constexpr size_t kInOrder[] = {kLinkTask, 0, 1, 2, 3, 4};
  const std::span<const size_t> order = kindRead ? std::span<const size_t>(kInOrder) : kLongestFirst;
  std::latch linksRead(1);
  std::atomic<size_t> next{0};
  auto read = [&](SQLite::Database &conn, FieldDecryptor &dec) {
    for (size_t t; !stopped.load() && (t = next.fetch_add(1)) < order.size();) {
      if (order[t] == kLinkTask) {
        try {
          linkRows.read(conn);
        } catch (...) {
          linkError = std::current_exception();
        }
        linksRead.count_down();
        continue;
      }
      withEntryKind(order[t], [&]<class R>() {
        auto &part = load.part<R>();
        try {
          part.entries = readKind<R>(conn, dec, stop);
        } catch (const LoadStopped &) {
          stopped.store(true);
        } catch (...) {
          part.error = std::current_exception();
        }
        if (!part.entries.empty())
          links[order[t]].index(part.entries, R::info().entityType);
        if (!kindRead)
          return;
        linksRead.wait();
        if (!part.entries.empty()) {
          try {
            if (linkError)
              std::rethrow_exception(linkError);
            linkRows.joinInto(links[order[t]], order[t]);
            links[order[t]].apply(part.entries);
          } catch (...) {
            // As the full load: a kind with entries fails with its tags.
            part.entries = std::vector<R>();
            part.error = std::current_exception();
          }
        }
        (*kindRead)(order[t], load);
      });
    }
  };
  // Then, once everything is read, each kind's tags go into its records, a
  // kind per task.
  std::atomic<size_t> nextJoin{0};
  auto join = [&] {
    if (kindRead || stopped.load() || linkError)
      return;
    for (size_t k; (k = nextJoin.fetch_add(1)) < kKinds;)
      withEntryKind(k, [&]<class R>() {
        if (!links[k].entityType)
          return;
        linkRows.joinInto(links[k], k);
        links[k].apply(load.part<R>().entries);
      });
  };

  // The other threads each have their own read-only connection and
  // decryptor. They are left out when this connection holds an open
  // transaction (another connection would not see its writes), is no file,
  // or the key cannot be read up front (the kinds then report that as each
  // one's read would). Read in order, the kinds wait on one another, so more
  // threads keep the work flowing where there are cores for them.
  const size_t helpers = kindRead ? std::clamp<size_t>(std::thread::hardware_concurrency() / 2, 1, 3) : 1;
  std::vector<FieldDecryptor> twins;
  std::string path;
  sqlite3 *handle = db.getHandle();
  const char *file = sqlite3_db_filename(handle, "main");
  if (sqlite3_get_autocommit(handle) != 0 && file && *file) {
    try {
      for (size_t i = 0; i < helpers; ++i)
        twins.push_back(cipher.twin());
      path = file;
    } catch (...) {
      twins.clear();
    }
  }
  // The records take about as many bytes as the file; each thread gets room
  // for all of them, which costs only address space where it is not used.
  size_t fileBytes = 0;
  try {
    fileBytes = static_cast<size_t>(db.execAndGet("PRAGMA page_count").getInt64()) *
                static_cast<size_t>(db.execAndGet("PRAGMA page_size").getInt64());
  } catch (const std::exception &) {
    // A file that cannot say its size fails in the kinds' reads below.
  }
  std::latch readDone(static_cast<std::ptrdiff_t>(helpers + 1)); // every thread has read all it will
  std::vector<std::exception_ptr> helperErrors(helpers);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < twins.size(); ++i) {
    try {
      threads.emplace_back([&, i] {
        try {
          preferHugePagesForNextAllocations(fileBytes);
          // Only this thread uses it: no lock around each call.
          SQLite::Database conn(path, SQLite::OPEN_READONLY | SQLite::OPEN_NOMUTEX);
          conn.setBusyTimeout(kBusyTimeoutMs);
          // It reads each page once: a small cache is enough, and spares a
          // fresh process the memory of a full one.
          conn.exec("PRAGMA cache_size = -256");
          read(conn, twins[i]);
        } catch (...) {
          // Not opened: the other threads read everything.
        }
        readDone.arrive_and_wait();
        try {
          join();
        } catch (...) {
          helperErrors[i] = std::current_exception();
        }
        markHeapOfThisThread();
      });
    } catch (const std::system_error &) {
      // No thread to be had: the others do every task.
    }
  }
  for (size_t i = threads.size(); i < helpers; ++i)
    readDone.count_down();
  std::exception_ptr error;
  try {
    preferHugePagesForNextAllocations(fileBytes);
    read(db, cipher);
  } catch (...) {
    error = std::current_exception();
  }
  readDone.arrive_and_wait();
  try {
    if (!error)
      join();
  } catch (...) {
    error = std::current_exception();
  }
  for (std::thread &t : threads)
    t.join();
  for (const std::exception_ptr &e : helperErrors)
    if (!error)
      error = e;
  if (error)
    std::rethrow_exception(error);
  if (stopped.load())
    return VaultLoad();
  if (linkError)
    // As each kind's own read would: every kind with entries fails.
    forEachEntryKind([&]<class R>() {
      auto &part = load.part<R>();
      if (!part.entries.empty()) {
        part.entries = std::vector<R>();
        part.error = linkError;
      }
    });
  return load;
}

Credential DBHelper::getCredentialById(const std::string &id) {
  std::optional<Credential> c = findCredentialById(id);
  if (!c)
    throw VaultError("No credential found for id: " + id);
  return std::move(*c);
}

std::optional<Credential> DBHelper::findCredentialById(const std::string &id) {
  RowQuery q(database(), selectColumns(Credential::info()) + " WHERE id = ?");
  q.bind(1, id);
  if (!q.step())
    return std::nullopt;
  FieldDecryptor cipher = encryptionHelper.decryptor();
  std::vector<ColumnMap> values;
  WipeRowMaps wipe{values};
  Credential c = readRow<Credential>(q.get(), cipher, values);
  if (c.id) {
    std::string names;
    bool first = true;
    for (const ColumnMap &tag : getTagsForEntity(*c.id, Credential::info().entityType)) {
      names += (first ? "" : ", ") + entry_detail::textForm(tag["name"]);
      first = false;
    }
    if (!names.empty())
      c.tags = names;
  }
  return c;
}

template <class R> int64_t DBHelper::insert(ColumnMap &map) {
  const KindInfo &info = R::info();
  if (!map.is_object())
    throw ConversionError("An entry must be a map of column names to values.");
  if (isAbsent(map, "id"))
    map["id"] = newUlid();
  for (const ColumnInfo &col : info.columns) {
    const bool absent = isAbsent(map, col.name);
    if (col.cipher != Cipher::Plain) {
      // An absent value is stored as "", which the cipher leaves as it is.
      ColumnMap &value = map[col.name];
      if (absent)
        value = std::string();
      else if (value.is_string())
        sealInPlace(value, encryptionHelper.encryptText(value.get_ref<const std::string &>()));
      else
        value = encryptionHelper.encryptText(entry_detail::textForm(value)); // a number or the like
    } else if (absent && info.zeroFillsFlagAndCount && isFlagOrCount(col.name))
      map[col.name] = 0;
  }

  // Only the kind's own columns, and only those the map holds: a missing one
  // takes the column default (or fails NOT NULL).
  std::vector<const ColumnInfo *> cols;
  for (const ColumnInfo &col : info.columns)
    if (map.contains(col.name))
      cols.push_back(&col);
  std::string names, marks;
  for (size_t i = 0; i < cols.size(); ++i) {
    names += (i ? ", " : "") + std::string(cols[i]->name);
    marks += i ? ", ?" : "?";
  }
  SQLite::Statement &st =
      cached(std::string("INSERT INTO ") + info.table + " (" + names + ") VALUES (" + marks + ")");
  for (size_t i = 0; i < cols.size(); ++i)
    bindValue(st, static_cast<int>(i) + 1, map[cols[i]->name]);
  st.exec();
  return database().getLastInsertRowid();
}

namespace {

// The columns an update writes, before encryption.
template <class R> ColumnMap updateValues(const R &record) {
  ColumnMap map = entry_detail::toMap(record, R::info().updateSetsId);
  // A column that did not decrypt keeps its stored text unless a new value
  // was put in its place: "" here is only what it was shown as.
  for (const std::string &name : record.undecryptable) {
    auto it = map.find(name);
    if (it != map.end() && (it->is_null() || (it->is_string() && it->get_ref<const std::string &>().empty())))
      map.erase(it);
  }
  return map;
}

// An encrypted column the record gives as "" (or none) over a stored text
// that does not decrypt keeps that text: it is how an export hands on a
// field it could not read, so a re-import of one's own file loses nothing.
void keepUnreadable(SQLite::Statement &row, const KindInfo &info, ColumnMap &values, FieldDecryptor &cipher) {
  std::string plain;
  for (size_t i = 0; i < info.columns.size(); ++i) {
    const ColumnInfo &col = info.columns[i];
    if (col.cipher == Cipher::Plain)
      continue;
    auto it = values.find(col.name);
    if (it == values.end() ||
        !(it->is_null() || (it->is_string() && it->get_ref<const std::string &>().empty())))
      continue;
    SQLite::Column c = row.getColumn(static_cast<int>(i));
    if (c.getType() == SQLite::TEXT && c.getBytes() > 0 && !cipher.decryptInto(textOf(c), plain))
      values.erase(it);
  }
}

// Whether the row (all of the kind's columns, in their order) already holds
// exactly what writing `values` would store. Anything unsure counts as a
// difference.
bool rowHolds(SQLite::Statement &row, const KindInfo &info, const ColumnMap &values, FieldDecryptor &cipher) {
  std::vector<std::pair<std::string_view, const std::string *>>
      sealed; // compared last: they cost a decryption
  for (size_t i = 0; i < info.columns.size(); ++i) {
    const ColumnInfo &col = info.columns[i];
    auto it = values.find(col.name);
    if (it == values.end())
      continue;
    const ColumnMap &v = *it;
    SQLite::Column c = row.getColumn(static_cast<int>(i));
    const int type = c.getType();
    if (type == SQLite::Null) {
      if (!v.is_null())
        return false;
      continue;
    }
    if (type == SQLite::TEXT) {
      if (!v.is_string())
        return false;
      const std::string_view stored(c.getText(), static_cast<size_t>(c.getBytes()));
      const std::string &value = v.get_ref<const std::string &>();
      if (col.cipher == Cipher::Plain) {
        if (stored != value)
          return false;
      } else {
        // A cipher text's length follows from its plain text's: the IV's 24
        // base64 characters, then the base64 of the padded blocks.
        const size_t blocks = value.size() / 16 + 1;
        if (!value.empty() && stored.size() != 24 + (blocks * 16 + 2) / 3 * 4)
          return false;
        sealed.emplace_back(stored, &value);
      }
      continue;
    }
    if (type == SQLite::INTEGER && col.cipher == Cipher::Plain) {
      const int64_t stored = c.getInt64();
      bool same = false;
      if (v.is_boolean())
        same = stored == (v.get<bool>() ? 1 : 0);
      else if (v.is_number_unsigned())
        same = stored >= 0 && v.get<uint64_t>() == static_cast<uint64_t>(stored);
      else if (v.is_number_integer())
        same = v.get<int64_t>() == stored;
      if (!same)
        return false;
      continue;
    }
    return false;
  }
  std::string plain;
  bool same = true;
  for (const auto &[stored, value] : sealed)
    if (!cipher.decryptInto(stored, plain) || plain != *value) {
      same = false;
      break;
    }
  crypto::wipe(plain);
  return same;
}

} // namespace

template <class R> int DBHelper::update(const R &record) {
  return updateWith(record, updateValues(record));
}

template <class R> int DBHelper::updateWith(const R &record, ColumnMap map, std::optional<int64_t> rowid) {
  const KindInfo &info = R::info();
  // Setting the id the row is found by to itself would only rewrite its
  // index entry.
  if (auto it = map.find("id"); it != map.end() && map.size() > 1 && record.id && it->is_string() &&
                                it->get_ref<const std::string &>() == *record.id)
    map.erase(it);
  // Everything is encrypted before the statement runs, so a failure writes nothing.
  for (const ColumnInfo &col : info.columns) {
    auto it = map.find(col.name);
    if (it == map.end())
      continue;
    if (col.cipher == Cipher::Always) {
      if (it->is_null())
        throw ConversionError(std::string("The entry has no value for '") + col.name + "'.");
      sealInPlace(*it, encryptionHelper.encryptText(plainText(*it)));
    } else if (col.cipher == Cipher::WhenPresent) {
      if (!it->is_null())
        sealInPlace(*it, encryptionHelper.encryptText(plainText(*it)));
    } else if (it->is_null() && info.zeroFillsFlagAndCount && isFlagOrCount(col.name)) {
      *it = 0;
    }
  }

  std::string sql = std::string("UPDATE ") + info.table + " SET ";
  bool first = true;
  for (const auto &[name, value] : map.items()) {
    (void)value;
    sql += (first ? "" : ", ") + name + " = ?";
    first = false;
  }
  sql += rowid ? " WHERE rowid = ?" : " WHERE id = ?";
  SQLite::Statement &st = cached(sql);
  int i = 1;
  for (const auto &[name, value] : map.items()) {
    (void)name;
    bindValue(st, i++, value);
  }
  if (rowid)
    st.bind(i, *rowid);
  else if (record.id)
    st.bind(i, *record.id);
  else
    st.bind(i);
  return st.exec();
}

template <class R> int DBHelper::setFavorite(const std::string &id, bool favorite) {
  SQLite::Statement st(database(),
                       std::string("UPDATE ") + R::info().table + " SET is_favorite = ? WHERE id = ?");
  st.bind(1, favorite ? 1 : 0);
  st.bind(2, id);
  return st.exec();
}

template <class R> int DBHelper::remove(const std::string &id) {
  SQLite::Statement st(database(), std::string("DELETE FROM ") + R::info().table + " WHERE id = ?");
  st.bind(1, id);
  return st.exec();
}

template <class R> void DBHelper::upsert(const R &record) {
  const KindInfo &info = R::info();
  if (!record.id) { // no row has a NULL id
    ColumnMap map = record.toMap();
    insert<R>(map);
    return;
  }
  // The kind's columns, then the rowid the update finds the row by.
  std::string select = selectColumns(info);
  select.insert(select.rfind(" FROM "), ", rowid");
  SQLite::Statement &row = cached(select + " WHERE id = ?");
  row.bind(1, *record.id);
  if (!row.executeStep()) {
    row.tryReset(); // lets go of its read
    ColumnMap map = record.toMap();
    insert<R>(map);
    return;
  }
  // A row that already holds these values is left as it is: writing it
  // again would only change its IVs. (An import of a vault's own file
  // rewrites nothing.)
  std::optional<FieldDecryptor> own;
  FieldDecryptor *cipher = encryptionHelper.batchDecryptor();
  if (!cipher)
    cipher = &own.emplace(encryptionHelper.decryptor());
  ColumnMap values = updateValues(record);
  keepUnreadable(row, info, values, *cipher);
  const bool same = rowHolds(row, info, values, *cipher);
  const int64_t rowid = row.getColumn(static_cast<int>(info.columns.size())).getInt64();
  row.tryReset();
  if (!same)
    updateWith(record, std::move(values), rowid);
  else
    json_reader::wipeTexts(values);
}

#define QUORV_ENTRY_OPS(R)                                                                                   \
  template std::vector<R> DBHelper::getAll<R>();                                                             \
  template int64_t DBHelper::insert<R>(ColumnMap &);                                                         \
  template int DBHelper::update<R>(const R &);                                                               \
  template int DBHelper::setFavorite<R>(const std::string &, bool);                                          \
  template int DBHelper::remove<R>(const std::string &);                                                     \
  template void DBHelper::upsert<R>(const R &);
QUORV_ENTRY_OPS(Credential)
QUORV_ENTRY_OPS(DatabaseAccess)
QUORV_ENTRY_OPS(Note)
QUORV_ENTRY_OPS(ServerAccess)
QUORV_ENTRY_OPS(Token)
#undef QUORV_ENTRY_OPS

// ---- tags and links ------------------------------------------------------

namespace {

std::vector<ColumnMap> rows(SQLite::Statement &q) {
  std::vector<ColumnMap> out;
  while (q.executeStep()) {
    ColumnMap row = ColumnMap::object();
    for (int i = 0; i < q.getColumnCount(); ++i)
      row[q.getColumnName(i)] = columnValue(q.getColumn(i));
    out.push_back(std::move(row));
  }
  return out;
}

std::string textOr(const ColumnMap &map, const char *key, const std::string &fallback) {
  return isAbsent(map, key) ? fallback : entry_detail::textForm(map.at(key));
}

} // namespace

std::vector<ColumnMap> DBHelper::getAllTags() {
  SQLite::Statement q(database(), "SELECT id, name FROM tags");
  return rows(q);
}

std::vector<ColumnMap> DBHelper::getAllEntityTags() {
  SQLite::Statement q(database(), "SELECT entity_id, tag_id, entity_type FROM entity_tags ORDER BY rowid");
  return rows(q);
}

std::vector<ColumnMap> DBHelper::getTagsForEntity(const std::string &entityId,
                                                  const std::string &entityType) {
  SQLite::Statement q(database(), "SELECT tags.id, tags.name FROM tags JOIN entity_tags ON tags.id = "
                                  "entity_tags.tag_id WHERE entity_tags.entity_id = ? AND "
                                  "entity_tags.entity_type = ? ORDER BY entity_tags.rowid");
  q.bind(1, entityId);
  q.bind(2, entityType);
  return rows(q);
}

int64_t DBHelper::insertTag(const std::string &name) {
  SQLite::Statement st(database(), "INSERT INTO tags (id, name) VALUES (?, ?)");
  st.bind(1, newUlid());
  st.bind(2, name);
  st.exec();
  return database().getLastInsertRowid();
}

int DBHelper::updateTag(const std::string &id, const std::string &name) {
  SQLite::Statement st(database(), "UPDATE tags SET name = ? WHERE id = ?");
  st.bind(1, name);
  st.bind(2, id);
  return st.exec();
}

int DBHelper::deleteTag(const std::string &id) {
  SQLite::Statement st(database(), "DELETE FROM tags WHERE id = ?");
  st.bind(1, id);
  return st.exec();
}

int64_t DBHelper::addTagToEntity(const std::string &entityId, const std::string &tagId,
                                 const std::string &entityType) {
  SQLite::Statement st(database(),
                       "INSERT INTO entity_tags (entity_id, tag_id, entity_type) VALUES (?, ?, ?)");
  st.bind(1, entityId);
  st.bind(2, tagId);
  st.bind(3, entityType);
  st.exec();
  return database().getLastInsertRowid();
}

int DBHelper::removeTagFromEntity(const std::string &entityId, const std::string &tagId,
                                  const std::string &entityType) {
  SQLite::Statement st(database(),
                       "DELETE FROM entity_tags WHERE entity_id = ? AND tag_id = ? AND entity_type = ?");
  st.bind(1, entityId);
  st.bind(2, tagId);
  st.bind(3, entityType);
  return st.exec();
}

void DBHelper::insertTagFromMap(const ColumnMap &row) {
  const std::string id = textOr(row, "id", newUlid());
  const std::string name = textOr(row, "name", "");
  SQLite::Database &db = database();

  // The REPLACE below deletes a local tag that has the same name under
  // another id. Its links move to the file's id first, so the entries that
  // carried the tag keep it; a link the entry already has under the file's id
  // is dropped as a duplicate. All of it happens or none of it.
  db.exec("SAVEPOINT tag_from_map");
  try {
    SQLite::Statement holder(db, "SELECT id FROM tags WHERE name = ? AND id <> ?");
    holder.bind(1, name);
    holder.bind(2, id);
    if (holder.executeStep()) {
      const std::string localId = holder.getColumn(0).getString();
      holder.reset();
      SQLite::Statement move(db, "UPDATE OR IGNORE entity_tags SET tag_id = ? WHERE tag_id = ?");
      move.bind(1, id);
      move.bind(2, localId);
      move.exec();
      SQLite::Statement drop(db, "DELETE FROM entity_tags WHERE tag_id = ?");
      drop.bind(1, localId);
      drop.exec();
    }
    SQLite::Statement st(db, "INSERT OR REPLACE INTO tags (id, name) VALUES (?, ?)");
    st.bind(1, id);
    st.bind(2, name);
    st.exec();
    db.exec("RELEASE tag_from_map");
  } catch (...) {
    db.exec("ROLLBACK TO tag_from_map");
    db.exec("RELEASE tag_from_map");
    throw;
  }
}

void DBHelper::insertEntityTagFromMap(const ColumnMap &row) {
  SQLite::Statement &st =
      cached("INSERT OR REPLACE INTO entity_tags (entity_id, tag_id, entity_type) VALUES (?, ?, ?)");
  st.bind(1, textOr(row, "entity_id", ""));
  st.bind(2, textOr(row, "tag_id", ""));
  st.bind(3, textOr(row, "entity_type", ""));
  st.exec();
}

void DBHelper::insertEntityTagsFromMaps(const std::vector<const ColumnMap *> &rows) {
  // Each row replaces an equal link, which moves that link to the end of the
  // links' order. The end state is therefore: the stored links no row names,
  // where they are, then the rows' links in the order each was last named.
  // Named links already at the end in that order stay; only the others are
  // deleted and written again.
  struct Link {
    std::string entity, tag, type;
  };
  // A link as one text, each part after its length, for a flat index.
  auto encode = [](std::string &out, std::string_view entity, std::string_view tag, std::string_view type) {
    for (std::string_view part : {entity, tag, type}) {
      const uint32_t n = static_cast<uint32_t>(part.size());
      out.append(reinterpret_cast<const char *>(&n), sizeof n);
      out.append(part);
    }
  };
  std::vector<Link> links;
  links.reserve(rows.size());
  std::string keys;
  std::vector<size_t> ends;
  ends.reserve(rows.size());
  for (const ColumnMap *row : rows) {
    links.push_back(
        {textOr(*row, "entity_id", ""), textOr(*row, "tag_id", ""), textOr(*row, "entity_type", "")});
    encode(keys, links.back().entity, links.back().tag, links.back().type);
    ends.push_back(keys.size());
  }
  auto keyOf = [&](size_t i) {
    const size_t begin = i ? ends[i - 1] : 0;
    return std::string_view(keys).substr(begin, ends[i] - begin);
  };
  // Walked from the end, a link's first sight is its last row.
  std::vector<char> isLast(links.size(), 0);
  {
    IdIndex seen(links.size());
    for (size_t i = links.size(); i-- > 0;)
      isLast[i] = seen.insert(keyOf(i), static_cast<uint32_t>(i));
  }
  std::vector<size_t> order; // rows, in the end order of their links
  IdIndex place(links.size());
  for (size_t i = 0; i < links.size(); ++i)
    if (isLast[i]) {
      place.insert(keyOf(i), static_cast<uint32_t>(order.size()));
      order.push_back(i);
    }

  // The stored named links that must move, and how many of those after the
  // last unnamed link already stand in the end order.
  std::vector<int64_t> moved;
  size_t standing = 0;
  {
    SQLite::Statement q(database(),
                        "SELECT rowid, entity_id, tag_id, entity_type FROM entity_tags ORDER BY rowid");
    std::vector<std::pair<int64_t, uint32_t>> run; // since the last unnamed link: rowid, place
    std::string key;
    while (q.executeStep()) {
      uint32_t at = IdIndex::kNone;
      // A link that is not three texts equals no row.
      if (q.getColumn(1).isText() && q.getColumn(2).isText() && q.getColumn(3).isText()) {
        key.clear();
        encode(key, textOf(q.getColumn(1)), textOf(q.getColumn(2)), textOf(q.getColumn(3)));
        at = place.at(key);
      }
      if (at == IdIndex::kNone) {
        // It stays, so every named link before it moves.
        for (const auto &r : run)
          moved.push_back(r.first);
        run.clear();
        continue;
      }
      run.emplace_back(q.getColumn(0).getInt64(), at);
    }
    while (standing < run.size() && run[standing].second == standing)
      ++standing;
    for (size_t i = standing; i < run.size(); ++i)
      moved.push_back(run[i].first);
  }
  SQLite::Statement &drop = cached("DELETE FROM entity_tags WHERE rowid = ?");
  for (int64_t rowid : moved) {
    drop.tryReset();
    drop.bind(1, rowid);
    drop.exec();
  }
  SQLite::Statement &add =
      cached("INSERT INTO entity_tags (entity_id, tag_id, entity_type) VALUES (?, ?, ?)");
  for (size_t k = standing; k < order.size(); ++k) {
    const Link &l = links[order[k]];
    add.tryReset();
    add.bind(1, l.entity);
    add.bind(2, l.tag);
    add.bind(3, l.type);
    add.exec();
  }
}
