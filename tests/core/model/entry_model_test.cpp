/*
 * Tests the entry model and its kind registry. It covers the ColumnMap round trip of each kind
 * through toMap and fromMap, copyWith, the type rules fromMap enforces, and the field and kind
 * tables the screens are built from. The typed tests run over AllKinds with values from Sample<R>.
 * The table tests walk kAllKinds or forEachEntryKind and check that places on each screen are
 * unique and that every shown field carries what its screen needs.
 */
#include "core/model/entry_kinds.h"
#include "support/entry_samples.h"

#include <gtest/gtest.h>

template <class R> class EntryModelTest : public ::testing::Test {};
// Each TYPED_TEST below runs once for every type in AllKinds.
TYPED_TEST_SUITE(EntryModelTest, AllKinds);

TYPED_TEST(EntryModelTest, MapRoundTripKeepsEveryFieldInColumnOrder) {
  using R = TypeParam;
  const R r = Sample<R>::make("01HZX3K8M2Q4R5S6T7V8W9XYZA");
  const ColumnMap map = r.toMap();
  std::vector<std::string> keys;
  for (const auto &[k, v] : map.items())
    keys.push_back(k);
  std::vector<std::string> columns;
  for (const ColumnInfo &c : R::info().columns)
    columns.push_back(c.name);
  // The map must list the keys in the same order as the kind's columns.
  EXPECT_EQ(keys, columns);
  // The favourite flag is stored as the integer 1 or 0, not as a bool.
  EXPECT_EQ(map["is_favorite"], r.isFavorite ? 1 : 0);
  expectSameFields(R::fromMap(map), r);
}

TYPED_TEST(EntryModelTest, EmptyOptionalsBecomeNullAndComeBackEmpty) {
  using R = TypeParam;
  // A sample made without an id: toMap keeps an "id" key set to null rather than dropping it.
  R r = Sample<R>::make();
  r.tags.reset();
  ColumnMap map = r.toMap();
  EXPECT_TRUE(map.contains("id") && map["id"].is_null());
  EXPECT_TRUE(map["tags"].is_null());
  R back = R::fromMap(map);
  EXPECT_FALSE(back.id);
  EXPECT_FALSE(back.tags);
}

TYPED_TEST(EntryModelTest, CopyWithReplacesOnlyTheNamedFields) {
  using R = TypeParam;
  const R r = Sample<R>::make("A");
  EntryChanges fav;
  fav.isFavorite = !r.isFavorite;
  R flipped = r.copyWith(fav);
  ColumnMap expected = r.toMap();
  // Only the flag is expected to differ from the original.
  expected["is_favorite"] = r.isFavorite ? 0 : 1;
  EXPECT_EQ(flipped.toMap().dump(), expected.dump()) << "id, texts, dates and count stay";

  EntryChanges all;
  all.id = "B";
  all.title = "renamed";
  all.tags = "x, y";
  all.modifiedAt = "2030-01-01T00:00:00";
  all.modificationCount = 9;
  ColumnMap changed = r.copyWith(all).toMap();
  expected = r.toMap();
  expected["id"] = "B";
  expected[Sample<R>::title] = "renamed";
  expected["tags"] = "x, y";
  expected["modified_at"] = "2030-01-01T00:00:00";
  expected["modification_count"] = 9;
  EXPECT_EQ(changed.dump(), expected.dump());

  // An empty EntryChanges yields an identical map.
  EXPECT_EQ(r.copyWith(EntryChanges{}).toMap().dump(), r.toMap().dump()) << "nothing given keeps all";
}

TEST(EntryModel, CredentialDatesAndCountMayBeEmpty) {
  // The three trailing nullopts leave the two dates and the count empty.
  Credential c("1", "svc", "u", "e", "p", std::nullopt, false, std::nullopt, std::nullopt, std::nullopt);
  ColumnMap map = c.toMap();
  EXPECT_TRUE(map["created_at"].is_null() && map["modified_at"].is_null() &&
              map["modification_count"].is_null());
  Credential back = Credential::fromMap(map);
  EXPECT_FALSE(back.createdAt || back.modifiedAt || back.modificationCount);
  // toMapWithoutId must equal toMap with only the "id" key removed.
  EXPECT_EQ(c.toMapWithoutId().dump(), [&] {
    ColumnMap m = map;
    m.erase("id");
    return m.dump();
  }());
}

