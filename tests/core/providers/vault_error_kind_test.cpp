/*
 * Maps real SQLite failures to VaultErrorKind values by running statements that fail on temporary
 * files. kindOf runs one action, passes whatever std::exception it throws to vaultErrorKind, and
 * records a test failure when nothing is thrown. Each case names the expected kind, and an
 * exception raised outside the engine must map to no kind at all.
 */
#include "core/providers/vault_error_kind.h"

#include <QFile>
#include <QTemporaryDir>
#include <SQLiteCpp/SQLiteCpp.h>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>

namespace {

std::optional<VaultErrorKind> kindOf(const std::function<void()> &action) {
  try {
    action();
  } catch (const std::exception &e) {
    return vaultErrorKind(e);
  }
  // Returning nullopt alone could not be told from the last case's expected result, so the missing
  // throw is also recorded as a failure.
  ADD_FAILURE() << "no failure";
  return std::nullopt;
}

} // namespace

// Failures of the real engine on real files, each by what it means to the
// user; anything else is no engine failure.
TEST(VaultErrorKindTest, EngineFailuresAreToldApart) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string vault = dir.filePath("v.db").toStdString();
  const std::string notAVault = dir.filePath("notes.db").toStdString();
  {
    QFile f(QString::fromStdString(notAVault));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x' make a file that can be opened but not read as a database.
    f.write(QByteArray(4096, 'x'));
  }
  SQLite::Database db(vault, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  // The primary key and the UNIQUE name give two ways to break uniqueness. NOT NULL gives a
  // different constraint, which must map to Other.
  db.exec("CREATE TABLE tags (id TEXT PRIMARY KEY, name TEXT NOT NULL UNIQUE)");
  db.exec("INSERT INTO tags VALUES ('1', 'work')");

  const struct {
    const char *what;
    std::function<void()> action;
    std::optional<VaultErrorKind> kind;
  } cases[] = {
      {"a taken unique name", [&] { db.exec("INSERT INTO tags VALUES ('2', 'work')"); },
       VaultErrorKind::UniqueViolation},
      {"a taken primary key", [&] { db.exec("INSERT INTO tags VALUES ('1', 'home')"); },
       VaultErrorKind::UniqueViolation},
      {"another constraint", [&] { db.exec("INSERT INTO tags VALUES ('3', NULL)"); }, VaultErrorKind::Other},
      {"another connection holding the file",
       [&] {
         SQLite::Database holder(vault, SQLite::OPEN_READWRITE);
         // A second connection holds an exclusive transaction while db tries to write, and the
         // holder is rolled back when the lambda ends.
         SQLite::Transaction hold(holder, SQLite::TransactionBehavior::EXCLUSIVE);
         db.exec("INSERT INTO tags VALUES ('4', 'home')");
       },
       VaultErrorKind::Busy},
      {"no room left",
       [&] {
         // A limit of one page leaves no room for the 200000-character hex text of a 100000-byte
         // zero blob. The limit stays set on db for the cases after it.
         db.exec("PRAGMA max_page_count = 1");
         db.exec("INSERT INTO tags VALUES ('5', hex(zeroblob(100000)))");
       },
       VaultErrorKind::Full},
      {"a file that is no database",
       [&] {
         SQLite::Database other(notAVault, SQLite::OPEN_READONLY);
         other.exec("SELECT count(*) FROM sqlite_master");
       },
       VaultErrorKind::Corrupt},
      {"a statement the engine cannot run", [&] { db.exec("SELECT nothing FROM nowhere"); },
       VaultErrorKind::Other},
      {"the system's own failure", [] { throw std::runtime_error("Master password not found."); },
       std::nullopt},
  };
  // The loop visits the cases in order, so the page limit set in "no room left" applies to each
  // later case run on db.
  for (const auto &c : cases)
    EXPECT_EQ(kindOf(c.action), c.kind) << c.what;
}
