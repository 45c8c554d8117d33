/*
 * Tests the texts shown to the user for failures. The first test causes real SQLite failures on
 * temporary files: a taken unique name, a locked file, a full database, a file that is no
 * database, and a bad query. It expects the app's own texts, never the engine's. The second test
 * runs each of the app's own failures in Spanish and then English. Each case is a function called
 * after the language switch, so its text is built in the current language.
 */
#include "core/database/vault_database.h"
#include "core/i18n/l10n.h"
#include "core/i18n/own_texts.h"
#include "core/platform/key_store_missing_error.h"
#include "core/platform/secure_store.h"
#include "core/session/preferences.h"
#include "support/test_relay.h"
#include "ui/user_error.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <SQLiteCpp/SQLiteCpp.h>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

// The text a failure of `action` shows the user.
QString shownFor(const std::function<void()> &action) {
  // Only a std::exception is mapped through `userErrorText`. An action that does not throw yields
  // "no failure", so that case fails to match instead of passing.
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
    // 4096 bytes of 'x' make a file SQLite cannot read as a database.
    f.write(QByteArray(4096, 'x'));
  }
  SQLite::Database db(vault, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  db.exec("CREATE TABLE tags (id INTEGER PRIMARY KEY, name TEXT UNIQUE)");
  // 'work' now exists once, so inserting it again breaks the UNIQUE constraint.
  db.exec("INSERT INTO tags (name) VALUES ('work')");

  const struct {
    const char *what;
    std::function<void()> action;
    QString shown;
  } cases[] = {
      {"a taken unique name", [&] { db.exec("INSERT INTO tags (name) VALUES ('work')"); },
       OwnTexts::of().valorYaExiste()},
      {"another connection holding the file",
       [&] {
         SQLite::Database holder(vault, SQLite::OPEN_READWRITE);
         // A second connection holds an exclusive transaction for the whole lambda, so the insert
         // through `db` finds the file locked. The transaction is never committed and rolls back
         // when the lambda ends.
         SQLite::Transaction hold(holder, SQLite::TransactionBehavior::EXCLUSIVE);
         db.exec("INSERT INTO tags (name) VALUES ('home')");
       },
       OwnTexts::of().bovedaOcupada()},
      {"no room left",
       [&] {
         SQLite::Database small(vault, SQLite::OPEN_READWRITE);
         // A page limit below the current size holds the file at the size it already has, so a 200
         // 000-character text cannot fit.
         small.exec("PRAGMA max_page_count = 1");
         small.exec("INSERT INTO tags (name) VALUES (hex(zeroblob(100000)))");
       },
       OwnTexts::of().discoLleno()},
      {"a file that is no database",
       [&] {
         SQLite::Database other(notAVault, SQLite::OPEN_READONLY);
         // Reading the schema forces SQLite to read the file's header, which fails on the 'x'
         // bytes.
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
    // No case may show the table's name.
    EXPECT_FALSE(shown.contains(QStringLiteral("tags"))) << c.what;
  }
}

namespace {

// Scripts the relay and downloads "code" with `maxAnswerBytes` set to `cap`, waiting up to 20 s
// for the callback. If no answer comes, it returns a fallback answer, so the case fails on its
// text instead of throwing on an empty optional.
RelayAnswer downloadFrom(TestRelay &relay, const TestRelay::Script &script, qint64 cap) {
  relay.script(script);
  RelayConfig config = relay.config();
  config.maxAnswerBytes = cap;
  std::optional<RelayAnswer> got;
  RelayClient(config).download(QStringLiteral("code"), nullptr, [&](const RelayAnswer &a) { got = a; });
  // EXPECT rather than ASSERT, because this function must return a value.
  EXPECT_TRUE(QTest::qWaitFor([&] { return got.has_value(); }, 20000));
  return got.value_or(RelayAnswer{QStringLiteral("no answer"), 0, {}});
}

} // namespace

// Our own failure texts come in the window's language, each with its reason:
// a vault of a newer schema at start-up, an answer of the relay over the cap,
// one that does not unpack, an upload's answer that is no JSON or whose link
// is no text, a locked key store, and preferences that cannot be written.
TEST(UserError, OwnFailureTextsFollowTheLanguageAndNameTheirReason) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  {
    SQLite::Database newer(dir.filePath("app_database.db").toStdString(),
                           SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    // A user_version of 9 is newer than the schema 1 this build reads, according to the expected
    // text.
    newer.exec("PRAGMA user_version = 9");
  }
  const QString vaultPath = QDir(dir.path()).filePath("app_database.db");
  // The file path of the app's native user-scope settings, used by the last case.
  const QString settingsFile =
      QSettings(QSettings::NativeFormat, QSettings::UserScope, "quorv", "quorv").fileName();
  TestRelay relay;
  ASSERT_TRUE(relay.listening());

  struct Case {
    const char *what;
    std::function<QString()> shown;
    QString spanish, english;
  };
  const Case cases[] = {
      {"a vault of a newer schema at start-up",
       [&] {
         // The shared vault instance is pointed at the temporary directory, where opening the
         // database throws on the newer schema.
         VaultDatabase::instance().setDirectory(dir.path());
         try {
           VaultDatabase::instance().database();
         } catch (const std::exception &e) {
           // The directory is reset inside the catch, before the text is built, so later code does
           // not open the temporary vault.
           VaultDatabase::instance().setDirectory(QString());
           return vaultOpenFailureText(vaultPath, e);
         }
         return QStringLiteral("opened");
       },
       QString::fromUtf8(
           "No se puede abrir la base de datos de la bóveda:\n%1\n\nLa base de datos de la bóveda "
           "tiene la versión de esquema 9, más nueva que la que lee esta versión de quorv (1). El "
           "archivo se ha dejado como estaba.")
           .arg(vaultPath),
       QStringLiteral(
           "The vault database cannot be opened:\n%1\n\nThe vault database has schema version 9, newer "
           "than this version of quorv reads (1). The file was left as it is.")
           .arg(vaultPath)},
      {"an answer over the cap",
       [&] {
         const RelayAnswer a = downloadFrom(
             relay, {.fault = TestRelay::Fault::Oversize, .oversizeBytes = 2 << 20}, qint64{1} << 20);
         return S::of().syncNetworkError(a.failure.value_or(QString()));
       },
       QString::fromUtf8("Error de red: la respuesta del relé ocupa más de 1 MiB"),
       QStringLiteral("Network error: the relay's answer is larger than 1 MiB")},
      {"an answer that does not unpack",
       [&] {
         // 32 << 20 zero bytes, gzip-compressed and sent with the gzip content encoding. The cap
         // is 64 MiB, yet the expected failure is the decompression one.
         const RelayAnswer a = downloadFrom(
             relay,
             {.status = 200, .body = TestRelay::gzip(QByteArray(32 << 20, '\0')), .contentEncoding = "gzip"},
             qint64{64} << 20);
         return S::of().syncNetworkError(a.failure.value_or(QString()));
       },
       QString::fromUtf8(
           "Error de red: la respuesta comprimida del relé no se pudo descomprimir: está dañada o "
           "se expande mucho más de lo que ocupa"),
       QStringLiteral(
           "Network error: the relay's compressed answer could not be decompressed: it is damaged or "
           "expands to far more than it holds")},
      // What the key store's read throws where no Secret Service answers.
      {"no key store in the session", [] { return shownFor([] { throw KeyStoreMissingError(); }); },
       QString::fromUtf8("no hay ningún almacén de claves: no se ejecuta ningún Secret Service (como GNOME "
                         "Keyring) en esta sesión. Inícialo (el README indica cómo) y pulsa Reintentar."),
       QStringLiteral(
           "there is no key store: no Secret Service (such as GNOME Keyring) runs in this session. "
           "Start one (the README says how) and press Retry.")},
      {"an upload's answer that is no JSON",
       [] {
         // "<html>" is invalid from its first character, which the message gives as position 1.
         return S::of().syncNetworkError(RelayClient::readUploadLink("<html>").failure.value_or("none"));
       },
       QString::fromUtf8(
           "Error de red: la respuesta del relé no es JSON: un valor no válido (en la posición 1)"),
       QStringLiteral("Network error: the relay's answer is not JSON: an invalid value (at position 1)")},
      {"an upload's link that is no text",
       [] {
         // Valid JSON, but "download_url" holds the number 42 instead of a string.
         return S::of().syncNetworkError(
             RelayClient::readUploadLink("{\"download_url\":42}").failure.value_or("none"));
       },
       QString::fromUtf8("Error de red: el \"download_url\" de la respuesta del relé no es un texto"),
       QStringLiteral("Network error: the relay's \"download_url\" is not a text")},
      {"a locked key store",
       [] {
         return shownFor([] { throw SecureStoreError(kKeyStoreLocked, SecureStoreError::Reason::Locked); });
       },
       QString::fromUtf8("El almacén de claves está bloqueado. Desbloquéalo (el llavero de tu escritorio) y "
                         "vuelve a intentarlo."),
       QStringLiteral("The key store is locked. Unlock it (your desktop's keyring) and try again.")},
      // Last: a folder where the file should be leaves the preferences unwritable.
      {"preferences that cannot be written",
       [&] {
         // The settings file is replaced by a directory of the same path, so writing the
         // preferences fails; the directory is removed afterwards.
         QFile::remove(settingsFile);
         QDir().mkpath(settingsFile);
         const QString shown = shownFor([] { Preferences::setBool("auto_start", true); });
         QDir().rmdir(settingsFile);
         return shown;
       },
       QString::fromUtf8("No se pudieron guardar las preferencias: no se puede escribir el archivo %1.")
           .arg(settingsFile),
       QStringLiteral("The preferences could not be saved: the file %1 cannot be written.")
           .arg(settingsFile)},
  };
  for (const char *language : {"es", "en"}) {
    SCOPED_TRACE(language);
    // The language start-up finds stored, and the one the window shows.
    Preferences::setString("locale", QString::fromLatin1(language));
    S::load(AppLocale{QString::fromLatin1(language), {}, std::nullopt});
    for (const Case &c : cases) {
      SCOPED_TRACE(c.what);
      // Each case is called afresh for each language and compared with that language's expected
      // text.
      EXPECT_EQ(c.shown(), QString(language) == "es" ? c.spanish : c.english);
    }
  }
  // Clears the preferences this test wrote (locale and auto_start) and loads Spanish again.
  Preferences::clear();
  S::load(AppLocale{QStringLiteral("es"), {}, std::nullopt});
}
