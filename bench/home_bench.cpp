// The home screen over a vault of 10,000 entries (2,000 per kind, two tags
// each), offscreen: a keystroke in the search field until the Todos tab's
// list model holds the filtered rows, sorting and grouping by tags on the
// same tab.
#include "bench_vault.h"
#include "components/entity_card.h"
#include "database/credentials_db_helper.h"
#include "main_app.h"
#include "pages/home_tabs.h"
#include "pages/home_view_page.h"
#include "platform/secure_store.h"
#include "utils/navigator.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace bench;

// Spread over two years, so the date sort has work to do.
std::string date() {
  std::uniform_int_distribution<int> day(1, 28), month(1, 12), year(2023, 2024), sec(0, 59);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT10:%02d:%02d.123456", year(rng), month(rng), day(rng),
                sec(rng), sec(rng));
  return buf;
}

void seed() {
  DBHelper &db = DBHelper::instance();
  db.encryptionHelper.storeMasterPassword("bench master password");
  const std::vector<std::string> tagIds = insertTags(db);
  std::vector<SeededEntry> entries;
  db.database().exec("BEGIN");
  for (int i = 0; i < kPerKind; ++i)
    insertOneOfEach(db, /*fav=*/i % 10 == 0, date, &entries);
  linkTags(db, entries, tagIds);
  db.database().exec("COMMIT");
}

void key(QWidget *w, int k, const QString &text) {
  QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
  QApplication::sendEvent(w, &release);
}

void settle() {
  for (int i = 0; i < 5; ++i)
    QApplication::processEvents();
}

} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir dir;
  qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
  QApplication app(argc, argv);
  setDefaultSecureStoreBackend(std::make_unique<MemorySecureStore>());
  DBHelper::instance().setDirectory(dir.path());
  seed();
  Navigator::setAnimationsEnabled(false);

  QWidget window;
  prepareMainWindow(window);
  MainApp root(window, {.trayAvailable = false,
                        .exitProcess = [](int) {},
                        .clock = {},
                        .firstPage = [] { return new HomeViewPage; }});
  const double openMs = ms([&] {
    root.start();
    settle(); // the stores load after the first frame
  });
  auto *home = window.findChild<HomeViewPage *>();
  AppStores &stores = root.state()->stores();
  const size_t loaded = stores.credentials.entries().size() + stores.notes.entries().size() +
                        stores.servers.entries().size() + stores.databases.entries().size() +
                        stores.tokens.entries().size();
  home->onNavBarTap(kTodos);
  settle();
  HomeTabView *todos = home->tab(kTodos);

  // Keystrokes: words typed letter by letter, the field emptied between them.
  home->onSearchIconPressed();
  QLineEdit *field = home->searchField();
  std::vector<double> keystroke, withLayout;
  const char *words[] = {"ab", "xq7", "e.m", "Zz", "a", "host", "9-", "tok"};
  for (int round = 0; round < 3; ++round) {
    for (const char *word : words) {
      for (const char *c = word; *c; ++c) {
        const QString t = QString(QChar(*c));
        double keyMs = 0;
        withLayout.push_back(ms([&] {
          keyMs = ms([&] { key(field, 0, t); }); // the model is ready when the event returns
          todos->list()->doItemsLayout();
        }));
        keystroke.push_back(keyMs);
      }
      field->clear();
      settle();
    }
  }
  key(field, 0, QStringLiteral("a"));
  const int shownRows = todos->model()->rowCount();
  home->onCloseSearch();
  settle();

  std::vector<double> sorting;
  const std::pair<const char *, bool> options[] = {
      {"Alfa", true}, {"Alfa", false}, {"Date", false}, {"Date", true}};
  for (int round = 0; round < 3; ++round)
    for (const auto &[kind, asc] : options)
      sorting.push_back(ms([&] { home->sortItems(kind, asc); }));

  std::vector<double> grouping;
  for (int round = 0; round < 5; ++round) {
    grouping.push_back(ms([&] { home->toggleGrouping(); })); // on: regroups the 10,000 entries
    home->toggleGrouping();
  }

  std::printf("entries in the stores: %zu (%d per kind, 2 tags each, %d tags)\n", loaded, kPerKind, kTags);
  std::printf("home screen open, stores loaded: %.1f ms\n", openMs);
  std::printf("rows on the Todos tab for the search text \"a\": %d\n", shownRows);
  std::printf("search keystroke, slowest of %zu: %.2f ms\n", keystroke.size(),
              *std::max_element(keystroke.begin(), keystroke.end()));
  std::printf("search keystroke, model and view laid out, median: %.2f ms\n", median(withLayout));
  std::printf("sort on the Todos tab (Alfa and Date, both ways), median: %.2f ms, max %.2f ms\n",
              median(sorting), *std::max_element(sorting.begin(), sorting.end()));
  std::printf("group by tags on the Todos tab, median: %.2f ms, max %.2f ms\n", median(grouping),
              *std::max_element(grouping.begin(), grouping.end()));
  std::printf("search keystroke median ms: %.2f\n", median(keystroke));
  return 0;
}
