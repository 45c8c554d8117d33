/*
 * Checks the per-kind entry view helpers without any window: the order in which a vault load
 * reaches the kind stores, one-line truncation by UTF-16 code units, parsing of entry dates into
 * comparable keys, which fields each kind's search reads, and the sort options. Entries are built
 * directly as model objects and wrapped in EntryRef pairs of a kind view and an entry, so every
 * check goes through the view functions by kind. Expected orders and searched fields are written
 * out by hand, so a change in a view's fields or in the kinds' order shows up here.
 */
#include "core/database/vault_read.h"
#include "core/model/entry_kinds.h"
#include "core/providers/app_stores.h"
#include "core/util/local_time.h"
#include "entry_views/entry_kind_view.h"
#include "pages/home_tabs.h"

#include <gtest/gtest.h>

namespace {

// Builds a credential whose id is "id-" plus the service name and whose password is "pw"; only the
// service, user, email and modified time vary, the rest is fixed.
Credential credential(const std::string &service, const std::string &user = "u",
                      const std::string &email = "e@x", std::optional<std::string> modified = std::nullopt) {
  return Credential("id-" + service, service, user, email, "pw", std::nullopt, false, std::nullopt, modified,
                    0);
}

// Titles in the order of refs, each read through its own kind view, so a sort can be compared by
// its visible names.
std::vector<QString> titles(const std::vector<EntryRef> &refs) {
  std::vector<QString> out;
  for (const EntryRef &r : refs)
    out.push_back(r.view->title(*r.entry));
  return out;
}

} // namespace

// The stores take a full load (the home screen's first, an import's reload)
// in this order, written out here rather than read from the kinds' table.
TEST(EntryKindView, TheStoresTakeALoadInTheirOrder) {
  AppStores stores;
  VaultLoad load;
  std::vector<EntryKind> order;
  // Each kind's store gets a listener that appends its kind only when it differs from the last one
  // recorded, so a store that signals several times in a row is counted once.
  forEachEntryKind([&]<class R>() {
    QObject::connect(&stores.of<R>(), &NotifyingStore::changed, [&] {
      if (order.empty() || order.back() != EntryTraits<R>::kind)
        order.push_back(EntryTraits<R>::kind);
    });
  });
  // An empty load still makes every store signal; the recorded sequence is the order in which
  // applyVaultLoad reaches them.
  applyVaultLoad(stores, load, {});
  using K = EntryKind;
  EXPECT_EQ(order, (std::vector<EntryKind>{K::Credential, K::Note, K::Server, K::Database, K::Token}));
}

// Text of up to 20 code units is kept as is; longer text keeps 17 units and adds "...", 20 units
// in all. Here 21 letters become the first 17 plus the dots.
TEST(EntryKindView, TruncateLineKeepsTwentyCodeUnitsAndSurrogatePairs) {
  EXPECT_EQ(truncateLine("abcdefghijklmnopqrstu"), "abcdefghijklmnopq...");
  EXPECT_EQ(truncateLine("abcdefghijklmnopqrst"), "abcdefghijklmnopqrst");
  EXPECT_EQ(truncateLine(""), "");
  // An emoji whose two halves straddle the 17th unit is kept out whole.
  const QString emoji = QString::fromUtf8("\xF0\x9F\x94\x91"); // U+1F511
  // 16 letters, then the emoji's two units at positions 17 and 18: cutting at 17 would split the
  // pair, so only the 16 letters stay.
  const QString text = QString(16, 'a') + emoji + "bcdef";
  EXPECT_EQ(truncateLine(text), QString(16, 'a') + "...");
  // With 15 letters the pair fills units 16 and 17 exactly, so it is kept whole before the dots.
  EXPECT_EQ(truncateLine(QString(15, 'a') + emoji + "bcdef"), QString(15, 'a') + emoji + "...");
}

// Keys compare by instant down to microseconds; a date alone sorts before any later time that day,
// and absent seconds count as zero.
TEST(EntryKindView, DateKeysAcceptIsoDatesOnly) {
  const auto key = [](const char *t) { return entryDateKey(std::string(t)); };
  EXPECT_LT(*key("2024-03-01T10:15:30.123456"), *key("2024-03-01T10:15:30.123457"));
  EXPECT_LT(*key("2024-03-01"), *key("2024-03-01T00:00:00.001"));
  EXPECT_EQ(*key("2024-03-01T10:15"), *key("2024-03-01T10:15:00.000"));
  EXPECT_LT(*key("2023-12-31T23:59:59.999"), *key("2024-01-01"));
  // Rejected: empty text, the "---" placeholder, impossible months, days and hours, words, and a
  // fraction dot with no digits after it.
  for (const char *bad :
       {"", "---", "2024-13-01", "2024-02-30T10:00", "2024-03-01T25:00", "yesterday", "2024-03-01T10:15:30."})
    EXPECT_FALSE(key(bad)) << bad;
  // A zoned time from another program reads as the same instant on this clock.
  EXPECT_EQ(key("2024-03-01T10:15:30Z"), localDateKey("2024-03-01T10:15:30Z"));
  // An offset other than Z is accepted too; only that a key comes out is checked here.
  EXPECT_TRUE(key("2024-03-01T10:15:30+02:00"));
  // No stored date gives no key.
  EXPECT_FALSE(entryDateKey(std::nullopt));
}

