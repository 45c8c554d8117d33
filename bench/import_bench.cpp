// The import over the 10,000-entry vault, one run each, beside the full load
// of the same vault: importing its own export (nothing differs: open,
// decrypt, compare, upserts, tags, links, reload), importing a file in which
// every entry differs up to the conflict page painted, and applying 10,000
// decisions. The last line is the ratio of the first to the load.
#include "bench_vault.h"
#include "core/database/import_sequence.h"
#include "core/database/vault_database.h"
#include "core/database/vault_preload.h"
#include "core/i18n/l10n.h"
#include "core/model/entry_kinds.h"
#include "core/platform/default_secure_store.h"
#include "pages/conflict_resolution_page.h"
#include "ui/app_style.h"

#include <QApplication>
#include <QListView>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>

namespace {

using namespace bench;

std::string fixedDate() {
  return "2024-03-01T10:15:30.123456";
}

} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  S::load(AppLocale{"es", {}, std::nullopt});
  AppTheme::apply(AppTheme::lightTheme(QColor(0xFF1565C0u)));
  QTemporaryDir dir;
  setDefaultSecureStoreBackend(std::make_unique<MemorySecureStore>());
  VaultDatabase &db = VaultDatabase::instance();
  db.setDirectory(dir.path());
  const std::string password = "bench master password";
  EncryptionHelper(defaultSecureStore()).storeMasterPassword(password);

  const std::vector<std::string> tagIds = insertTags(db);
  std::vector<SeededEntry> entries;
  db.database().exec("BEGIN");
  for (int i = 0; i < kPerKind; ++i)
    insertOneOfEach(db, /*fav=*/false, fixedDate, &entries);
  linkTags(db, entries, tagIds);
  db.database().exec("COMMIT");

  size_t loaded = 0;
  auto fullLoad = [&] {
    loaded = db.entries<Credential>().getAll().size() + db.entries<DatabaseAccess>().getAll().size() +
             db.entries<Note>().getAll().size() + db.entries<ServerAccess>().getAll().size() +
             db.entries<Token>().getAll().size();
  };
  fullLoad(); // warm-up
  const double loadMs = ms(fullLoad);

  const std::string file = db.transfer().exportDatabaseToBytes(password).value();

  // Nothing differs: the whole import as the home screen runs it.
  bool differed = true;
  const double sameMs = ms([&] {
    // As the home screen runs it: the local entries read while the file opens.
    std::unique_ptr<VaultPreload> local(VaultPreload::start());
    auto opened = vault_file::openWithPassword(file, password).value();
    ImportMergeSequence sequence(db, std::move(opened), ImportMergeSequence::Mode::Merge, local.get());
    differed = sequence.needsDecisions();
    sequence.commit();
    fullLoad();
  });

  // Every entry differs: the same file with each entry modified once more.
  OpenedVaultFile changed = vault_file::openWithPassword(file, password).value();
  for (const char *list : {"credentials", "databases", "notes", "tokens", "servers"})
    for (ColumnMap &e : changed.content[list])
      e["modification_count"] = 1;
  const std::string changedFile =
      vault_file::build(vault_file::dump(changed.content), changed.salt, changed.key);

  std::unique_ptr<ImportMergeSequence> sequence;
  const double toResultMs = ms([&] {
    sequence = std::make_unique<ImportMergeSequence>(
        db, vault_file::openWithPassword(changedFile, password).value());
  });
  ConflictResolutionPage *page = nullptr;
  QImage frame(400, 800, QImage::Format_ARGB32_Premultiplied);
  const double paintMs = ms([&] {
    page = new ConflictResolutionPage(sequence->result());
    page->resize(400, 800);
    page->show();
    QPainter painter(&frame);
    page->render(&painter);
  });
  size_t differences = 0;
  forEachEntryKind([&]<class R>() { differences += sequence->result().of<R>().conflicts.size(); });

  page->applyBulkAction(ConflictResolutionAction::overwriteWithImported);
  const auto decisions = page->model()->decisions();
  const double applyMs = ms([&] { sequence->commit(*decisions); });
  delete page;

  std::printf("entries: %zu, differences: %zu (nothing-differs import found differences: %s)\n", loaded,
              differences, differed ? "yes" : "no");
  std::printf("full load:                                   %8.1f ms\n", loadMs);
  std::printf("import, nothing differs (open..reload):      %8.1f ms  (%.2f x load)\n", sameMs,
              sameMs / loadMs);
  std::printf("import, all differ, up to the result:        %8.1f ms  (%.2f x load)\n", toResultMs,
              toResultMs / loadMs);
  std::printf("conflict page, result to first paint:        %8.1f ms\n", paintMs);
  std::printf("import, all differ, up to the page painted:  %8.1f ms  (%.2f x load)\n", toResultMs + paintMs,
              (toResultMs + paintMs) / loadMs);
  std::printf("applying %zu decisions (one transaction):  %8.1f ms  (%.2f x load)\n", decisions->size(),
              applyMs, applyMs / loadMs);
  std::printf("ratio import/load: %.2f\n", sameMs / loadMs);
  return 0;
}
