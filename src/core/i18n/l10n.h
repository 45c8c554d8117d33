#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

// A locale as the shell hands it over. A country that is present but empty is
// not the same as no country: loading drops everything but the language then.
struct AppLocale {
  QString languageCode;
  QString scriptCode;                 // empty: none
  std::optional<QString> countryCode; // nullopt: none

  // "es", "es_MX", "zh_Hans_CN": the parts present, joined by "_".
  QString toString() const;
  bool operator==(const AppLocale &) const = default;
};

class S;

// Loads the catalogue for the interface language.
class AppLocalizationDelegate {
public:
  constexpr AppLocalizationDelegate() = default;

  // Spanish, then English, each by language code alone. Spanish comes first
  // because it is taken when no preferred locale matches.
  static QList<AppLocale> supportedLocales();
  // By language code only; script and country are ignored.
  bool isSupported(const AppLocale &locale) const;
  S load(const AppLocale &locale) const;
  // An unchanged language keeps the loaded catalogue.
  bool shouldReload(const AppLocalizationDelegate &) const { return false; }
};

// Process-wide: tells every screen that the interface language changed, so it
// reads its texts anew. Texts already stored as plain text stay as they are.
class LanguageNotifier : public QObject {
  Q_OBJECT
public:
  static LanguageNotifier &instance();

Q_SIGNALS:
  void languageChanged(const QString &localeName);
};

// The catalogue texts, one member per message key. Stateless: every S returns
// the text of the current interface language, or the Spanish text when no
// catalogue serves it. Screens read their texts through S::of() each time
// they build or retranslate.
class S {
public:
  static constexpr AppLocalizationDelegate delegate{};

  static const S &of();
  // Installs the catalogue for `locale`, makes it the current language (and
  // QLocale's default, for dates) and emits languageChanged when it changed.
  // Completes at once; an unsupported language leaves every text Spanish.
  static S load(const AppLocale &locale);
  // Every message key, in catalogue order.
  static const QStringList &keys();

#define QUORV_MESSAGE(key, es, en) QString key() const;
#define QUORV_MESSAGE_ARG(key, esBefore, esAfter, enBefore, enAfter) QString key(const QString &arg) const;
#include "core/i18n/messages.def"
#undef QUORV_MESSAGE
#undef QUORV_MESSAGE_ARG
};
