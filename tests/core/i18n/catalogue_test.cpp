/*
 * Checks the Spanish and English message catalogues against the key list of S. Both must hold
 * exactly the same 252 keys, the same six messages must take an argument, and no entry may be
 * empty. The second test expands messages.def so that every member of S is called and compared
 * with its catalogue's entry, using a marker argument. This is done before any load, after loading
 * English and after loading Spanish.
 */
#include "core/i18n/l10n.h"
#include "core/i18n/message_lookup.h"
#include "core/i18n/messages_all.h"

#include <QLocale>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Keys are compared as a set, so the order a catalogue stores them in does not matter.
QSet<QString> keysOf(const intl::MessageLookup &catalogue) {
  const QStringList keys = catalogue.messages().keys();
  return {keys.begin(), keys.end()};
}

// Collects only the keys whose entry is marked takesArgument.
QSet<QString> argumentKeysOf(const intl::MessageLookup &catalogue) {
  QSet<QString> keys;
  for (auto it = catalogue.messages().begin(); it != catalogue.messages().end(); ++it) {
    if (it->takesArgument)
      keys.insert(it.key());
  }
  return keys;
}

TEST(Catalogue, BothLanguagesHoldTheSameKeysAndArgumentMessages) {
  const intl::MessageLookup &es = intl::spanishMessages();
  const intl::MessageLookup &en = intl::englishMessages();
  EXPECT_EQ(es.localeName(), "es");
  EXPECT_EQ(en.localeName(), "en");

  const QStringList &memberKeys = S::keys();
  const QSet<QString> members(memberKeys.begin(), memberKeys.end());
  // Both counts are needed: a key listed twice keeps the list at 252 but leaves the set one short.
  EXPECT_EQ(memberKeys.size(), 252);
  EXPECT_EQ(members.size(), 252) << "a key is listed twice";
  EXPECT_EQ(keysOf(es), members);
  EXPECT_EQ(keysOf(en), members);

  const QSet<QString> withArgument = {"errorInicializar", "noHayElementos",    "syncNetworkError",
                                      "syncUploadError",  "syncDownloadError", "syncImportError"};
  EXPECT_EQ(argumentKeysOf(es), withArgument);
  EXPECT_EQ(argumentKeysOf(en), withArgument);
  for (const intl::MessageLookup *catalogue : {&es, &en}) {
    for (auto it = catalogue->messages().begin(); it != catalogue->messages().end(); ++it)
      EXPECT_FALSE(it->before.isEmpty() && it->after.isEmpty()) << it.key().toStdString() << " is empty";
  }
}

// Each member asks for its own key, and carries the Spanish catalogue's text.
TEST(Catalogue, EveryMemberReadsItsOwnEntry) {
  const QLocale saved;
  const QString arg = QStringLiteral("<arg>");
  const auto expected = [&](const intl::MessageLookup &catalogue, const char *key) {
    return catalogue.messages().value(QString::fromLatin1(key)).apply({arg});
  };
  const auto check = [&](const intl::MessageLookup &catalogue, const char *when) {
    SCOPED_TRACE(when);
    const S &s = S::of();
// Each line of messages.def becomes one EXPECT_EQ, so adding a message to the file adds its check
// with no change here.
#define QUORV_MESSAGE(key, es, en) EXPECT_EQ(s.key(), expected(catalogue, #key)) << #key;
#define QUORV_MESSAGE_ARG(key, esBefore, esAfter, enBefore, enAfter)                                         \
  EXPECT_EQ(s.key(arg), expected(catalogue, #key)) << #key;
#include "core/i18n/messages.def"
#undef QUORV_MESSAGE
#undef QUORV_MESSAGE_ARG
  };
  // After a reset nothing is loaded, and S is expected to read the Spanish catalogue.
  intl::resetForTests();
  check(intl::spanishMessages(), "before any load");
  S::load({QStringLiteral("en"), {}, std::nullopt});
  check(intl::englishMessages(), "english");
  S::load({QStringLiteral("es"), {}, std::nullopt});
  check(intl::spanishMessages(), "spanish");
  intl::resetForTests();
  // Loading changes the default QLocale, so it is put back for the tests that follow.
  QLocale::setDefault(saved);
}

} // namespace
