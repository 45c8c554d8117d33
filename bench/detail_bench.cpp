// Opening an entry's detail page over a vault of 10,000 entries (2,000 per
// kind, two tags each), offscreen, the way a card tap does: from the tap
// until the page shows its rows, for the last entry of each kind.
#include "app/main_app.h"
#include "bench_window.h"
#include "core/database/vault_database.h"
#include "core/platform/default_secure_store.h"
#include "entry_views/entry_kind_view.h"
#include "pages/entry_detail_page.h"
#include "pages/home_view_page.h"
#include "pages/page_routes.h"
#include "ui/navigator.h"

#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace bench;

std::map<std::string, std::string> seed() {
  std::vector<SeededEntry> entries;
  const DateFn date = [] { return std::string("2024-03-05T14:07:00.123456"); };
  seedVault(VaultDatabase::instance(), kPerKind, date, 10, &entries);
  std::map<std::string, std::string> last; // entity type -> id of its last entry
  for (const auto &[id, type] : entries)
    last[type] = id;
  return last;
}

} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir dir;
  qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
  QApplication app(argc, argv);
  setDefaultSecureStoreBackend(std::make_unique<MemorySecureStore>());
  VaultDatabase::instance().setDirectory(dir.path());
  const std::map<std::string, std::string> last = seed();
  Navigator::setAnimationsEnabled(false);

  AppWindow shell([] { return new HomeViewPage; });
  shell.root.start();
  settle(); // the stores load after the first frame
  Navigator &nav = *shell.root.state()->navigator();

  for (EntryKind kind : kAllKinds) {
    const EntryKindView &view = entryKindView(kind);
    const QString id = QString::fromStdString(last.at(view.entityType));
    std::vector<double> open;
    int rows = 0;
    for (int round = 0; round < 15; ++round) {
      open.push_back(ms([&] {
        PageRoutes::openFast(nav.top(), PageRoutes::entryDetailPage(kind, id));
        rows = static_cast<int>(static_cast<EntryDetailPage *>(nav.top())->rows().size());
      }));
      nav.pop();
      settle();
    }
    std::printf("%-10s detail page open (%d rows), median %.2f ms, max %.2f ms\n", view.entityType, rows,
                median(open), *std::max_element(open.begin(), open.end()));
  }
  return 0;
}
