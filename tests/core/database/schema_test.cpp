#include "core/crypto/errors.h"
#include "core/database/vault_database.h"
#include "core/i18n/own_texts.h"
#include "core/model/entry_kinds.h"
#include "core/platform/default_secure_store.h"
#include "support/test_env.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <variant>

namespace {
std::vector<std::string> tables(SQLite::Database &db) {
  std::vector<std::string> names;
  SQLite::Statement q(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid");
  while (q.executeStep())
    names.push_back(q.getColumn(0).getString());
  return names;
}
int modeOf(const std::string &path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}
const std::vector<std::string> kTables = {"credentials", "notes",     "tokens", "servers",
                                          "repos",       "databases", "tags",   "entity_tags"};
} // namespace

class SchemaTest : public VaultFixture {
protected:
  VaultDatabase &db = VaultDatabase::instance();
  std::string path() { return db.databasePath().toStdString(); }
};

TEST_F(SchemaTest, NewFileGetsEightTablesAndVersionOne) {
  EXPECT_FALSE(QFile::exists(db.databasePath()));
  auto &conn = db.database();
  EXPECT_EQ(tables(conn), kTables);
  EXPECT_EQ(conn.execAndGet("PRAGMA user_version").getInt(), 1);
  EXPECT_EQ(&db.database(), &conn) << "later calls keep the connection";

  // Nothing ties the tables together.
  conn.exec("INSERT INTO entity_tags VALUES ('nobody', 'nothing', 'note')");
  db.closeDatabase();
  EXPECT_EQ(db.database().execAndGet("SELECT COUNT(*) FROM entity_tags").getInt(), 1)
      << "a second opening runs no table statement";
}

// The schema is written by hand; every read and write of an entry follows
// its kind's field table. Each kind's table holds exactly those columns, in
// their order (the reads take them by position), each of the type its
// member is, the id as the key.
TEST_F(SchemaTest, EveryKindsTableHoldsItsFieldTableColumns) {
  auto &conn = db.database();
  forEachEntryKind([&]<class R>() {
    const KindInfo &info = R::info();
    SCOPED_TRACE(info.table);
    struct Column {
      std::string name, type;
      bool key;
    };
    std::vector<Column> expected, stored;
    for (const FieldDef<R> &f : EntryTraits<R>::fields()) {
      const bool text = std::holds_alternative<std::string R::*>(f.member) ||
                        std::holds_alternative<std::optional<std::string> R::*>(f.member);
      expected.push_back({f.column, text ? "TEXT" : "INTEGER", f.presence == Presence::Id});
    }
    SQLite::Statement q(conn, std::string("PRAGMA table_info(") + info.table + ")");
    while (q.executeStep())
      stored.push_back({q.getColumn("name").getString(), q.getColumn("type").getString(),
                        q.getColumn("pk").getInt() == 1});
    ASSERT_EQ(stored.size(), expected.size());
    for (size_t i = 0; i < stored.size(); ++i) {
      EXPECT_EQ(stored[i].name, expected[i].name) << "column " << i;
      EXPECT_EQ(stored[i].type, expected[i].type) << stored[i].name;
      EXPECT_EQ(stored[i].key, expected[i].key) << stored[i].name;
    }
  });
}

// A vault from a newer version is refused with its message, never
// relabelled: the file stays byte for byte as it was, and neither its mode,
// its folder's mode nor the folder's files change (no lock file either), in
// a chosen folder and in the per-user one. A hot journal beside it is that
// version's data: it stays too, byte for byte and mode for mode.
TEST_F(SchemaTest, NewerVersionIsRefusedAndTheFileLeftAlone) {
  QTemporaryDir copies;
  ASSERT_TRUE(copies.isValid());
  for (const bool supportFolder : {false, true})
    for (const bool journal : {false, true}) {
      SCOPED_TRACE(std::string(supportFolder ? "per-user folder" : "chosen folder") +
                   (journal ? ", hot journal" : ""));
      db.setDirectory(supportFolder ? QString() : dir_->path());
      const QString folder = QFileInfo(db.databasePath()).absolutePath();
      const QString journalPath = db.databasePath() + "-journal";
      QDir().mkpath(folder);
      for (const char *suffix : {"", "-journal", ".lock"})
        QFile::remove(db.databasePath() + suffix);
      {
        SQLite::Database raw(path(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        raw.exec("CREATE TABLE notes (id TEXT PRIMARY KEY, title TEXT)");
        raw.exec("INSERT INTO notes VALUES ('n1', 'kept')");
        raw.exec("PRAGMA user_version = 3");
        if (journal) {
          // A transaction that spills its pages: the copies taken meanwhile
          // are what a kill at that moment leaves.
          raw.exec("PRAGMA cache_size = 1");
          SQLite::Transaction tx(raw);
          raw.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                   "INSERT INTO notes SELECT 'x' || i, hex(randomblob(64)) FROM n");
          ASSERT_TRUE(QFile::exists(journalPath));
          QFile::remove(copies.filePath("v.db"));
          QFile::remove(copies.filePath("v.db-journal"));
          ASSERT_TRUE(QFile::copy(db.databasePath(), copies.filePath("v.db")));
          ASSERT_TRUE(QFile::copy(journalPath, copies.filePath("v.db-journal")));
        }
      }
      if (journal) {
        QFile::remove(db.databasePath());
        ASSERT_TRUE(QFile::copy(copies.filePath("v.db"), db.databasePath()));
        ASSERT_TRUE(QFile::copy(copies.filePath("v.db-journal"), journalPath));
        ASSERT_EQ(::chmod(QFile::encodeName(journalPath).constData(), 0644), 0);
      }
      // Modes the opening would otherwise make private.
      ASSERT_EQ(::chmod(path().c_str(), 0644), 0);
      ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
      auto digest = [&](const QString &file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                           : QByteArray();
      };
      const QByteArray before = digest(db.databasePath());
      const QByteArray journalBefore = digest(journalPath);
      const QStringList filesBefore = QDir(folder).entryList(QDir::Files | QDir::Hidden);
      try {
        db.database();
        ADD_FAILURE() << "a newer vault was opened";
      } catch (const VaultError &e) {
        EXPECT_EQ(e.what(), VaultDatabase::unreadableVersionMessage(3));
      }
      EXPECT_FALSE(db.isOpen());
      EXPECT_EQ(digest(db.databasePath()), before);
      EXPECT_EQ(modeOf(path()), 0644);
      EXPECT_EQ(modeOf(QFile::encodeName(folder).toStdString()), 0755);
      EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), filesBefore);
      EXPECT_FALSE(QFile::exists(db.databasePath() + ".lock"));
      EXPECT_EQ(QFile::exists(journalPath), journal);
      if (journal) {
        EXPECT_EQ(digest(journalPath), journalBefore);
        EXPECT_EQ(modeOf(QFile::encodeName(journalPath).toStdString()), 0644);
        continue; // a reader now would roll the journal back
      }
      SQLite::Database raw(path(), SQLite::OPEN_READONLY);
      EXPECT_EQ(raw.execAndGet("PRAGMA user_version").getInt(), 3);
      EXPECT_EQ(raw.execAndGet("SELECT title FROM notes").getString(), "kept");
    }
  db.setDirectory(dir_->path());
}

