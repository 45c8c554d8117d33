/*
 * Tests S::load and the intl functions around it. They cover which catalogue a locale reaches,
 * what the current locale name and default QLocale become, which catalogues get installed, how
 * argument members insert their text, and when LanguageNotifier signals. Spanish is the expected
 * text whenever nothing is loaded or the language is unsupported. The fixture resets intl and the
 * default QLocale around each test, because every load changes process-wide state.
 */
#include "core/i18n/l10n.h"
#include "core/i18n/message_lookup.h"
#include "core/i18n/messages_all.h"
#include "core/i18n/own_texts.h"

#include <QDate>
#include <QLocale>
#include <QSignalSpy>
#include <QTime>
#include <gtest/gtest.h>
#include <optional>
#include <utility>

namespace {

// Every test starts as the program does: nothing loaded, no current language.
class L10nTest : public ::testing::Test {
protected:
  void SetUp() override { intl::resetForTests(); }
  void TearDown() override {
    intl::resetForTests();
    QLocale::setDefault(savedLocale_);
  }

private:
  // Default-constructed when the fixture is built, so it holds the default locale as it was before
  // the test changed it.
  QLocale savedLocale_;
};

// A nullopt country and an empty country are different inputs. The steps below show "en" with ""
// dropping the script, while nullopt keeps it.
AppLocale locale(const char *language, std::optional<QString> country = std::nullopt,
                 const char *script = "") {
  return AppLocale{QString::fromLatin1(language), QString::fromLatin1(script), std::move(country)};
}

QString utf8(const char *text) {
  return QString::fromUtf8(text);
}

TEST_F(L10nTest, LoadingFollowsTheMatchingOrderAndFallsBackToSpanish) {
  struct Step {
    const char *what;
    std::optional<AppLocale> load; // nullopt: read without loading
    QString current;
    QString syncTitle;
    QString noHayFavoritos; // noHayElementos of the current tabFavoritos text
    // Cumulative across steps: a catalogue stays installed once loaded.
    QStringList installed;
    QString dateLocale;
  };
  // Before any load, the date locale is whatever the default was when the test began.
  const QString defaultDateLocale = QLocale().name();
  // The steps run in order and share state. For example, after "en" and "es", loading "en" again
  // leaves installed at {en, es}. Loading "fr" sets current to "fr" and dates to fr_FR but shows
  // Spanish text.
  const Step steps[] = {
      {"before any load", std::nullopt, "", "Sincronizar", "No hay Favoritos.", {}, defaultDateLocale},
      {"english", locale("en"), "en", "Sync", "No Favorites.", {"en"}, "en_US"},
      {"spanish again", locale("es"), "es", "Sincronizar", "No hay Favoritos.", {"en", "es"}, "es_ES"},
      {"english twice adds nothing", locale("en"), "en", "Sync", "No Favorites.", {"en", "es"}, "en_US"},
      {"spanish of Mexico",
       locale("es", "MX"),
       "es_MX",
       "Sincronizar",
       "No hay Favoritos.",
       {"en", "es"},
       "es_MX"},
      {"english of the UK", locale("en", "GB"), "en_GB", "Sync", "No Favorites.", {"en", "es"}, "en_GB"},
      {"empty country drops script and country",
       locale("en", "", "Latn"),
       "en",
       "Sync",
       "No Favorites.",
       {"en", "es"},
       "en_US"},
      {"script without country",
       locale("es", std::nullopt, "Latn"),
       "es_Latn",
       "Sincronizar",
       "No hay Favoritos.",
       {"en", "es"},
       "es_ES"},
      {"unsupported language", locale("fr"), "fr", "Sincronizar", "No hay Favoritos.", {"en", "es"}, "fr_FR"},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.what);
    // Steps with no load only read, which shows the state before anything is loaded.
    if (step.load)
      S::load(*step.load);
    const S &s = S::of();
    EXPECT_EQ(intl::defaultLocale(), step.current);
    EXPECT_EQ(s.syncTitle(), step.syncTitle);
    EXPECT_EQ(s.noHayElementos(s.tabFavoritos()), step.noHayFavoritos);
    EXPECT_EQ(intl::installedLocales(), step.installed);
    EXPECT_EQ(QLocale().name(), step.dateLocale);
  }
}

