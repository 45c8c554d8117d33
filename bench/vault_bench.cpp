// A vault of 10,000 entries (2,000 per kind, two tags each) in a temporary
// folder, with the in-memory key store behind the process-wide cached handle.
// Measures the inserts, a full load of the five kinds against a plain scan of
// the same rows without decryption, warm and in a fresh process, and the key
// store reads of one load.
#include "bench_vault.h"
#include "core/database/vault_database.h"
#include "core/database/vault_file.h"
#include "core/platform/default_secure_store.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace bench;

const std::string kDate = "2024-03-01T10:15:30.123456";
std::string fixedDate() {
  return kDate;
}

double medianMs(const std::function<void()> &fn, int runs = 7) {
  std::vector<double> t;
  fn(); // warm-up
  for (int i = 0; i < runs; ++i)
    t.push_back(ms(fn));
  return median(std::move(t));
}

volatile size_t sink;

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  if (argc == 4 && std::string(argv[1]) == "--cold")
    return coldRun(argv[2], QString::fromLocal8Bit(argv[3]));
  QTemporaryDir dir;
  auto backend = std::make_unique<MemorySecureStore>();
  MemorySecureStore *keys = backend.get();
  setDefaultSecureStoreBackend(std::move(backend));
  VaultDatabase &db = VaultDatabase::instance();
  db.setDirectory(dir.path());
  EncryptionHelper(defaultSecureStore()).storeMasterPassword("bench master password");

  const std::vector<std::string> tagIds = insertTags(db);

  std::vector<SeededEntry> entries;
  const double insertMs = ms([&] {
    for (int i = 0; i < kPerKind; ++i)
      insertOneOfEach(db, /*fav=*/false, fixedDate, &entries);
  });
  db.database().exec("BEGIN");
  linkTags(db, entries, tagIds);
  db.database().exec("COMMIT");

  size_t loaded = 0;
  auto fullLoad = [&] {
    VaultLoad load = db.loadAll();
    loaded = 0;
    forEachEntryKind([&]<class R>() { loaded += load.part<R>().entries.size(); });
  };
  // The kinds' loads one by one, as a single kind's reload reads it.
  auto kindLoads = [&] {
    loaded = 0;
    forEachEntryKind([&]<class R>() { loaded += db.entries<R>().getAll().size(); });
  };
  auto plain = [&](bool entriesOnly) { sink = plainScan(db.database(), entriesOnly); };

  const double loadMs = medianMs(fullLoad);
  const double kindLoadsMs = medianMs(kindLoads);
  const double scanMs = medianMs([&] { plain(false); });
  const double entryScanMs = medianMs([&] { plain(true); });

  // The first load after opening, and the plain scan, each in a fresh
  // process (its caches, its heap and its code all cold), taken in turns.
  const std::string salt = keys->entries.at("SALT_FOR_PASSWORD");
  const std::string key = keys->entries.at("MASTER_PASSWORD_DERIVED");
  std::vector<double> coldLoads, coldScans;
  {
    QTemporaryDir elsewhere; // lets go of the vault's lock, so the children can open it
    db.closeDatabase();
    db.setDirectory(elsewhere.path());
    for (int i = 0; i < 5; ++i) {
      coldLoads.push_back(inFreshProcess({"--cold", "load", dir.path()}, salt, key));
      coldScans.push_back(inFreshProcess({"--cold", "scan", dir.path()}, salt, key));
    }
    db.setDirectory(dir.path());
  }
  const double coldLoadMs = median(coldLoads), coldScanMs = median(coldScans);

  static_cast<CachedSecureStore &>(defaultSecureStore()).dropCache();
  const int readsBefore = keys->reads;
  fullLoad();
  const int loadReads = keys->reads - readsBefore;

  // The vault file: an export, and its import back into the same vault,
  // where nothing differs.
  const std::string password = "bench master password";
  std::string file;
  const double exportMs = medianMs([&] { file = db.transfer().exportDatabaseToBytes(password).value(); });
  // The sealing alone, of an inner text as large as this export's.
  const std::string innerText(file.size() / 4 * 3, 'x');
  const crypto::Bytes sealKey(32, 7);
  const double sealMs = medianMs([&] { sink = vault_file::build(innerText, "salt", sealKey).size(); });
  std::optional<ColumnMap> inner;
  const double openMs =
      medianMs([&] { inner = db.transfer().importDatabaseFromBytes(file, password).value().content; });
  EntryLists imported;
  ImportConflictResult result;
  const double detectMs = medianMs([&] {
    forEachEntryKind([&]<class R>() {
      EntryList<R> &list = std::get<EntryList<R>>(imported);
      list.clear();
      for (const auto &map : inner.value()[R::info().fileList])
        list.push_back(R::fromMap(map));
    });
    result = db.merge().detectConflicts(imported);
  });
  const bool differs = result.hasConflicts();
  const double mergeMs = ms([&] { db.merge().applyImportDecisions(result, ImportDecisions(), imported); });

  // For comparison: the same inserts inside one transaction, in a second vault.
  QTemporaryDir dir2;
  db.setDirectory(dir2.path());
  const double batchedMs = ms([&] {
    db.database().exec("BEGIN");
    for (int i = 0; i < kPerKind; ++i)
      insertOneOfEach(db, /*fav=*/false, fixedDate, nullptr);
    db.database().exec("COMMIT");
  });
  db.deleteDatabaseFile();

  std::printf("entries: %zu (%d per kind, 2 tags each, %d tags)\n", loaded, kPerKind, kTags);
  std::printf("insert 10,000 entries (one statement each): %.1f ms (%.1f us per entry)\n", insertMs,
              insertMs * 1000.0 / static_cast<double>(entries.size()));
  std::printf("the same inserts inside one transaction: %.1f ms\n", batchedMs);
  std::printf("full load, the five kinds with the links read once: %.2f ms\n", loadMs);
  std::printf("getCredentials and its four twins one by one: %.2f ms\n", kindLoadsMs);
  std::printf("plain scan of the entry rows alone: %.2f ms (load/that: %.2f)\n", entryScanMs,
              loadMs / entryScanMs);
  std::printf("plain scan of the same rows (entries, tags, links once), no decryption: %.2f ms\n", scanMs);
  std::printf("cold, in a fresh process, median of 5: full load %.2f ms, plain scan %.2f ms\n", coldLoadMs,
              coldScanMs);
  std::printf("key store backend reads of one full load (cold cache): %d\n", loadReads);
  std::printf("vault file export: %.2f ms (%zu bytes)\n", exportMs, file.size());
  std::printf("sealing alone, an inner text of %zu bytes: %.2f ms\n", innerText.size(), sealMs);
  std::printf("re-import: open and decrypt %.2f ms, convert and detect %.2f ms; differences: %s\n", openMs,
              detectMs, differs ? "some" : "none");
  std::printf("merge writing all %zu entries again unchanged, one transaction: %.1f ms\n", loaded, mergeMs);
  std::printf("ratio export/load: %.2f\n", exportMs / loadMs);
  std::printf("ratio load/scan cold: %.2f (target 1.5 or less)\n", coldLoadMs / coldScanMs);
  std::printf("ratio load/scan: %.2f (target 1.5 or less)\n", loadMs / scanMs);
  return 0;
}