// While a key is stored, a missing or empty vault file is lost data: it is
// refused with its message and left as it is (nothing created, no lock);
// a vault being made creates its file.
TEST_F(SchemaTest, AMissingOrEmptyFileWithAStoredKeyIsRefusedAndLeftAlone) {
  createMasterKey("pw");
  db.closeDatabase();
  for (const bool empty : {false, true}) {
    SCOPED_TRACE(empty ? "empty" : "missing");
    db.setDirectory(dir_->path()); // lets the lock go
    for (const char *suffix : {"", "-journal", ".lock"})
      QFile::remove(db.databasePath() + suffix);
    if (empty) {
      QFile f(db.databasePath());
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QStringList filesBefore = QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden);
    try {
      db.database();
      ADD_FAILURE() << "a new vault took the lost one's place";
    } catch (const VaultError &e) {
      EXPECT_EQ(QString::fromUtf8(e.what()), OwnTexts::of().bovedaVaciaOAusente().arg(db.databasePath()));
    }
    EXPECT_FALSE(db.isOpen());
    EXPECT_EQ(QFile::exists(db.databasePath()), empty);
    EXPECT_EQ(QFileInfo(db.databasePath()).size(), 0);
    EXPECT_EQ(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden), filesBefore);
  }
  db.createDatabase();
  EXPECT_EQ(tables(db.database()), kTables);
  keys().entries.clear();
  dynamic_cast<CachedSecureStore &>(defaultSecureStore()).dropCache();
  db.deleteDatabaseFile();
  EXPECT_EQ(tables(db.database()), kTables) << "no key stored: a first start";
}

