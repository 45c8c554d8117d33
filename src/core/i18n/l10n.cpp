/*
 * Bridges the shell's locale choice to the message facility. S::load turns an AppLocale into a
 * name, installs any catalogue that serves it, makes that name the current locale and QLocale's
 * default, then announces a change through the process-wide LanguageNotifier. Each generated S
 * member asks intl::message for its key at call time, with the Spanish text from messages.def as
 * fallback, so one S object follows every later switch.
 */
#include "core/i18n/l10n.h"

#include "core/i18n/message_lookup.h"
#include "core/i18n/messages_all.h"

#include <QLocale>

QString AppLocale::toString() const {
  QString name = languageCode;
  if (!scriptCode.isEmpty())
    name += u'_' + scriptCode;
  if (countryCode && !countryCode->isEmpty())
    name += u'_' + *countryCode;
  return name;
}

QList<AppLocale> AppLocalizationDelegate::supportedLocales() {
  return {AppLocale{QStringLiteral("es"), {}, std::nullopt},
          AppLocale{QStringLiteral("en"), {}, std::nullopt}};
}

bool AppLocalizationDelegate::isSupported(const AppLocale &locale) const {
  // Exact, case-sensitive comparison of the language code alone: {"es", "", "MX"} is supported,
  // {"fr"} is not.
  for (const AppLocale &supported : supportedLocales()) {
    if (supported.languageCode == locale.languageCode)
      return true;
  }
  return false;
}

S AppLocalizationDelegate::load(const AppLocale &locale) const {
  return S::load(locale);
}

LanguageNotifier &LanguageNotifier::instance() {
  static LanguageNotifier notifier;
  return notifier;
}

const S &S::of() {
  static const S s;
  return s;
}

S S::load(const AppLocale &locale) {
  // A country that is present but empty drops the script too: {"zh", "Hans", ""} gives "zh", while
  // {"zh", "Hans", nullopt} gives "zh_Hans".
  const QString name =
      locale.countryCode && locale.countryCode->isEmpty() ? locale.languageCode : locale.toString();
  const QString canonical = intl::canonicalizedLocale(name);
  // Without a catalogue the language is still switched; texts fall back to Spanish.
  intl::initializeMessages(canonical);
  // Read before the new name is stored, or a change could never be seen; the signal goes out last,
  // so listeners already read the new texts.
  const bool changed = intl::defaultLocale() != canonical;
  intl::setDefaultLocale(canonical);
  QLocale::setDefault(QLocale(canonical));
  if (changed)
    Q_EMIT LanguageNotifier::instance().languageChanged(canonical);
  return S();
}

const QStringList &S::keys() {
  static const QStringList all = {
#define QUORV_MESSAGE(key, es, en) QStringLiteral(#key),
#define QUORV_MESSAGE_ARG(key, esBefore, esAfter, enBefore, enAfter) QStringLiteral(#key),
#include "core/i18n/messages.def"
#undef QUORV_MESSAGE
#undef QUORV_MESSAGE_ARG
  };
  return all;
}

#define QUORV_MESSAGE(key, es, en)                                                                           \
  QString S::key() const {                                                                                   \
    return intl::message(QStringLiteral(#key), {}, QString::fromUtf8(es));                                   \
  }
// The Spanish fallback is built around the argument the same way MessageEntry::apply builds a
// catalogue text; the English parts reach screens only through the English catalogue.
#define QUORV_MESSAGE_ARG(key, esBefore, esAfter, enBefore, enAfter)                                         \
  QString S::key(const QString &arg) const {                                                                 \
    return intl::message(QStringLiteral(#key), {arg},                                                        \
                         QString::fromUtf8(esBefore) + arg + QString::fromUtf8(esAfter));                    \
  }
#include "core/i18n/messages.def"
#undef QUORV_MESSAGE
#undef QUORV_MESSAGE_ARG
