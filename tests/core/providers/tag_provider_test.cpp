/*
 * Checks TagProvider against the test vault. Each add reloads the list, and every rename, link,
 * unlink, delete and clear notifies, while looking up an entry's tags never does. A duplicate name
 * throws before any reload. A stored name that cannot be converted makes loadTags throw, leaving
 * isLoading true and the old list in place.
 */
#include "core/database/vault_database.h"
#include "core/providers/tag_provider.h"
#include "support/test_env.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

class TagStore : public VaultFixture {
protected:
  TagProvider store;
  // The spy is declared after the store it watches, since members are initialised in declaration
  // order.
  QSignalSpy spy{&store, &NotifyingStore::changed};
};

TEST_F(TagStore, LoadsAndChangesTheListWithNotifications) {
  EXPECT_FALSE(store.isLoading());
  std::vector<bool> loadingSeen;
  QObject::connect(&store, &NotifyingStore::changed, [&] { loadingSeen.push_back(store.isLoading()); });

  store.addTag("work");
  store.addTag("home");
  // Each add emits twice, once with isLoading true before the reload and once with it false after.
  EXPECT_EQ(loadingSeen, (std::vector<bool>{true, false, true, false})) << "each add reloads";
  ASSERT_EQ(store.tags().size(), 2u);
  const std::string work = store.tags()[0].id;

  store.updateTag(work, "office");
  EXPECT_EQ(store.tags()[0].name, "office");
  EXPECT_EQ(VaultDatabase::instance().tags().getAllTags()[0]["name"], "office");
  store.updateTag("nobody", "x");
  // Four notifications come from the two adds and one from each rename, including the rename of an
  // unknown id.
  EXPECT_EQ(spy.count(), 6) << "a rename notifies in every case";

  store.addTagToEntity("E", work, "note");
  EXPECT_EQ(spy.count(), 7);
  const auto tags = store.getTagsForEntity("E", "note");
  ASSERT_EQ(tags.size(), 1u);
  EXPECT_EQ(tags[0].name, "office");
  EXPECT_EQ(spy.count(), 7) << "looking up an entry's tags never notifies";
  store.removeTagFromEntity("E", work, "note");
  EXPECT_EQ(spy.count(), 8);
  EXPECT_TRUE(store.getTagsForEntity("E", "note").empty());

  store.deleteTag(work);
  EXPECT_EQ(store.tags().size(), 1u);
  EXPECT_EQ(spy.count(), 9);
  store.clear();
  EXPECT_TRUE(store.tags().empty());
  EXPECT_EQ(spy.count(), 10);
}

TEST_F(TagStore, FailuresKeepTheOldList) {
  store.addTag("work");
  spy.clear();
  EXPECT_THROW(store.addTag("work"), SQLite::Exception);
  EXPECT_EQ(spy.count(), 0) << "a duplicate name is not reloaded";

  // The name is stored as a blob rather than text, so converting it during loadTags fails.
  VaultDatabase::instance().database().exec("INSERT INTO tags (id, name) VALUES ('bad', X'00')");
  EXPECT_THROW(store.loadTags(), ConversionError);
  EXPECT_TRUE(store.isLoading()) << "a failed load stays loading";
  EXPECT_EQ(store.tags().size(), 1u);
  store.clear();
  // clear leaves the flag where the failed load set it.
  EXPECT_TRUE(store.isLoading()) << "clear leaves isLoading alone";
}