// What a kill -9 leaves: a hot journal (the transaction had written pages)
// is rolled back, and one killed before its header was written is passed
// over by SQLite; the next opening leaves neither behind.
TEST_F(SchemaTest, AJournalLeftByAKillIsGoneAfterTheNextOpening) {
  db.database().exec("INSERT INTO tags VALUES ('t1', 'kept')");
  db.closeDatabase();
  const QString vault = db.databasePath();
  const QString journal = vault + "-journal";
  QTemporaryDir copies;
  ASSERT_TRUE(copies.isValid());
  const QString hotVault = copies.filePath("hot.db");
  {
    // A transaction that spills its pages to the file: the copies taken
    // meanwhile are the files a kill at that moment leaves.
    SQLite::Database writer(vault.toStdString(), SQLite::OPEN_READWRITE);
    writer.exec("PRAGMA cache_size = 1");
    SQLite::Transaction tx(writer);
    writer.exec("UPDATE tags SET name = 'changed'");
    writer.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                "INSERT INTO tags SELECT 'x' || i, hex(randomblob(64)) FROM n");
    ASSERT_TRUE(QFile::exists(journal));
    ASSERT_TRUE(QFile::copy(vault, hotVault));
    ASSERT_TRUE(QFile::copy(journal, hotVault + "-journal"));
  }
  ASSERT_FALSE(QFile::exists(journal)) << "the rollback removed it";

  struct Case {
    const char *name;
    std::function<void()> leave;
  };
  const Case cases[] = {
      {"hot journal",
       [&] {
         QFile::remove(vault);
         ASSERT_TRUE(QFile::copy(hotVault, vault));
         ASSERT_TRUE(QFile::copy(hotVault + "-journal", journal));
       }},
      {"journal without its header",
       [&] {
         QFile f(journal);
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         f.write(QByteArray(512, '\0'));
       }},
      {"empty journal",
       [&] {
         QFile f(journal);
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    db.closeDatabase();
    c.leave();
    ASSERT_TRUE(QFile::exists(journal));
    EXPECT_EQ(db.database().execAndGet("SELECT group_concat(name) FROM tags").getString(), "kept");
    EXPECT_FALSE(QFile::exists(journal));
  }
}

TEST_F(SchemaTest, FailedCreationRollsBackAndTriesAgainNextTime) {
  {
    SQLite::Database raw(path(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    raw.exec("CREATE TABLE tags (x TEXT)"); // version 0 but a table already there
  }
  EXPECT_THROW(db.database(), SQLite::Exception);
  EXPECT_FALSE(db.isOpen());
  SQLite::Database raw(path(), SQLite::OPEN_READONLY);
  EXPECT_EQ(tables(raw), std::vector<std::string>{"tags"}) << "nothing half-created stays";
  EXPECT_EQ(raw.execAndGet("PRAGMA user_version").getInt(), 0);
}

TEST_F(SchemaTest, FileThatIsNoDatabaseIsReportedAndLeftAlone) {
  const QByteArray junk = "this is not a database, but somebody's file\n";
  {
    QFile f(db.databasePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(junk.repeated(200));
  }
  EXPECT_THROW(db.database(), SQLite::Exception);
  QFile f(db.databasePath());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), junk.repeated(200));
}

TEST_F(SchemaTest, DeleteRemovesFileAndCompanionsThenStartsFresh) {
  db.database().exec("INSERT INTO tags VALUES ('t1', 'work')");
  for (const char *suffix : {"-wal", "-shm", "-journal"}) {
    QFile f(db.databasePath() + suffix);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  db.deleteDatabaseFile();
  EXPECT_FALSE(db.isOpen());
  for (const char *suffix : {"", "-wal", "-shm", "-journal"})
    EXPECT_FALSE(QFile::exists(db.databasePath() + suffix)) << suffix;
  EXPECT_NO_THROW(db.deleteDatabaseFile()) << "nothing there is no error";
  EXPECT_EQ(tables(db.database()), kTables);
  EXPECT_EQ(db.database().execAndGet("SELECT COUNT(*) FROM tags").getInt(), 0);
}

TEST_F(SchemaTest, CloseTwiceIsHarmless) {
  db.database();
  db.closeDatabase();
  EXPECT_NO_THROW(db.closeDatabase());
  EXPECT_FALSE(db.isOpen());
}
