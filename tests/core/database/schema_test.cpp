#include "core/crypto/errors.h"
#include "core/database/vault_database.h"
#include "support/test_env.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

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

// A vault from a newer version is refused with its message, never
// relabelled: the file stays byte for byte as it was.
TEST_F(SchemaTest, NewerVersionIsRefusedAndTheFileLeftAlone) {
  {
    SQLite::Database raw(path(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    raw.exec("CREATE TABLE notes (id TEXT PRIMARY KEY, title TEXT)");
    raw.exec("INSERT INTO notes VALUES ('n1', 'kept')");
    raw.exec("PRAGMA user_version = 3");
  }
  // Modes the opening would otherwise make private.
  const QString folder = QFileInfo(db.databasePath()).absolutePath();
  ASSERT_EQ(::chmod(path().c_str(), 0644), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
  auto digest = [&] {
    QFile f(QString::fromStdString(path()));
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                       : QByteArray();
  };
  const QByteArray before = digest();
  try {
    db.database();
    ADD_FAILURE() << "a newer vault was opened";
  } catch (const VaultError &e) {
    EXPECT_EQ(e.what(), VaultDatabase::unreadableVersionMessage(3));
  }
  EXPECT_FALSE(db.isOpen());
  EXPECT_EQ(digest(), before);
  EXPECT_EQ(modeOf(QFile::encodeName(db.databasePath()).toStdString()), 0644);
  EXPECT_EQ(modeOf(QFile::encodeName(folder).toStdString()), 0755);
  SQLite::Database raw(path(), SQLite::OPEN_READONLY);
  EXPECT_EQ(raw.execAndGet("PRAGMA user_version").getInt(), 3);
  EXPECT_EQ(raw.execAndGet("SELECT title FROM notes").getString(), "kept");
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
