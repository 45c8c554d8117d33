#include "core/i18n/messages_all.h"

#include <exception>
#include <utility>

namespace intl {

namespace {

// Both catalogues are part of the program, so each load step is done at once.
bool loadAtOnce() {
  return true;
}

using LoadStep = bool (*)();

const std::pair<const char *, LoadStep> deferredLibraries[] = {
    {"en", loadAtOnce},
    {"es", loadAtOnce},
};

LoadStep loaderFor(const QString &name) {
  for (const auto &[libraryName, load] : deferredLibraries) {
    if (name == QLatin1StringView(libraryName))
      return load;
  }
  return nullptr;
}

const MessageLookup *findExact(const QString &localeName) {
  if (localeName == u"en")
    return &englishMessages();
  if (localeName == u"es")
    return &spanishMessages();
  return nullptr;
}

bool messagesExistFor(const QString &localeName) {
  try {
    return findExact(localeName) != nullptr;
  } catch (const std::exception &) {
    return false;
  }
}

// The first of the name, its canonical form and its language part for which
// `exists` holds; empty when none does.
template <typename Pred> QString verifiedLocale(const QString &name, Pred exists) {
  for (const QString &candidate : {name, canonicalizedLocale(name), languagePart(name)}) {
    if (exists(candidate))
      return candidate;
  }
  return {};
}

} // namespace

const MessageLookup *findGeneratedMessagesFor(const QString &localeName) {
  const QString actual = verifiedLocale(localeName, messagesExistFor);
  return actual.isEmpty() ? nullptr : findExact(actual);
}

bool initializeMessages(const QString &localeName) {
  const QString matched =
      verifiedLocale(localeName, [](const QString &name) { return loaderFor(name) != nullptr; });
  if (matched.isEmpty())
    return false;
  loaderFor(matched)();
  installLookup();
  if (!lookupHasLocale(matched)) {
    if (const MessageLookup *catalogue = findGeneratedMessagesFor(matched)) {
      addLocale(matched, *catalogue);
      addLocale(canonicalizedLocale(matched), *catalogue);
    }
  }
  return true;
}

} // namespace intl