// Matching ignores case and accepts '-' as well as '_'. So "EN_us" reaches English and "es-mx"
// reaches Spanish, while "e", "" and "fr" reach nothing.
TEST_F(L10nTest, OnlyTheTwoCataloguesCanBeInitialized) {
  const struct {
    const char *name;
    bool served;
    const char *catalogue;
  } cases[] = {
      {"en", true, "en"},    {"es", true, "es"},     {"es_MX", true, "es"}, {"es-mx", true, "es"},
      {"EN_us", true, "en"}, {"fr", false, nullptr}, {"", false, nullptr},  {"e", false, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const intl::MessageLookup *found = intl::findGeneratedMessagesFor(c.name);
    EXPECT_EQ(found ? found->localeName() : QString(), QString::fromLatin1(c.catalogue));
    EXPECT_EQ(intl::initializeMessages(c.name), c.served);
  }
  // Each served name installs its catalogue under the matched name only.
  EXPECT_EQ(intl::installedLocales(), QStringList({"en", "es"}));
}

// Canonical form lowercases the language and uppercases a two-letter region, turning "es-MX" into
// "es_MX". A four-letter part such as "Hans" and a long name such as "english" are left as they
// are.
TEST_F(L10nTest, CanonicalNames) {
  const std::pair<const char *, const char *> cases[] = {
      {"es", "es"},       {"en", "en"},           {"fil", "fil"},         {"es_mx", "es_MX"},
      {"es-MX", "es_MX"}, {"zh_Hans", "zh_Hans"}, {"english", "english"},
  };
  for (const auto &[name, canonical] : cases)
    EXPECT_EQ(intl::canonicalizedLocale(name), canonical) << name;
  EXPECT_EQ(intl::languagePart("ES_mx"), "es");
  EXPECT_EQ(intl::languagePart("en-GB"), "en");
}

// Each member is checked in both languages and after an unsupported load. This proves the argument
// is inserted without being reinterpreted.
TEST_F(L10nTest, ArgumentMembersInsertTheirArgumentUnchanged) {
  using Member = QString (S::*)(const QString &) const;
  // Placeholders, percent signs and quotes in an argument are plain text.
  const QString arg = utf8("50% %1 \"x\" ñ");
  const struct {
    const char *name;
    Member member;
    QString spanish;
    QString english;
  } cases[] = {
      {"errorInicializar", &S::errorInicializar, utf8("Error al inicializar la aplicación: ") + arg,
       "Error initializing the application: " + arg},
      {"noHayElementos", &S::noHayElementos, "No hay " + arg + ".", "No " + arg + "."},
      {"syncNetworkError", &S::syncNetworkError, "Error de red: " + arg, "Network error: " + arg},
      {"syncUploadError", &S::syncUploadError, "Error al subir archivo: " + arg,
       "Error uploading file: " + arg},
      {"syncDownloadError", &S::syncDownloadError, "Error al descargar archivo: " + arg,
       "Error downloading file: " + arg},
      {"syncImportError", &S::syncImportError, "Error al importar: " + arg, "Import error: " + arg},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const S &s = S::of();
    EXPECT_EQ((s.*c.member)(arg), c.spanish) << "before any load";
    S::load(locale("en"));
    EXPECT_EQ((s.*c.member)(arg), c.english);
    S::load(locale("es"));
    EXPECT_EQ((s.*c.member)(arg), c.spanish);
    S::load(locale("fr"));
    EXPECT_EQ((s.*c.member)(arg), c.spanish) << "unsupported language";
    // Reset before the next case, so its "before any load" check again starts with nothing loaded.
    intl::resetForTests();
  }
  // A plain number and an empty argument: the empty one leaves the text around it, giving "No .".
  S::load(locale("en"));
  EXPECT_EQ(S::of().syncUploadError("500"), "Error uploading file: 500");
  EXPECT_EQ(S::of().noHayElementos(""), "No .");
}

// The same Spanish word can map to different English per key. For example, "Usuario" is "Username"
// for usuario and "User" for fieldUser, so texts are looked up by key, not by word.
TEST_F(L10nTest, TextsComeThroughCharacterForCharacter) {
  using Member = QString (S::*)() const;
  const struct {
    const char *name;
    Member member;
    const char *spanish;
    const char *english;
  } cases[] = {
      {"usuario", &S::usuario, "Usuario", "Username"},
      {"fieldUser", &S::fieldUser, "Usuario", "User"},
      {"eliminar", &S::eliminar, "Eliminar", "Delete"},
      {"conflictRemove", &S::conflictRemove, "Eliminar", "Remove"},
      {"contrasenaClave", &S::contrasenaClave, "Contraseña/Clave", "Password/Key"},
      {"fieldPasswordKey", &S::fieldPasswordKey, "Contraseña/Llave", "Password/Key"},
      {"labelYes", &S::labelYes, "Sí", "Yes"},
      {"eliminarEtiqueta", &S::eliminarEtiqueta, "¿Eliminar etiqueta?", "Delete tag?"},
      {"buscar", &S::buscar, "Buscar...", "Search..."},
      {"desactivarSolicitarContrasenaInfo", &S::desactivarSolicitarContrasenaInfo,
       "Desactivar \"Solicitar contraseña\"", "Disable \"Request password\""},
      {"appTitle", &S::appTitle, "quorv", "quorv"},
      {"cincoMinutos", &S::cincoMinutos, "5 min", "5 min"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    S::load(locale("es"));
    EXPECT_EQ((S::of().*c.member)(), utf8(c.spanish));
    S::load(locale("en"));
    EXPECT_EQ((S::of().*c.member)(), utf8(c.english));
  }
}

// Every own text has its Spanish and its English, and each language shows its
// own: the English twin is never left empty nor written with Spanish letters.
TEST_F(L10nTest, EveryOwnTextComesInBothLanguages) {
  using Member = QString (OwnTexts::*)() const;
  // The table is built from own_messages.def, so every own text is checked with no list kept here.
  const struct {
    const char *key;
    Member member;
    const char *spanish;
    const char *english;
  } texts[] = {
#define QUORV_MESSAGE(key, es, en) {#key, &OwnTexts::key, es, en},
#include "core/i18n/own_messages.def"
#undef QUORV_MESSAGE
  };
  // Letters and marks used only in Spanish; none may appear in an English text.
  const QString spanishOnly = utf8("áéíóúñÁÉÍÓÚÑ¿¡");
  for (const auto &t : texts) {
    SCOPED_TRACE(t.key);
    EXPECT_FALSE(utf8(t.spanish).isEmpty());
    EXPECT_FALSE(utf8(t.english).isEmpty());
    for (QChar c : utf8(t.english))
      EXPECT_FALSE(spanishOnly.contains(c)) << utf8(t.english).toStdString();
    S::load(locale("es"));
    EXPECT_EQ((OwnTexts::of().*t.member)(), utf8(t.spanish));
    // A country on English still selects the English texts.
    S::load(locale("en", "GB"));
    EXPECT_EQ((OwnTexts::of().*t.member)(), utf8(t.english));
    S::load(locale("fr"));
    EXPECT_EQ((OwnTexts::of().*t.member)(), utf8(t.spanish)) << "Spanish is the fallback";
  }
}

// A signal is expected only when the canonical current locale changes. A second "en" and "en" with
// an empty country both stay "en" and stay silent. "fr" does signal even though its texts fall
// back to Spanish.
TEST_F(L10nTest, LanguageChangeIsSignalledOncePerChange) {
  QSignalSpy spy(&LanguageNotifier::instance(), &LanguageNotifier::languageChanged);
  const struct {
    AppLocale load;
    const char *signalled; // nullptr: no signal
  } steps[] = {
      {locale("en"), "en"},          {locale("en"), nullptr}, {locale("en", ""), nullptr},
      {locale("es", "MX"), "es_MX"}, {locale("es"), "es"},    {locale("fr"), "fr"},
  };
  for (const auto &step : steps) {
    SCOPED_TRACE(step.load.toString().toStdString());
    spy.clear();
    S::load(step.load);
    if (!step.signalled) {
      EXPECT_EQ(spy.count(), 0);
      continue;
    }
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), step.signalled);
  }
}

