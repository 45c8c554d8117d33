#include "core/database/vault_database.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <array>

namespace {

VaultDatabase &db() {
  return VaultDatabase::instance();
}

std::string tagId(const std::string &name) {
  for (const ColumnMap &t : db().tags().getAllTags())
    if (t["name"] == name)
      return t["id"];
  ADD_FAILURE() << "no tag " << name;
  return "";
}

std::vector<std::string> names(const std::string &entityId, const std::string &type) {
  std::vector<std::string> out;
  for (const ColumnMap &t : db().tags().getTagsForEntity(entityId, type))
    out.push_back(t["name"]);
  return out;
}

int64_t count(const std::string &sql) {
  return db().database().execAndGet(sql).getInt64();
}

using Names = std::vector<std::string>;

} // namespace

class Tags : public VaultFixture {};

TEST_F(Tags, LinksJoinTagsInTheOrderTheyWereMadeAndPerKind) {
  db().tags().insertTag("alpha");
  db().tags().insertTag("beta");
  db().tags().insertTag("gamma");
  EXPECT_EQ(tagId("alpha").size(), 26u);
  EXPECT_EQ(names("E", "note"), Names{});
  db().tags().addTagToEntity("E", tagId("gamma"), "note");
  db().tags().addTagToEntity("E", tagId("alpha"), "note");
  db().tags().addTagToEntity("E", tagId("beta"), "credential");
  EXPECT_EQ(names("E", "note"), (Names{"gamma", "alpha"}));
  EXPECT_EQ(names("E", "credential"), Names{"beta"});

  const ColumnMap row = db().tags().getTagsForEntity("E", "credential")[0];
  EXPECT_EQ(row.size(), 2u);
  EXPECT_TRUE(row.contains("id") && row.contains("name"));

  EXPECT_EQ(db().tags().deleteTag(tagId("gamma")), 1);
  EXPECT_EQ(names("E", "note"), Names{"alpha"});
  EXPECT_EQ(count("SELECT COUNT(*) FROM entity_tags WHERE entity_id = 'E'"), 3) << "links stay";

  EXPECT_EQ(db().tags().removeTagFromEntity("E", tagId("alpha"), "credential"), 0) << "wrong kind";
  EXPECT_EQ(db().tags().removeTagFromEntity("E", tagId("alpha"), "note"), 1);
  const auto links = db().tags().getAllEntityTags();
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[1]["entity_type"], "credential");
}

TEST_F(Tags, ConstraintsFailAndChangeNothing) {
  db().tags().insertTag("Work");
  EXPECT_NO_THROW(db().tags().insertTag("work")) << "names compare case-sensitively";
  EXPECT_THROW(db().tags().insertTag("Work"), SQLite::Exception);
  EXPECT_THROW(db().tags().updateTag(tagId("work"), "Work"), SQLite::Exception);
  EXPECT_EQ(db().tags().getAllTags().size(), 2u);
  EXPECT_EQ(tagId("work").size(), 26u);

  db().tags().addTagToEntity("E", tagId("Work"), "server");
  EXPECT_THROW(db().tags().addTagToEntity("E", tagId("Work"), "server"), SQLite::Exception);
  EXPECT_EQ(db().tags().getAllEntityTags().size(), 1u);

  EXPECT_EQ(db().tags().updateTag("nobody", "x"), 0);
  EXPECT_EQ(db().tags().deleteTag("nobody"), 0);
  EXPECT_EQ(db().tags().updateTag(tagId("work"), "home"), 1);
  EXPECT_EQ(tagId("home").size(), 26u);
}

