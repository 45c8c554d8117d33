// After the lock no secret of the pages that were open may be left in the
// process's memory: a child shows the real window with one page or tab open
// as the user left it, and the lock fires; the test then reads the child's
// whole writable memory for what that page showed.
#include "core/crypto/crypto.h"
#include "core/database/vault_database.h"
#include "entry_views/entry_kind_view.h"
#include "support/entry_samples.h"
#include "support/memory_scan.h"
#include "support/test_env.h"
#include "support/test_relay.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

class LockMemoryPages : public VaultFixture {};

// One run of the child: what it opens, and what must be gone after the lock.
struct Case {
  std::string name;
  std::vector<std::string> opens; // the child's arguments after the key
  std::vector<memory_scan::Needle> needles;
};

// Stores `map` as an entry of `kind`; gives the id it was stored under.
std::string insert(EntryKind kind, ColumnMap map) {
  VaultDatabase &db = VaultDatabase::instance();
#define QUORV_INSERT_KIND(k, record)                                                                         \
  if (kind == EntryKind::k)                                                                                  \
    db.entries<record>().insert(map);
  QUORV_ENTRY_KINDS(QUORV_INSERT_KIND)
#undef QUORV_INSERT_KIND
  return map["id"];
}

ColumnMap sample(EntryKind kind, const std::string &id) {
#define QUORV_SAMPLE_KIND(k, record)                                                                         \
  if (kind == EntryKind::k)                                                                                  \
    return Sample<record>::make(id).toMap();
  QUORV_ENTRY_KINDS(QUORV_SAMPLE_KIND)
#undef QUORV_SAMPLE_KIND
  return {};
}

TEST_F(LockMemoryPages, NothingAPageOrTabShowedIsLeftAfterTheLock) {
  createMasterKey("master");
  VaultDatabase &db = VaultDatabase::instance();
  QTemporaryDir vault; // the child's; this process lets go of it before the child starts
  ASSERT_TRUE(vault.isValid());
  db.setDirectory(vault.path());
  db.createDatabase(); // the child's vault
  std::vector<Case> cases;

  // A short password lives in the form's small strings, a long one on the heap.
  const memory_scan::Needle shortPassword{"short password", memory_scan::randomToken("Pw", 5)};
  const memory_scan::Needle longPassword{"long password", memory_scan::randomToken("Password-", 20)};
  for (const auto &[id, needle] : {std::pair{"c1", longPassword}, std::pair{"c2", shortPassword}}) {
    ColumnMap map = sample(EntryKind::Credential, id);
    map["password"] = needle.text;
    cases.push_back(
        {std::string("edit page over the masked detail page, ") + id,
         {"edit", entryKindView(EntryKind::Credential).entityType, insert(EntryKind::Credential, map)},
         {needle}});
  }

  // A note short enough for its card to show it whole, and a long one of
  // several lines on its page.
  const char *note = entryKindView(EntryKind::Note).entityType;
  const memory_scan::Needle shortNote{"note on its card", memory_scan::randomToken("N", 8)};
  const memory_scan::Needle longNote{"note on its page", memory_scan::randomToken("Nota ", 24)};
  ColumnMap card = sample(EntryKind::Note, "n1");
  card["content"] = shortNote.text;
  insert(EntryKind::Note, card);
  ColumnMap page = sample(EntryKind::Note, "n2");
  page["content"] = "primera línea\n" + longNote.text + "\núltima línea";
  cases.push_back({"the notes' tab", {"tab", note}, {shortNote}});
  cases.push_back({"a note's page", {"show", note, insert(EntryKind::Note, page)}, {longNote}});

  // Every kind with a secret on its detail page, each secret revealed.
  for (EntryKind kind : kAllKinds) {
    const EntryKindView &view = entryKindView(kind);
    const std::string id = std::string("s-") + view.entityType;
    ColumnMap map = sample(kind, id);
    std::vector<memory_scan::Needle> secrets;
    for (const DetailRowDef &row : view.detail.rows)
      if (row.secret) {
        secrets.push_back(
            {std::string(view.entityType) + " " + row.column, memory_scan::randomToken("Secret-", 16)});
        map[row.column] = secrets.back().text;
      }
    if (secrets.empty())
      continue;
    cases.push_back({std::string("revealed on the detail page of a ") + view.entityType,
                     {"reveal", view.entityType, insert(kind, map)},
                     secrets});
  }

  // The send dialog's code, as the dialog holds and shows it. The relay's
  // answer itself (UTF-8) also passes through the network's and the JSON
  // reader's own buffers, which this code does not own. The relay answers on
  // a thread of its own while this one waits on the child.
  const memory_scan::Needle code{"sync code", memory_scan::randomToken("K", 12), true};
  QSemaphore relayReady;
  std::string relayUrl;
  const auto stop = [](QThread *t) {
    t->quit();
    t->wait();
    delete t;
  };
  std::unique_ptr<QThread, decltype(stop)> relayThread(
      QThread::create([&] {
        TestRelay relay;
        const QJsonObject link{
            {"download_url", relay.baseUrl() + "/download/" + QString::fromStdString(code.text)}};
        relay.script({.status = 200, .body = QJsonDocument(link).toJson(QJsonDocument::Compact)});
        relayUrl = relay.baseUrl().toStdString();
        QEventLoop loop;
        relayReady.release();
        loop.exec();
      }),
      stop);
  relayThread->start();
  relayReady.acquire();
  cases.push_back({"the sync send dialog", {"send", relayUrl}, {code}});

  const std::string salt = keys().entries[kSaltKey];
  const std::string key = keys().entries[kDerivedKey];
  db.setDirectory(dir_->path());

  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<memory_scan::Needle> all = c.needles;
    all.push_back({"control", salt}); // the child's key store holds it still
    std::vector<std::string> args = {QUORV_LOCK_PAGES_CHILD, vault.path().toStdString(), salt, key};
    args.insert(args.end(), c.opens.begin(), c.opens.end());
    memory_scan::ChildScan run = memory_scan::runAndScan(args, "locked", all);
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
