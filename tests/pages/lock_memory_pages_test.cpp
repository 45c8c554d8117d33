// After the lock no secret of the pages that were open may be left in the
// process's memory: a child shows the real window with a credential's detail
// page (its password masked) and its edit page open, and the lock fires; the
// test then reads the child's whole writable memory for the password.
#include "core/crypto/crypto.h"
#include "core/database/vault_database.h"
#include "support/memory_scan.h"
#include "support/test_env.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

class LockMemoryPages : public VaultFixture {};

TEST_F(LockMemoryPages, NoSecretOfAnOpenPageIsLeftAfterTheLock) {
  createMasterKey("master");
  VaultDatabase &db = VaultDatabase::instance();
  QTemporaryDir vault; // the child's; this process lets go of it before the child starts
  ASSERT_TRUE(vault.isValid());
  db.setDirectory(vault.path());
  db.createDatabase(); // the child's vault
  // A short password lives in the form's small strings, a long one on the heap.
  const std::vector<memory_scan::Needle> needles = {
      {"short password", memory_scan::randomToken("Pw", 5)},
      {"long password", memory_scan::randomToken("Password-", 20)}};
  db.entries<Credential>().insert(ColumnMap{{"id", "c1"},
                                            {"service_name", "Mail"},
                                            {"username", "ana"},
                                            {"email", "ana@example.org"},
                                            {"password", needles[1].text},
                                            {"created_at", "2024-01-01T00:00:00.000"},
                                            {"modified_at", "2024-01-01T00:00:00.000"}});
  db.entries<Credential>().insert(ColumnMap{{"id", "c2"},
                                            {"service_name", "Bank"},
                                            {"username", "ana"},
                                            {"email", "ana@example.org"},
                                            {"password", needles[0].text},
                                            {"created_at", "2024-01-01T00:00:00.000"},
                                            {"modified_at", "2024-01-01T00:00:00.000"}});
  const std::string salt = keys().entries[kSaltKey];
  const std::string key = keys().entries[kDerivedKey];
  db.setDirectory(dir_->path());

  for (const char *id : {"c1", "c2"}) {
    SCOPED_TRACE(id);
    std::vector<memory_scan::Needle> all = needles;
    all.push_back({"control", salt}); // the child's key store holds it still
    memory_scan::ChildScan run = memory_scan::runAndScan(
        {QUORV_LOCK_PAGES_CHILD, vault.path().toStdString(), salt, key, id}, "locked", all);
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0)
        << "status " << run.status << "; the child said: " << run.said;
    if (run.readable == 0)
      GTEST_SKIP() << "this system does not let a parent read its child's memory";
    bool saltSeen = false;
    for (const memory_scan::Hit &h : run.hits) {
      if (h.what == "control")
        saltSeen = true;
      else
        ADD_FAILURE() << h.what << " (" << h.encoding << ") in " << h.mapping;
    }
    // The scan sees the child's memory: the salt it was given is there.
    EXPECT_TRUE(saltSeen) << run.readable << " bytes read";
  }
}

} // namespace
