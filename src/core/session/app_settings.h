#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

// The shell's preferences and how their stored values are read.
namespace AppSettings {

inline const QString kLocale = QStringLiteral("locale");
inline const QString kThemeMode = QStringLiteral("theme_mode");
inline const QString kAccentColor = QStringLiteral("accent_color");
inline const QString kLockTime = QStringLiteral("lock_time");
inline const QString kBiometricsEnabled = QStringLiteral("biometrics_enabled");
inline const QString kAutoStart = QStringLiteral("auto_start");

constexpr std::uint32_t kDefaultAccent = 0xFF76ABAE;

// What the about page shows. Only the version is fixed; the maker's values
// come from the build (CMake cache), with neutral defaults.
struct About {
  QString version;
  QString developerName;
  QString contactEmail;
  QString profileUrl;  // full HTTPS address of the project's page
  QString hostingName; // the code-hosting service's name, the title of that row
  QString website;     // host and path, opened as HTTPS
  QString relayPage;   // host and path, opened as HTTPS
};
inline const QString kVersion = QStringLiteral("0.9.2");
About about();

enum class ThemeMode { System, Light, Dark };

// "oscuro" dark, "claro" light, anything else (normally "auto") the system's.
ThemeMode themeModeFromText(const QString &text);

// The accent as stored: 32-bit ARGB kept as a non-negative 64-bit integer,
// so 0xFF76ABAE does not wrap to a negative number.
std::int64_t accentToStored(std::uint32_t argb);
// A stored accent back to ARGB. Accepts the value written by a signed 32-bit
// writer too; anything outside 32 bits is not a colour and gives the default.
std::uint32_t accentFromStored(std::optional<std::int64_t> stored);

// The interface language the catalogue is loaded for: "es" or "en". A stored
// language wins (an unsupported one falls to Spanish, the first supported);
// without one the first of the system's languages that is supported, else
// Spanish.
QString resolveLanguage(const std::optional<QString> &stored, const QStringList &systemLanguages);

// The preferences store's reads, with the defaults of an empty store.
std::optional<QString> storedLocale();
ThemeMode storedThemeMode();
std::uint32_t storedAccent();

} // namespace AppSettings
