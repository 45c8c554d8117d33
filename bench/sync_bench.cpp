// Sync over the loopback test relay with the 10,000-entry vault: sending
// (export, upload, the relay's answer) beside the plain export and the
// upload alone, and
// receiving (download, decrypt, compare, import) beside the import of the
// same file when nothing differs.
#include "bench_vault.h"
#include "core/database/import_sequence.h"
#include "core/database/vault_database.h"
#include "core/database/vault_file.h"
#include "core/platform/default_secure_store.h"
#include "platform/relay_client.h"
#include "support/test_relay.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <cstdio>
#include <optional>

namespace {

using namespace bench;

const std::string kPassword = "bench master password";
std::string fixedDate() {
  return "2024-03-01T10:15:30.123456";
}

RelayAnswer await(const std::function<void(RelayClient::Done)> &start) {
  std::optional<RelayAnswer> got;
  QEventLoop loop;
  start([&](const RelayAnswer &a) {
    got = a;
    loop.quit();
  });
  if (!got)
    loop.exec();
  return *got;
}

template <class F> double medianMs(F &&fn, int runs = 5) {
  std::vector<double> t;
  fn();
  for (int i = 0; i < runs; ++i)
    t.push_back(ms(fn));
  return median(std::move(t));
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  setDefaultSecureStoreBackend(std::make_unique<MemorySecureStore>());
  VaultDatabase &db = VaultDatabase::instance();
  db.setDirectory(dir.path());
  EncryptionHelper(defaultSecureStore()).storeMasterPassword(kPassword);
  const std::vector<std::string> tagIds = insertTags(db);
  std::vector<SeededEntry> entries;
  db.database().exec("BEGIN");
  for (int i = 0; i < kPerKind; ++i)
    insertOneOfEach(db, false, fixedDate, &entries);
  linkTags(db, entries, tagIds);
  db.database().exec("COMMIT");

  TestRelay relay;
  const RelayClient client(relay.config());
  size_t fileBytes = 0;
  QString code;

  const double exportMs =
      medianMs([&] { fileBytes = db.transfer().exportDatabaseToBytes(kPassword)->size(); });
  const double sendMs = medianMs([&] {
    const std::string bytes = *db.transfer().exportDatabaseToBytes(kPassword);
    RelayAnswer a = await([&](RelayClient::Done done) { client.upload(bytes, nullptr, done); });
    if (!a.ok() || a.status != 200)
      std::abort();
    code = QString::fromUtf8(a.body).section('/', -1).section('"', 0, 0);
  });

  const std::string file = *db.transfer().exportDatabaseToBytes(kPassword);
  // The send's other half: the same file's upload and the relay's answer.
  const double uploadMs = medianMs([&] {
    RelayAnswer a = await([&](RelayClient::Done done) { client.upload(file, nullptr, done); });
    if (!a.ok() || a.status != 200)
      std::abort();
  });
  // The import of the same file where nothing differs: open, decrypt,
  // compare, upserts, tags and links in one transaction.
  auto importBytes = [&](std::string_view bytes) {
    ImportMergeSequence sequence(db, vault_file::openWithPassword(bytes, kPassword).value());
    if (sequence.needsDecisions())
      std::abort();
    sequence.commit();
  };
  const double importMs = medianMs([&] { importBytes(file); });
  const double receiveMs = medianMs([&] {
    RelayAnswer a = await([&](RelayClient::Done done) { client.download(code, nullptr, done); });
    if (!a.ok() || a.status != 200)
      std::abort();
    importBytes(a.body.toStdString());
  });

  std::printf("vault file: %.1f MiB, %d entries\n", double(fileBytes) / (1 << 20), kPerKind * 5);
  std::printf("export: %.1f ms\n", exportMs);
  std::printf("send (export, upload, answer): %.1f ms\n", sendMs);
  std::printf("import, nothing differs: %.1f ms\n", importMs);
  std::printf("receive (download, decrypt, compare, import): %.1f ms\n", receiveMs);
  std::printf("ratio receive/import: %.2f\n", receiveMs / importMs);
  std::printf("ratio send/export: %.2f\n", sendMs / exportMs);
  std::printf("upload alone: %.1f ms\n", uploadMs);
  std::printf("ratio send/(export+upload): %.2f\n", sendMs / (exportMs + uploadMs));
  return 0;
}
