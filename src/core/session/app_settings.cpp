/*
 * Supplies the about page's values and turns stored preference values into typed settings: the
 * theme mode from text, the accent colour between ARGB and the stored integer, and the interface
 * language from the stored or system locale. The maker fields come from build-time macros, with
 * fallbacks when none is defined. The stored* functions read through Preferences and apply these
 * conversions.
 */
#include "core/session/app_settings.h"

#include "core/session/preferences.h"

#include <limits>

// Set by the build; these defaults only keep a bare compile working.
#ifndef QUORV_MAKER_NAME
#define QUORV_MAKER_NAME "quorv"
#endif
#ifndef QUORV_MAKER_EMAIL
#define QUORV_MAKER_EMAIL "quorv@example.org"
#endif
#ifndef QUORV_MAKER_PROJECT_URL
#define QUORV_MAKER_PROJECT_URL "https://example.org/quorv"
#endif
#ifndef QUORV_MAKER_HOSTING_NAME
#define QUORV_MAKER_HOSTING_NAME "Source code"
#endif
#ifndef QUORV_MAKER_WEBSITE
#define QUORV_MAKER_WEBSITE "example.org"
#endif
#ifndef QUORV_RELAY_PAGE
#define QUORV_RELAY_PAGE "example.org/relay"
#endif

namespace AppSettings {

About about() {
  return About{kVersion,
               QStringLiteral(QUORV_MAKER_NAME),
               QStringLiteral(QUORV_MAKER_EMAIL),
               QStringLiteral(QUORV_MAKER_PROJECT_URL),
               QStringLiteral(QUORV_MAKER_HOSTING_NAME),
               QStringLiteral(QUORV_MAKER_WEBSITE),
               QStringLiteral(QUORV_RELAY_PAGE)};
}

ThemeMode themeModeFromText(const QString &text) {
  if (text == QLatin1String("oscuro"))
    return ThemeMode::Dark;
  if (text == QLatin1String("claro"))
    return ThemeMode::Light;
  return ThemeMode::System;
}

std::int64_t accentToStored(std::uint32_t argb) {
  return static_cast<std::int64_t>(argb);
}

std::uint32_t accentFromStored(std::optional<std::int64_t> stored) {
  if (!stored)
    return kDefaultAccent;
  const std::int64_t v = *stored;
  // The accepted range runs from the int32 minimum to the uint32 maximum. A stored -1 casts to
  // 0xFFFFFFFF, while 4294967296 or -2147483649 give the default.
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::uint32_t>::max())
    return kDefaultAccent;
  return static_cast<std::uint32_t>(v);
}

namespace {
QString supportedLanguageOf(const QString &name) {
  // The name is cut at the first '-' and then at the first '_', then lowercased: "en-US" gives
  // "en", "ES_mx" gives "es", and "fr" gives an empty string.
  const QString lang = name.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0).toLower();
  if (lang == QLatin1String("es") || lang == QLatin1String("en"))
    return lang;
  return {};
}
} // namespace

QString resolveLanguage(const std::optional<QString> &stored, const QStringList &systemLanguages) {
  if (stored) {
    const QString lang = supportedLanguageOf(*stored);
    // A stored language wins even when it is unsupported: a stored "fr" gives "es" without the
    // system list being consulted.
    return lang.isEmpty() ? QStringLiteral("es") : lang;
  }
  for (const QString &name : systemLanguages) {
    const QString lang = supportedLanguageOf(name);
    if (!lang.isEmpty())
      return lang;
  }
  return QStringLiteral("es");
}

std::optional<QString> storedLocale() {
  return Preferences::getString(kLocale);
}

ThemeMode storedThemeMode() {
  // A missing stored mode reads as "auto", which themeModeFromText maps to System.
  return themeModeFromText(Preferences::getString(kThemeMode).value_or(QStringLiteral("auto")));
}

std::uint32_t storedAccent() {
  return accentFromStored(Preferences::getInt(kAccentColor));
}

} // namespace AppSettings