TEST(EntryModel, FromMapReadsIdFlagAndCountByTheRules) {
  ColumnMap note = Sample<Note>::make().toMap();
  note["id"] = 42;
  // A numeric id is accepted and read back as its decimal text.
  EXPECT_EQ(Note::fromMap(note).id, "42");

  struct Case {
    ColumnMap value;
    bool favourite;
  } flags[] = {{1, true}, {1.0, true}, {0, false}, {nullptr, false}, {true, false}, {"1", false}, {2, false}};
  for (const auto &c : flags) {
    note["is_favorite"] = c.value;
    EXPECT_EQ(Note::fromMap(note).isFavorite, c.favourite) << c.value.dump();
  }
  note.erase("is_favorite");
  EXPECT_FALSE(Note::fromMap(note).isFavorite);

  // A missing count reads as 0 for a note but as empty for a credential, whose count is optional.
  note.erase("modification_count");
  EXPECT_EQ(Note::fromMap(note).modificationCount, 0);
  ColumnMap cred = Sample<Credential>::make().toMap();
  cred.erase("modification_count");
  EXPECT_EQ(Credential::fromMap(cred).modificationCount, std::nullopt);
}

// These helpers let one table of cases hold a map and a parse function for any kind.
template <class R> ColumnMap mapOf() {
  return Sample<R>::make().toMap();
}
template <class R> void parse(const ColumnMap &m) {
  R::fromMap(m);
}

TEST(EntryModel, FromMapRejectsWrongTypes) {
  // The discarded value marks a case that removes the key instead of setting it.
  const ColumnMap gone(ColumnMap::value_t::discarded); // remove the key
  struct Case {
    const char *what;
    ColumnMap map;
    void (*fromMap)(const ColumnMap &);
    const char *key;
    ColumnMap value;
  } const cases[] = {
      {"server port as a number", mapOf<ServerAccess>(), parse<ServerAccess>, "port", 22},
      {"required text missing", mapOf<Credential>(), parse<Credential>, "password", gone},
      {"required text null", mapOf<Credential>(), parse<Credential>, "username", nullptr},
      {"optional text of another type", mapOf<Token>(), parse<Token>, "notes", 5},
      {"count a text", mapOf<DatabaseAccess>(), parse<DatabaseAccess>, "modification_count", "3"},
      {"count a float", mapOf<DatabaseAccess>(), parse<DatabaseAccess>, "modification_count", 3.0},
      {"credential count a text", mapOf<Credential>(), parse<Credential>, "modification_count", "1"},
      {"required date missing", mapOf<Note>(), parse<Note>, "created_at", gone},
      {"credential date a number", mapOf<Credential>(), parse<Credential>, "created_at", 20240101},
  };
  for (const Case &c : cases) {
    ColumnMap m = c.map;
    if (c.value.is_discarded())
      m.erase(c.key);
    else
      m[c.key] = c.value;
    EXPECT_THROW(c.fromMap(m), ConversionError) << c.what;
  }
  ColumnMap undated = mapOf<Credential>();
  undated.erase("created_at");
  undated["modified_at"] = nullptr;
  // For a credential, both a missing created_at and a null modified_at are accepted.
  EXPECT_NO_THROW(Credential::fromMap(undated)) << "credential dates are optional";
}

TEST(EntryModel, TagFromMapNeedsTwoTexts) {
  Tag t = Tag::fromMap({{"id", "01H"}, {"name", "work"}});
  EXPECT_EQ(t.id, "01H");
  EXPECT_EQ(t.name, "work");
  // Unlike an entry's id, a Tag's id must already be text: the number 1 is rejected.
  EXPECT_THROW(Tag::fromMap({{"id", 1}, {"name", "work"}}), ConversionError);
  EXPECT_THROW(Tag::fromMap({{"id", "x"}}), ConversionError);
}

TEST(EntryModel, KindsNameTheirTablesAndLinkKeys) {
  const std::pair<const char *, const char *> expected[] = {{"credentials", "credential"},
                                                            {"databases", "database"},
                                                            {"notes", "note"},
                                                            {"tokens", "token"},
                                                            {"servers", "server"}};
  for (EntryKind k : kAllKinds) {
    const KindInfo &info = kindInfo(k);
    // expected is indexed by the enum value, so its rows must follow the enum order.
    EXPECT_STREQ(info.table, expected[static_cast<int>(k)].first);
    EXPECT_STREQ(info.entityType, expected[static_cast<int>(k)].second);
  }
}

