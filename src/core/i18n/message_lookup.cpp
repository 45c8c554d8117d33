/*
 * Holds the process-wide table from locale names to catalogues and the current locale name, and
 * looks keys up under that name. The table is created by the first addLocale or installLookup and
 * stores only pointers, so a catalogue must outlive its registration. message() resolves the
 * current name on every call, by exact name, canonical form, then language part, and returns the
 * caller's fallback when nothing serves it.
 */
#include "core/i18n/message_lookup.h"

#include <memory>
#include <utility>

namespace intl {

QString MessageEntry::apply(const QStringList &args) const {
  if (!takesArgument)
    return before;
  // value(0) gives an empty string when no argument was passed, so the text is then before +
  // after.
  return before + args.value(0) + after;
}

MessageLookup::MessageLookup(QString localeName, MessageMap messages)
    : localeName_(std::move(localeName)), messages_(std::move(messages)) {}

namespace {

qsizetype separatorIndex(const QString &name) {
  const qsizetype hyphen = name.indexOf(u'-');
  // A hyphen wins over an underscore: "zh_Hans-CN" splits at the hyphen, index 7.
  return hyphen >= 0 ? hyphen : name.indexOf(u'_');
}

struct CompositeLookup {
  QHash<QString, const MessageLookup *> catalogues;
};

std::unique_ptr<CompositeLookup> &lookup() {
  static std::unique_ptr<CompositeLookup> instance;
  return instance;
}

QString &currentLocale() {
  static QString name;
  return name;
}

// Exact name, then canonical form, then language part.
const MessageLookup *catalogueFor(const QString &locale) {
  const auto &installed = lookup();
  // No table yet (before the first load or after resetForTests) or an empty name means no
  // catalogue, so message() falls back.
  if (!installed || locale.isEmpty())
    return nullptr;
  if (const MessageLookup *found = installed->catalogues.value(locale))
    return found;
  if (const MessageLookup *found = installed->catalogues.value(canonicalizedLocale(locale)))
    return found;
  // Example: "es_MX" misses the first two tries and is served by the "es" catalogue.
  return installed->catalogues.value(languagePart(locale));
}

} // namespace

QString canonicalizedLocale(const QString &name) {
  // Two-letter (or malformed short) names are left as they are.
  if (name.size() < 5)
    return name;
  const qsizetype sep = separatorIndex(name);
  if (sep < 0)
    return name;
  // "zh-hans" keeps "hans" as it is, since 4 letters exceed 3, and becomes "zh_hans".
  QString region = name.mid(sep + 1);
  // A longer tail is a script or something odd; only a region is upper-cased.
  if (region.size() <= 3)
    region = region.toUpper();
  return name.left(sep) + u'_' + region;
}

QString languagePart(const QString &name) {
  const qsizetype sep = separatorIndex(name);
  return (sep < 0 ? name : name.left(sep)).toLower();
}

bool lookupInstalled() {
  return lookup() != nullptr;
}

void installLookup() {
  if (!lookup())
    lookup() = std::make_unique<CompositeLookup>();
}

bool lookupHasLocale(const QString &name) {
  return lookup() && lookup()->catalogues.contains(name);
}

void addLocale(const QString &name, const MessageLookup &catalogue) {
  installLookup();
  lookup()->catalogues.insert(name, &catalogue);
}

QStringList installedLocales() {
  QStringList names = lookup() ? lookup()->catalogues.keys() : QStringList();
  names.sort();
  return names;
}

QString defaultLocale() {
  return currentLocale();
}

void setDefaultLocale(const QString &name) {
  currentLocale() = name;
}

QString message(const QString &key, const QStringList &args, const QString &fallback) {
  const MessageLookup *catalogue = catalogueFor(currentLocale());
  if (!catalogue)
    return fallback;
  const auto entry = catalogue->messages().constFind(key);
  if (entry == catalogue->messages().constEnd())
    return fallback;
  return entry->apply(args);
}

void resetForTests() {
  lookup().reset();
  currentLocale().clear();
}

} // namespace intl