TEST_F(Tags, ImportedLinksAndTagsAreWrittenAsTexts) {
  const ColumnMap link = {{"entity_id", "E"}, {"tag_id", "T"}, {"entity_type", "note"}};
  db().tags().insertEntityTagFromMap(link);
  db().tags().insertEntityTagFromMap(link);
  EXPECT_EQ(db().tags().getAllEntityTags().size(), 1u) << "the same link twice leaves one row";
  db().tags().insertEntityTagFromMap({{"entity_id", 7}});
  const ColumnMap partial = db().tags().getAllEntityTags().at(1);
  EXPECT_EQ(partial["entity_id"], "7");
  EXPECT_EQ(partial["tag_id"], "");

  db().tags().insertTagFromMap({{"id", "T"}});
  db().tags().insertTagFromMap({{"name", "fresh"}});
  EXPECT_EQ(names("E", "note"), Names{""}) << "a tag row without a name is stored with \"\"";
  EXPECT_EQ(tagId("fresh").size(), 26u) << "a tag row without id gets a new ULID";

  db().tags().insertTagFromMap({{"id", "T"}, {"name", "renamed"}});
  EXPECT_EQ(names("E", "note"), Names{"renamed"}) << "the same id takes the file's name";
  EXPECT_EQ(db().tags().getAllTags().size(), 2u);
}

// A file's tag whose name a local tag holds under another id replaces the
// local row; the local links move to the file's id so no entry loses it.
TEST_F(Tags, ImportedTagWithALocalNameKeepsTheLocalEntriesTagged) {
  db().tags().insertTag("work");
  const std::string local = tagId("work");
  db().tags().addTagToEntity("C1", local, "credential");
  db().tags().addTagToEntity("N1", local, "note");
  db().tags().insertTagFromMap({{"id", "FILE-ID"}, {"name", "work"}});

  const auto tags = db().tags().getAllTags();
  ASSERT_EQ(tags.size(), 1u);
  EXPECT_EQ(tags[0]["id"], "FILE-ID");
  EXPECT_EQ(names("C1", "credential"), Names{"work"});
  EXPECT_EQ(names("N1", "note"), Names{"work"});
  EXPECT_EQ(count("SELECT COUNT(*) FROM entity_tags WHERE tag_id = '" + local + "'"), 0);
}

TEST_F(Tags, ImportedTagMergingTwoLocalTagsLeavesOneLinkPerEntry) {
  // Locally the file's id X names "old", and "work" lives under Y; an entry
  // carries both. The file says X is "work".
  db().tags().insertTagFromMap({{"id", "X"}, {"name", "old"}});
  db().tags().insertTagFromMap({{"id", "Y"}, {"name", "work"}});
  db().tags().insertTag("other");
  db().tags().addTagToEntity("E", "X", "token");
  db().tags().addTagToEntity("E", tagId("other"), "token");
  db().tags().addTagToEntity("E", "Y", "token");
  db().tags().addTagToEntity("F", "Y", "token");

  db().tags().insertTagFromMap({{"id", "X"}, {"name", "work"}});
  EXPECT_EQ(db().tags().getAllTags().size(), 2u);
  EXPECT_EQ(names("E", "token"), (Names{"work", "other"}));
  EXPECT_EQ(names("F", "token"), Names{"work"});
  EXPECT_EQ(count("SELECT COUNT(*) FROM entity_tags WHERE tag_id = 'Y'"), 0);
}

