/*
 * Typed tests run EntryProvider for every kind in AllKinds against the test vault, counting
 * changed notifications with a QSignalSpy. They check that the in-memory list follows load, add,
 * update, remove and clear, and that loadFrom installs a list read elsewhere and returns the
 * former one. They also check that failing calls keep the old list and that toggling a favourite
 * writes only the flag. One extra credential test covers a row that can be added but not updated
 * whole.
 */
#include "core/crypto/errors.h"
#include "core/database/vault_database.h"
#include "core/platform/default_secure_store.h"
#include "core/providers/credential_provider.h"
#include "core/providers/database_provider.h"
#include "core/providers/note_provider.h"
#include "core/providers/server_provider.h"
#include "core/providers/token_provider.h"
#include "support/entry_samples.h"
#include "support/test_env.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {
VaultDatabase &db() {
  return VaultDatabase::instance();
}

// Scans every row of kind R and returns the map of the one whose id matches, or a null map when
// none does. The tests use is_null on it to see that a row was deleted.
template <class R> ColumnMap rowOf(const std::string &id) {
  for (const R &r : db().entries<R>().getAll())
    if (r.id == id)
      return r.toMap();
  return nullptr;
}
} // namespace

template <class R> class EntryProviderTest : public VaultFixture {
protected:
  void SetUp() override {
    VaultFixture::SetUp();
    // Loading and updating entries need the master key; the failure test removes it from the
    // fixture's keys to make them throw.
    createMasterKey();
  }
  EntryProvider<R> store_;
  // The spy is declared after store_ because members are initialised in declaration order, and the
  // spy needs the store to exist.
  QSignalSpy spy_{&store_, &NotifyingStore::changed};
};
TYPED_TEST_SUITE(EntryProviderTest, AllKinds);

TYPED_TEST(EntryProviderTest, LoadAddUpdateDeleteKeepTheListInStep) {
  using R = TypeParam;
  auto &store = this->store_;
  auto &spy = this->spy_;
  EXPECT_TRUE(store.entries().empty());
  EXPECT_FALSE(store.getById("x"));

  db().entries<R>().insert(Sample<R>::make("A").toMap());
  store.load();
  EXPECT_EQ(spy.count(), 2) << "before and after the read";
  ASSERT_EQ(store.entries().size(), 1u);

  store.add(Sample<R>::make());
  EXPECT_EQ(spy.count(), 3);
  ASSERT_EQ(store.entries().size(), 2u);
  // The list holds the record as passed in, still without an id, not the id the database insert
  // assigned.
  EXPECT_FALSE(store.entries()[1].id) << "the record as given, without the id the insert made";
  EXPECT_EQ(db().entries<R>().getAll().size(), 2u);

  EntryChanges edit;
  edit.title = "edited";
  store.update(store.entries()[0].copyWith(edit));
  EXPECT_EQ(spy.count(), 4);
  EXPECT_EQ(store.getById("A")->toMap()[Sample<R>::title], "edited");
  EXPECT_EQ(rowOf<R>("A")[Sample<R>::title], "edited");

  db().entries<R>().insert(Sample<R>::make("B").toMap());
  // B is in the database but not in the list: the row is updated, but the list and the
  // notifications stay as they were.
  store.update(Sample<R>::make("B").copyWith(edit));
  EXPECT_EQ(rowOf<R>("B")[Sample<R>::title], "edited") << "the row is written";
  EXPECT_EQ(spy.count(), 4) << "an id not in the list neither changes it nor notifies";
  EXPECT_EQ(store.entries().size(), 2u);

  store.remove("B");
  EXPECT_EQ(spy.count(), 5) << "notifies also when no element was removed";
  EXPECT_TRUE(rowOf<R>("B").is_null());
  store.remove("A");
  EXPECT_EQ(store.entries().size(), 1u);

  store.clear();
  // The count is 7 because the remove of A made 6 and clear adds one more.
  EXPECT_EQ(spy.count(), 7);
  EXPECT_TRUE(store.entries().empty());
  store.load();
  // The row left is the entry added without an id. A fresh load finds it again because clear only
  // emptied the list.
  EXPECT_EQ(store.entries().size(), 1u) << "clear never touches the database";
}

