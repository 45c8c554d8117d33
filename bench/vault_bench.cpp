// A vault of 10,000 entries (2,000 per kind, two tags each) in a temporary
// folder, with the in-memory key store behind the process-wide cached handle.
// Measures the inserts, a full load of the five kinds against a plain scan of
// the same rows without decryption, and the key store reads of one load.
#include "bench_vault.h"
#include "database/credentials_db_helper.h"
#include "platform/secure_store.h"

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
  QTemporaryDir dir;
  auto backend = std::make_unique<MemorySecureStore>();
  MemorySecureStore *keys = backend.get();
  setDefaultSecureStoreBackend(std::move(backend));
  DBHelper &db = DBHelper::instance();
  db.setDirectory(dir.path());
  db.encryptionHelper.storeMasterPassword("bench master password");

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
    loaded = db.getCredentials().size() + db.getDatabases().size() + db.getNotes().size() +
             db.getServers().size() + db.getTokens().size();
  };
  // What a load reads, without decryption, maps or records: each kind's
  // rows, the tag rows and the kind's links. entriesOnly leaves out the last two.
  auto plainScan = [&](bool entriesOnly) {
    size_t rows = 0, bytes = 0;
    auto scan = [&](SQLite::Statement &q) {
      std::vector<std::string> row(static_cast<size_t>(q.getColumnCount()));
      while (q.executeStep()) {
        for (int i = 0; i < q.getColumnCount(); ++i) {
          SQLite::Column c = q.getColumn(i);
          row[i].assign(c.getText(), static_cast<size_t>(c.getBytes()));
          bytes += row[i].size();
        }
        ++rows;
      }
    };
    for (EntityKind k : kAllKinds) {
      const KindInfo &info = kindInfo(k);
      std::string sql = "SELECT ";
      for (size_t i = 0; i < info.columns.size(); ++i)
        sql += (i ? ", " : "") + std::string(info.columns[i].name);
      SQLite::Statement q(db.database(), sql + " FROM " + info.table);
      scan(q);
      if (entriesOnly)
        continue;
      SQLite::Statement tags(db.database(), "SELECT id, name FROM tags");
      scan(tags);
      SQLite::Statement links(
          db.database(), "SELECT entity_id, tag_id FROM entity_tags WHERE entity_type = ? ORDER BY rowid");
      links.bind(1, info.entityType);
      scan(links);
    }
    sink = rows + bytes;
  };

  const double loadMs = medianMs(fullLoad);
  const double scanMs = medianMs([&] { plainScan(false); });
  const double entryScanMs = medianMs([&] { plainScan(true); });

  static_cast<CachedSecureStore &>(defaultSecureStore()).dropCache();
  const int readsBefore = keys->reads;
  fullLoad();
  const int loadReads = keys->reads - readsBefore;

  // The vault file: an export, and its import back into the same vault,
  // where nothing differs.
  const std::string password = "bench master password";
  std::string file;
  const double exportMs = medianMs([&] { file = db.exportDatabaseToBytes(password).value(); });
  std::optional<ColumnMap> inner;
  const double openMs = medianMs([&] { inner = db.importDatabaseFromBytes(file, password).value().content; });
  std::vector<Credential> credentials;
  std::vector<DatabaseAccess> databases;
  std::vector<Note> notes;
  std::vector<ServerAccess> servers;
  std::vector<Token> tokens;
  auto convert = [&](auto &list) {
    using R = typename std::remove_reference_t<decltype(list)>::value_type;
    list.clear();
    for (const auto &map : inner.value()[R::info().fileList])
      list.push_back(R::fromMap(map));
  };
  ImportConflictResult result;
  const double detectMs = medianMs([&] {
    convert(credentials);
    convert(databases);
    convert(notes);
    convert(servers);
    convert(tokens);
    result = db.detectConflicts(credentials, databases, notes, servers, tokens);
  });
  const bool differs = result.hasConflicts();
  const double mergeMs = ms([&] {
    db.applyImportDecisions(result, ImportDecisions(), credentials, databases, notes, servers, tokens);
  });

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
  std::printf("full load, getCredentials and its four twins: %.2f ms\n", loadMs);
  std::printf("plain scan of the entry rows alone: %.2f ms (load/that: %.2f)\n", entryScanMs,
              loadMs / entryScanMs);
  std::printf("plain scan of the same rows (entries, tags, links), no decryption: %.2f ms\n", scanMs);
  std::printf("key store backend reads of one full load (cold cache): %d\n", loadReads);
  std::printf("vault file export: %.2f ms (%zu bytes)\n", exportMs, file.size());
  std::printf("re-import: open and decrypt %.2f ms, convert and detect %.2f ms; differences: %s\n", openMs,
              detectMs, differs ? "some" : "none");
  std::printf("merge writing all %zu entries again unchanged, one transaction: %.1f ms\n", loaded, mergeMs);
  std::printf("ratio export/load: %.2f\n", exportMs / loadMs);
  std::printf("ratio load/scan: %.2f\n", loadMs / scanMs);
  return 0;
}
