/*
 * Checks the conversions behind stored settings. Theme text becomes a mode, an ARGB accent goes to
 * and from the stored integer, and the interface language is chosen from a stored choice and the
 * system's list.
 */
#include "core/session/app_settings.h"
#include "core/session/preferences.h"

#include <gtest/gtest.h>

using namespace AppSettings;

TEST(AppSettings, ThemeModeFromStoredText) {
  // Only the exact lower-case stored words give dark or light. Any other text, including empty, a
  // capitalised word or the English word, falls back to the system theme.
  const std::pair<QString, ThemeMode> cases[] = {
      {"oscuro", ThemeMode::Dark}, {"claro", ThemeMode::Light},   {"auto", ThemeMode::System},
      {"", ThemeMode::System},     {"Oscuro", ThemeMode::System}, {"dark", ThemeMode::System},
  };
  for (const auto &[text, mode] : cases)
    EXPECT_EQ(themeModeFromText(text), mode) << text.toStdString();
}

TEST(AppSettings, AccentSurvivesTheStoreWithoutOverflow) {
  // 0xFF76ABAE is above INT32_MAX: it must come back unchanged, not negative.
  EXPECT_EQ(accentToStored(0xFF76ABAE), 4285967278LL);
  // A stored value comes back as the same 32-bit colour whether it was written unsigned or
  // sign-extended by a signed writer. A value outside 32 bits in either direction, or a missing
  // value, gives the default accent.
  const std::pair<std::optional<std::int64_t>, std::uint32_t> cases[] = {
      {std::nullopt, kDefaultAccent},
      {4285967278LL, 0xFF76ABAE},
      {0xFFE57373LL, 0xFFE57373},
      {static_cast<std::int32_t>(0xFFE57373), 0xFFE57373}, // written by a signed 32-bit writer
      {0, 0},
      {0x1FFFFFFFFLL, kDefaultAccent}, // not a 32-bit colour
      {-0x80000001LL, kDefaultAccent},
  };
  for (const auto &[stored, argb] : cases)
    EXPECT_EQ(accentFromStored(stored), argb) << (stored ? *stored : -1);

  // With the preferences cleared, the default is read; a written accent then round-trips through
  // the store.
  Preferences::clear();
  EXPECT_EQ(storedAccent(), kDefaultAccent);
  Preferences::setInt(kAccentColor, accentToStored(0xFF76ABAE));
  EXPECT_EQ(storedAccent(), 0xFF76ABAEu);
  Preferences::clear();
}

TEST(AppSettings, ResolvesTheInterfaceLanguage) {
  struct Case {
    std::optional<QString> stored;
    QStringList system;
    QString language;
  };
  // A supported stored language wins. Otherwise the first system language whose part before the
  // hyphen is supported is used, and otherwise Spanish. An unsupported stored language gives
  // Spanish even when the system offers English.
  const Case cases[] = {
      {std::nullopt, {"en-US"}, "en"},
      {std::nullopt, {"es-MX"}, "es"},
      {std::nullopt, {"de-DE", "en-GB"}, "en"}, // first supported system language
      {std::nullopt, {"fr-FR"}, "es"},          // none supported: Spanish
      {std::nullopt, {}, "es"},
      {QString("en"), {"es-ES"}, "en"}, // a stored language wins
      {QString("es"), {"en-US"}, "es"},
      {QString("fr"), {"en-US"}, "es"}, // unsupported stored language: the first supported
  };
  for (const auto &c : cases)
    EXPECT_EQ(resolveLanguage(c.stored, c.system), c.language)
        << c.stored.value_or("-").toStdString() << " / " << c.system.join(",").toStdString();
}