// 14:07 is formatted as "02:07 PM" under English. Under Spanish the month name becomes "marzo" and
// the AP form differs.
TEST_F(L10nTest, DatesFollowTheLoadedLanguage) {
  const QDate date(2024, 3, 5);
  const QTime time(14, 7);
  S::load(locale("en"));
  EXPECT_EQ(QLocale().toString(date, "dd MMM yyyy"), "05 Mar 2024");
  EXPECT_EQ(QLocale().toString(time, "hh:mm AP"), "02:07 PM");
  S::load(locale("es"));
  EXPECT_EQ(QLocale().toString(date, "MMMM"), "marzo");
  EXPECT_NE(QLocale().toString(time, "hh:mm AP"), "02:07 PM");
}

// Support is decided by language alone: any country or script of es or en is accepted, while fr,
// fr_CA and an empty language are not.
TEST_F(L10nTest, DelegateSupportsSpanishThenEnglishByLanguageOnly) {
  EXPECT_EQ(AppLocalizationDelegate::supportedLocales(), QList<AppLocale>({locale("es"), locale("en")}));
  const std::pair<AppLocale, bool> cases[] = {
      {locale("es"), true},
      {locale("en"), true},
      {locale("es", "MX"), true},
      {locale("en", "GB"), true},
      {locale("es", std::nullopt, "Latn"), true},
      {locale("fr"), false},
      {locale("fr", "CA"), false},
      {locale(""), false},
  };
  for (const auto &[l, supported] : cases)
    EXPECT_EQ(S::delegate.isSupported(l), supported) << l.toString().toStdString();
  // A fresh delegate never asks for a reload.
  EXPECT_FALSE(S::delegate.shouldReload(AppLocalizationDelegate()));
  S::delegate.load(locale("en"));
  EXPECT_EQ(S::of().syncTitle(), "Sync");
}

} // namespace
