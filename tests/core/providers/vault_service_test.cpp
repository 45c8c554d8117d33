#include "core/database/vault_database.h"
#include "core/providers/vault_service.h"
#include "support/entry_samples.h"
#include "support/test_env.h"

#include <atomic>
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

// A long work told to stop changes nothing more: from then on every commit
// is rolled back, a statement's own or a transaction's, on the open
// connection and on one opened meanwhile (whose opening goes through),
// until the refusal is lifted.
TEST_F(VaultServiceTest, CommitsAreRefusedOnceTheWorkIsToldToStop) {
  createMasterKey();
  VaultDatabase &db = VaultDatabase::instance();
  auto names = [&] {
    std::vector<std::string> out;
    for (const ColumnMap &t : db.tags().getAllTags())
      out.push_back(t["name"]);
    return out;
  };
  std::atomic<bool> stop{false};
  VaultService::refuseCommitsWhen(&stop);
  struct Lift {
    ~Lift() { VaultService::refuseCommitsWhen(nullptr); }
  } lift; // whatever happens below
  db.tags().insertTag("before the stop");
  stop = true;
  EXPECT_THROW(db.tags().insertTag("a statement"), SQLite::Exception);
  {
    SQLite::Transaction tx(db.database());
    db.tags().insertTag("in a transaction");
    EXPECT_THROW(tx.commit(), SQLite::Exception);
  }
  EXPECT_EQ(names(), std::vector<std::string>{"before the stop"});

  VaultService::deleteFile();
  EXPECT_NO_THROW(VaultService::create()) << "the new file's schema is written";
  EXPECT_THROW(db.tags().insertTag("on a new connection"), SQLite::Exception);
  EXPECT_TRUE(names().empty());

  VaultService::refuseCommitsWhen(nullptr);
  db.tags().insertTag("lifted");
  EXPECT_EQ(names(), std::vector<std::string>{"lifted"});
}

} // namespace