// Every screen is built from the field tables: a field a screen shows must
// say everything that screen needs, each screen's places must not clash, and
// a secret must be on every screen that masks it.
TEST(EntryKindTable, EveryShownFieldSaysWhatEachScreenNeeds) {
  // The template lambda runs once per entry kind, with R set to that kind.
  forEachEntryKind([]<class R>() {
    SCOPED_TRACE(R::info().table);
    std::set<int> form, detail, menu, conflict, key;
    int quick = 0;
    for (const FieldDef<R> &f : EntryTraits<R>::fields()) {
      SCOPED_TRACE(f.column);
      const FieldShows &s = f.shows;
      // True only when the member is a plain std::string, meaning a text that is always present
      // rather than an optional one.
      const bool text = std::holds_alternative<std::string R::*>(f.member);
      if (s.form.at) {
        EXPECT_TRUE(form.insert(s.form.at).second);
        EXPECT_NE(s.form.label, nullptr);
      }
      if (s.detail.at) {
        EXPECT_TRUE(detail.insert(s.detail.at).second);
        EXPECT_TRUE(s.detail.label || s.detail.labelText);
      }
      if (s.menu.at) {
        EXPECT_TRUE(menu.insert(s.menu.at).second);
        EXPECT_STRNE(s.menu.id, "");
        EXPECT_TRUE(s.menu.label || s.menu.fixedLabel);
        EXPECT_TRUE(s.menu.fieldName || s.menu.fixedMessage);
        quick += s.menu.quick ? 1 : 0;
      }
      if (s.conflict.at) {
        EXPECT_TRUE(conflict.insert(s.conflict.at).second);
        EXPECT_NE(s.conflict.label, nullptr);
      }
      if (s.key.at) {
        EXPECT_TRUE(key.insert(s.key.at).second);
        EXPECT_TRUE(text) << "the natural key joins texts that are always there";
      }
      // The search and the card read these as texts that are always there.
      if (s.searched || s.card != CardPart::None) {
        EXPECT_TRUE(text);
      }
      if (s.secret) {
        EXPECT_TRUE(text);
        EXPECT_FALSE(s.searched) << "a secret is never searched";
        EXPECT_EQ(s.card, CardPart::None) << "nor shown on a card";
        EXPECT_TRUE(s.form.at && s.detail.at && s.conflict.at) << "masked on every screen";
        EXPECT_TRUE(s.menu.at && (s.detail.copied || s.detail.copiedFixed))
            << "copied from the card and page";
        EXPECT_NE(f.cipher, Cipher::Plain);
      }
    }
    // A kind may mark at most one menu field as quick.
    EXPECT_LE(quick, 1);
    EXPECT_FALSE(key.empty()) << "the merge matches every kind by a natural key";
  });
}

// A kind's registry row says what every screen needs of it, and its places
// in each order are its own.
TEST(EntryKindTable, EveryKindsRowSaysWhatEachScreenNeeds) {
  // readAt is seeded with kLinksReadAt so that no kind can take the links' place.
  std::set<int> listAt, sectionAt, readAt = {kLinksReadAt};
  std::set<std::string> names;
  for (EntryKind k : kAllKinds) {
    const KindInfo &info = kindInfo(k);
    SCOPED_TRACE(info.table);
    EXPECT_EQ(info.kind, k);
    // Table names and entity types share one set, so no name may repeat across kinds or between
    // the two.
    EXPECT_TRUE(names.insert(info.table).second);
    EXPECT_TRUE(names.insert(info.entityType).second);
    EXPECT_TRUE(info.listAt && listAt.insert(info.listAt).second);
    EXPECT_TRUE(info.sectionAt && sectionAt.insert(info.sectionAt).second);
    EXPECT_TRUE(info.readAt && readAt.insert(info.readAt).second);
    EXPECT_TRUE(info.heading && info.entryName && info.conflictHeading);
    EXPECT_TRUE(info.form.addTitle && info.form.editTitle && info.form.addButton);
    // A form with type items must also give a message for a missing custom type, and its last item
    // must be "Otro".
    EXPECT_EQ(info.form.typeItems.empty(), info.form.customTypeMissing == nullptr);
    if (!info.form.typeItems.empty()) {
      EXPECT_STREQ(info.form.typeItems.back(), "Otro");
    }
    EXPECT_TRUE(info.detail.fallbackTitle && info.detail.loadingTitle && info.detail.notFoundText);
    // The Alert delete flow is exactly the case that carries a delete question.
    EXPECT_EQ(info.detail.deleteFlow == DeleteFlow::Alert, info.detail.deleteQuestion != nullptr);
    EXPECT_FALSE(info.columns.empty());
  }
}

// The orders the screens show the kinds in, written out here rather than
// read from the registry, so that a change of order there shows.
TEST(EntryKindTable, TheKindsComeInTheScreensOrders) {
  using K = EntryKind;
  // The add menu, the home lists and the stores' load.
  EXPECT_EQ(kindsInListOrder(),
            (std::vector<EntryKind>{K::Credential, K::Note, K::Server, K::Database, K::Token}));
  // The conflict page's sections and the favourites tab.
  EXPECT_EQ(kindsInSectionOrder(),
            (std::vector<EntryKind>{K::Credential, K::Server, K::Database, K::Token, K::Note}));
  // The vault file's lists.
  std::vector<std::string> lists;
  // File lists are read in kAllKinds order, which differs from both screen orders above.
  for (EntryKind k : kAllKinds)
    lists.push_back(kindInfo(k).fileList);
  EXPECT_EQ(lists, (std::vector<std::string>{"credentials", "databases", "notes", "tokens", "servers"}));
}
