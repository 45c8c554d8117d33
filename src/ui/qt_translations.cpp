/*
 * Installs Qt's own translation catalogues for the interface language and swaps them when
 * LanguageNotifier reports a new one. One static record holds the loaded translators and their
 * language code. follow installs for the current locale once, then reinstalls on each change.
 */
#include "ui/qt_translations.h"

#include "core/i18n/l10n.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>
#include <vector>

namespace {

// Qt's modules whose texts a widget window shows.
constexpr const char *kCatalogues[] = {"qtbase"};

struct Installed {
  QString language;
  std::vector<std::unique_ptr<QTranslator>> translators;
};

Installed &installedNow() {
  static Installed installed;
  return installed;
}

void install(const QString &localeName) {
  Installed &now = installedNow();
  const QLocale locale(localeName);
  const QString language = QLocale::languageToCode(locale.language());
  // Only the language code counts: es_ES followed by es_MX keeps the loaded files. With nothing
  // loaded, every call tries again.
  if (!now.translators.empty() && now.language == language)
    return;
  // Each removal and installation tells every widget to read its texts anew.
  for (auto &translator : now.translators)
    QCoreApplication::removeTranslator(translator.get());
  now.translators.clear();
  now.language.clear();
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  for (const char *catalogue : kCatalogues) {
    auto translator = std::make_unique<QTranslator>();
    // A catalogue with no file for the locale is skipped; the language stays empty only when none
    // loaded.
    if (!translator->load(locale, QString::fromLatin1(catalogue), QStringLiteral("_"), folder))
      continue;
    QCoreApplication::installTranslator(translator.get());
    now.translators.push_back(std::move(translator));
  }
  if (!now.translators.empty())
    now.language = language;
}

} // namespace

void QtTranslations::follow() {
  static bool following = false;
  // Without an application nothing is marked, so a later call can still start following.
  if (following || !QCoreApplication::instance())
    return;
  following = true;
  install(QLocale().name());
  QObject::connect(&LanguageNotifier::instance(), &LanguageNotifier::languageChanged,
                   QCoreApplication::instance(), [](const QString &localeName) { install(localeName); });
}

QString QtTranslations::installed() {
  return installedNow().language;
}