// Each case checks one query against one entry; a false case shows a field the kind's search
// leaves out, such as a password, a server key, provider or notes, a database type or a token
// value.
TEST(EntryKindView, SearchLooksAtEachKindsOwnFields) {
  const Credential c("c", "GitHub", "ana", "only.in@mail.com", "secretpw", std::nullopt, false, "", "", 0);
  const Note n("n", "Wifi", "SSID casa\nclave", std::nullopt, false, "", "", 0);
  const ServerAccess s("s", "prod.example.com", "root", "keyzzz", "22", "Hetzner", "notezzz", std::nullopt,
                       false, "", "", 0);
  const DatabaseAccess d("d", "db.host", "5432", "pgadmin", "pwzzz", "orders", "PostgreSQL", std::nullopt,
                         std::nullopt, false, "", "", 0);
  const Token t("t", "OpenAI", "API key", "sk-zzz", std::nullopt, std::nullopt, std::nullopt, false, "", "",
                0);
  // Accented letters match in either case but are not folded to plain letters, so "nandu" finds
  // nothing.
  const Note accented("a", "Ñandú", "", std::nullopt, false, "", "", 0);
  // A long text goes another way than a short one; K is the Kelvin sign,
  // which lower-cases to a plain k.
  const Note longer("l", "xaaab 1.2-3", std::string(70, '~') + "Tail-END \xE2\x84\xAA", std::nullopt, false,
                    "", "", 0);
  // Pairs an entry with the view registered for its static kind, so each entry is searched as its
  // own kind.
  const auto ref = [](const auto &e) {
    return EntryRef{&entryKindView(std::decay_t<decltype(e)>::info().kind), &e};
  };
  struct Case {
    EntryRef entry;
    const char *query;
    bool match;
  };
  // The empty query matches any entry, a trailing space is part of the query, and a query longer
  // than every field never matches.
  const Case cases[] = {
      {ref(c), "ONLY.IN", true},      {ref(c), "github", true},        {ref(c), "secretpw", false},
      {ref(n), "clave", true},        {ref(n), "WIFI", true},          {ref(s), "PROD", true},
      {ref(s), "prod ", false},       {ref(s), "root", true},          {ref(s), "hetzner", false},
      {ref(s), "zzz", false},         {ref(d), "orders", true},        {ref(d), "pgadmin", true},
      {ref(d), "postgres", false},    {ref(t), "api key", true},       {ref(t), "sk-", false},
      {ref(accented), "ÑANDÚ", true}, {ref(accented), "nandu", false}, {ref(c), "", true},
      {ref(accented), "ANDÚ", true},  {ref(accented), "and", true},    {ref(longer), "aab", true},
      {ref(longer), "AAAB", true},    {ref(longer), "aaaab", false},   {ref(longer), ".2-", true},
      {ref(longer), "-3", true},      {ref(longer), "3.", false},      {ref(longer), "~tail-e", true},
      {ref(longer), "end k", true},   {ref(longer), "end x", false},   {ref(c), "github-and-more", false},
  };
  for (const Case &k : cases)
    EXPECT_EQ(matchesSearch(k.entry, QString::fromUtf8(k.query)), k.match) << k.query;
}

// Stored order is beta, Alpha, Zulu, Ábaco, zeta. The alphabetical options compare code units, so
// capitals come before lower case and Á after every plain letter: Alpha, Zulu, beta, zeta, Ábaco,
// and the exact reverse for Desc.
TEST(EntryKindView, SortTable) {
  const Credential beta = credential("beta", "u", "e", "2024-03-02T10:00:00.000");
  const Credential alpha = credential("Alpha", "u", "e", std::nullopt);
  const Credential zulu = credential("Zulu", "u", "e", "2024-03-01T10:00:00.000");
  // "---" is no valid date, so this entry counts as undated, like the one with none.
  const Credential accent = credential("Ábaco", "u", "e", "---");
  const Credential zeta = credential("zeta", "u", "e", "2024-03-02T10:00:00.000");
  const EntryKindView &v = entryKindView(EntryKind::Credential);
  const std::vector<EntryRef> stored = {{&v, &beta}, {&v, &alpha}, {&v, &zulu}, {&v, &accent}, {&v, &zeta}};
  struct Case {
    const char *option;
    std::vector<QString> order;
  };
  // In both date directions the two entries with the same date keep their stored order, beta
  // before zeta, and the undated ones stay last, also in stored order.
  const Case cases[] = {
      {"None", {"beta", "Alpha", "Zulu", "Ábaco", "zeta"}},
      {"Alfa Asc", {"Alpha", "Zulu", "beta", "zeta", "Ábaco"}},
      {"Alfa Desc", {"Ábaco", "zeta", "beta", "Zulu", "Alpha"}},
      // Newest first, equal dates in the stores' order, the undated last.
      {"Date Desc", {"beta", "zeta", "Zulu", "Alpha", "Ábaco"}},
      {"Date Asc", {"Zulu", "beta", "zeta", "Alpha", "Ábaco"}},
  };
  for (const Case &c : cases) {
    // Each option sorts a fresh copy of the stored order.
    std::vector<EntryRef> entries = stored;
    sortEntries(entries, c.option);
    EXPECT_EQ(titles(entries), c.order) << c.option;
  }
}