// Many links at once end exactly as the rows one by one would leave them:
// the same links in the same order (which is the order of an entry's tags).
TEST_F(Tags, ManyImportedLinksEndAsOneByOne) {
  using Link = std::array<const char *, 3>;
  struct Case {
    const char *name;
    std::vector<Link> stored;
    std::vector<Link> rows;
  };
  const Link a{"A", "T1", "note"}, b{"B", "T1", "note"}, c{"A", "T2", "note"}, d{"A", "T1", "server"},
      e{"E", "T3", "credential"};
  const Case cases[] = {
      {"the vault's own links", {a, b, c, d}, {a, b, c, d}},
      {"an empty vault", {}, {a, b, c}},
      {"no rows", {a, b}, {}},
      {"the file's order differs", {a, b, c, d}, {c, a, d, b}},
      {"a link no row names comes last", {a, b, e}, {a, b}},
      {"one no row names in between", {a, e, b, c}, {a, b, c}},
      {"new links among known ones", {a, b}, {a, e, b, c}},
      {"a row named twice", {a, b, c}, {a, b, a, c}},
      {"a tail that stands", {e, a, b}, {a, b, c}},
  };
  auto linksNow = [] {
    std::vector<std::string> out;
    for (const ColumnMap &l : db().tags().getAllEntityTags())
      out.push_back(l["entity_id"].get<std::string>() + "/" + l["tag_id"].get<std::string>() + "/" +
                    l["entity_type"].get<std::string>());
    return out;
  };
  auto store = [](const std::vector<Link> &links) {
    db().database().exec("DELETE FROM entity_tags");
    for (const Link &l : links)
      db().tags().addTagToEntity(l[0], l[1], l[2]);
  };
  for (const Case &tc : cases) {
    SCOPED_TRACE(tc.name);
    std::vector<ColumnMap> rows;
    for (const Link &l : tc.rows)
      rows.push_back({{"entity_id", l[0]}, {"tag_id", l[1]}, {"entity_type", l[2]}});
    std::vector<const ColumnMap *> pointers;
    for (const ColumnMap &r : rows)
      pointers.push_back(&r);

    store(tc.stored);
    for (const ColumnMap &r : rows)
      db().tags().insertEntityTagFromMap(r);
    const std::vector<std::string> oneByOne = linksNow();

    store(tc.stored);
    db().tags().insertEntityTagsFromMaps(pointers);
    EXPECT_EQ(linksNow(), oneByOne);
  }
}

// The index the home screen groups by: each listed entry's tags by its
// position, in the order the links were made, whether an entry's links came
// one after another or not; entries that share an id share its tags; links of
// a type not listed, of an id not listed or to a deleted tag are passed over.
TEST_F(Tags, LinkIndexGivesEachListedEntryItsTagsInLinkOrder) {
  for (const char *name : {"x", "y", "z", "gone"})
    db().tags().insertTag(name);
  const std::array<const char *, 3> made[] = {
      {"A", "z", "note"},       // an entry's links one after another
      {"A", "x", "note"},       // its second
      {"B", "y", "note"},       // the next entry's
      {"A", "y", "note"},       // back to an earlier entry
      {"C", "x", "credential"}, // another list between
      {"C", "y", "note"},       // the list goes on
      {"D", "x", "note"},       // with the next entry
      {"B", "z", "server"},     // a type not listed
      {"Q", "x", "note"},       // an id not listed
      {"C", "gone", "note"},    // its tag is deleted below
      {"D", "z", "credential"}, // an id the list holds twice
  };
  for (const auto &[entity, tag, type] : made)
    db().tags().addTagToEntity(entity, tagId(tag), type);
  db().tags().deleteTag(tagId("gone"));

  const std::vector<TagLinkIndex::List> lists = {
      {"note", {"A", "B", "C", "D"}},
      {"credential", {"D", "C", "D"}},
      {"token", {}},
  };
  const std::vector<std::vector<Names>> expected = {
      {{"z", "x", "y"}, {"y"}, {"y"}, {"x"}},
      {{"z"}, {"x"}, {"z"}},
      {},
  };
  const TagLinkIndex index = db().tags().linkIndex(lists);
  EXPECT_EQ(index.names.size(), 3u);
  ASSERT_EQ(index.lists.size(), lists.size());
  for (size_t k = 0; k < lists.size(); ++k) {
    SCOPED_TRACE(lists[k].entityType);
    const TagLinkIndex::Links &links = index.lists[k];
    ASSERT_EQ(links.offsets.size(), lists[k].ids.size() + 1);
    for (size_t i = 0; i < lists[k].ids.size(); ++i) {
      Names got;
      for (uint32_t t = links.offsets[i]; t < links.offsets[i + 1]; ++t)
        got.push_back(index.names.at(links.tags.at(t)));
      EXPECT_EQ(got, expected[k][i]) << "entry " << i;
    }
  }
}