TYPED_TEST(EntryProviderTest, ALoadFromAListReadElsewhereHandsTheFormerListBack) {
  using R = TypeParam;
  auto &store = this->store_;
  auto &spy = this->spy_;
  db().entries<R>().insert(Sample<R>::make("A").toMap());
  store.load();
  spy.clear();
  const uint64_t revision = store.revision();

  // The second argument carries a failure from the outside read; null means the read succeeded and
  // the given list is installed.
  std::vector<R> former = store.loadFrom({Sample<R>::make("B"), Sample<R>::make("C")}, nullptr);
  EXPECT_EQ(spy.count(), 2) << "before and after, as a load";
  EXPECT_NE(store.revision(), revision);
  ASSERT_EQ(store.entries().size(), 2u);
  EXPECT_EQ(store.entries()[0].id, "B");
  ASSERT_EQ(former.size(), 1u) << "the caller frees the former list where it likes";
  EXPECT_EQ(former[0].id, "A");

  // With a failure passed in, loadFrom notifies once, rethrows it, and keeps B and C in the list
  // instead of D.
  EXPECT_THROW(store.loadFrom({Sample<R>::make("D")}, std::make_exception_ptr(VaultError("unreadable"))),
               VaultError);
  EXPECT_EQ(spy.count(), 3) << "a failed load has notified once";
  ASSERT_EQ(store.entries().size(), 2u) << "and keeps the list";
  EXPECT_EQ(store.entries()[1].id, "C");
}

TYPED_TEST(EntryProviderTest, FailuresLeaveTheListAsItWas) {
  using R = TypeParam;
  auto &store = this->store_;
  auto &spy = this->spy_;
  db().entries<R>().insert(Sample<R>::make("A").toMap());
  store.load();
  spy.clear();

  // A, already stored, is added again, so the insert throws and neither the list nor the signal
  // moves.
  EXPECT_THROW(store.add(Sample<R>::make("A")), SQLite::Exception);
  EXPECT_EQ(spy.count(), 0);
  EXPECT_EQ(store.entries().size(), 1u);

  this->keys().entries.clear();
  // Without dropping the cache, the cached master key would still answer and the load would
  // succeed. The cast relies on the default store being a CachedSecureStore.
  static_cast<CachedSecureStore &>(defaultSecureStore()).dropCache();
  EXPECT_THROW(store.load(), VaultError);
  EXPECT_EQ(spy.count(), 1) << "a failed load has notified once";
  EXPECT_EQ(store.entries().size(), 1u) << "and keeps the old list";

  EntryChanges edit;
  edit.title = "lost";
  EXPECT_THROW(store.update(store.entries()[0].copyWith(edit)), VaultError);
  EXPECT_NE(store.entries()[0].toMap()[Sample<R>::title], "lost");
}

TYPED_TEST(EntryProviderTest, ToggleFavoriteFlipsListAndRowAndWritesOnlyTheFlag) {
  using R = TypeParam;
  auto &store = this->store_;
  auto &spy = this->spy_;
  R r = Sample<R>::make("A");
  r.isFavorite = false;
  // The record's own tags are reset, and two tags are linked only through the tag table. This
  // makes the raw tags column read further down show whether the toggle wrote more than the flag.
  r.tags.reset();
  db().entries<R>().insert(r.toMap());
  db().tags().insertTag("one");
  db().tags().insertTag("two");
  for (const ColumnMap &t : db().tags().getAllTags())
    db().tags().addTagToEntity("A", t["id"], R::info().entityType);
  store.load();
  spy.clear();

  // An id that is not in the list neither writes nor notifies.
  store.toggleFavorite("nobody");
  EXPECT_EQ(spy.count(), 0);

  store.toggleFavorite("A");
  EXPECT_EQ(spy.count(), 1);
  EXPECT_TRUE(store.getById("A")->isFavorite);
  EXPECT_TRUE(db().entries<R>().getAll()[0].isFavorite);
  SQLite::Statement raw(db().database(), std::string("SELECT tags FROM ") + R::info().table);
  raw.executeStep();
  EXPECT_EQ(raw.getColumn(0).getString(), "") << "only \"is_favorite\" is written, not the joined tags";

  store.toggleFavorite("A");
  const R back = db().entries<R>().getAll()[0];
  EXPECT_FALSE(back.isFavorite);
  EXPECT_FALSE(store.getById("A")->isFavorite);
  // Toggling leaves modified_at and modification_count as first inserted.
  EXPECT_EQ(back.modifiedAt, r.modifiedAt);
  EXPECT_EQ(back.modificationCount, r.modificationCount);
}

class CredentialStore : public VaultFixture {};

TEST_F(CredentialStore, AToggleWritesTheFlagAloneAlsoForARowAWholeUpdateRefuses) {
  createMasterKey();
  // A credential without dates can be stored, but not updated whole.
  Credential c("C", "svc", "u", "e", "p", std::nullopt, false, std::nullopt, std::nullopt, std::nullopt);
  CredentialProvider store;
  store.add(c);
  QSignalSpy spy(&store, &NotifyingStore::changed);
  // The toggle writes only the flag, so it succeeds on this dateless row where a whole update
  // would be refused.
  EXPECT_NO_THROW(store.toggleFavorite("C"));
  EXPECT_TRUE(store.entries()[0].isFavorite);
  EXPECT_TRUE(db().entries<Credential>().get("C").isFavorite);
  EXPECT_EQ(spy.count(), 1);
}
