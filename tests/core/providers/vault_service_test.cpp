#include "core/database/vault_database.h"
#include "core/providers/vault_service.h"
#include "support/entry_samples.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

class VaultServiceTest : public VaultFixture {};

// The count behind the receive dialog's data-loss warning takes every kind's
// rows and nothing else; holdsEntries, which guards the first start, takes
// the tags as well.
TEST_F(VaultServiceTest, EntryCountTakesEveryKindAndNoTag) {
  createMasterKey();
  VaultDatabase &db = VaultDatabase::instance();
  EXPECT_EQ(VaultService::entryCount(), 0);
  EXPECT_FALSE(VaultService::holdsEntries());

  db.tags().insertTag("only a tag");
  EXPECT_EQ(VaultService::entryCount(), 0) << "a tag is no entry";
  EXPECT_TRUE(VaultService::holdsEntries());

  int64_t expected = 0;
  forEachEntryKind([&]<class R>() {
    SCOPED_TRACE(R::info().table);
    db.entries<R>().insert(Sample<R>::make().toMap());
    EXPECT_EQ(VaultService::entryCount(), ++expected);
  });
  db.entries<Note>().insert(Sample<Note>::make().toMap());
  EXPECT_EQ(VaultService::entryCount(), expected + 1);
}

} // namespace
