#include "core/i18n/own_texts.h"
#include "ui/user_error.h"

#include <QFile>
#include <QTemporaryDir>
#include <SQLiteCpp/SQLiteCpp.h>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace {

// The text a failure of `action` shows the user.
QString shownFor(const std::function<void()> &action) {
  try {
    action();
  } catch (const std::exception &e) {
    return userErrorText(e);
  }
  return QStringLiteral("no failure");
}

} // namespace

// Failures of the real engine on real files: the user reads our words, never
// the engine's (no table, column or constraint names).
TEST(UserError, EngineFailuresAreShownInOurOwnWords) {
  QTemporaryDir dir;
  const std::string vault = dir.filePath("v.db").toStdString();
  const std::string notAVault = dir.filePath("notes.db").toStdString();
  {
    QFile f(QString::fromStdString(notAVault));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
  }
  SQLite::Database db(vault, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  db.exec("CREATE TABLE tags (id INTEGER PRIMARY KEY, name TEXT UNIQUE)");
  db.exec("INSERT INTO tags (name) VALUES ('work')");

  const struct {
    const char *what;
    std::function<void()> action;
    QString shown;
  } cases[] = {
      {"a taken unique name", [&] { db.exec("INSERT INTO tags (name) VALUES ('work')"); },
       OwnTexts::of().valorYaExiste()},
      {"a file that is no database",
       [&] {
         SQLite::Database other(notAVault, SQLite::OPEN_READONLY);
         other.exec("SELECT count(*) FROM sqlite_master");
       },
       OwnTexts::of().bovedaDanada()},
      {"any other engine failure", [&] { db.exec("SELECT nothing FROM nowhere"); },
       OwnTexts::of().bovedaNoEscrita()},
      {"the system's own message", [] { throw std::runtime_error("Master password not found."); },
       QStringLiteral("Master password not found.")},
  };
  for (const auto &c : cases) {
    const QString shown = shownFor(c.action);
    EXPECT_EQ(shown, c.shown) << c.what;
    EXPECT_FALSE(shown.contains(QStringLiteral("tags"))) << c.what;
  }
}
