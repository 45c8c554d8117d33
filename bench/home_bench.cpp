// The home screen over a vault of 10,000 entries (2,000 per kind, two tags
// each), offscreen: a keystroke in the search field until the Todos tab's
// list model holds the filtered rows, sorting and grouping by tags on the
// same tab.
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
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kPerKind = 2000;
constexpr int kTags = 40;

std::mt19937 rng(20240301);

std::string text(size_t length) {
  static const char chars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .-_@";
  std::uniform_int_distribution<size_t> pick(0, sizeof chars - 2);
  std::string s(length, ' ');
  for (char &c : s)
    c = chars[pick(rng)];
  return s;
}
std::string between(size_t lo, size_t hi) {
  return text(std::uniform_int_distribution<size_t>(lo, hi)(rng));
}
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
  for (int i = 0; i < kTags; ++i)
    db.insertTag("tag-" + std::to_string(i) + "-" + text(6));
  std::vector<std::string> tagIds;
  for (const ColumnMap &t : db.getAllTags())
    tagIds.push_back(t["id"]);
  std::vector<std::pair<std::string, const char *>> entries;
  db.database().exec("BEGIN");
  for (int i = 0; i < kPerKind; ++i) {
    const bool fav = i % 10 == 0;
    ColumnMap c = Credential(std::nullopt, between(6, 20), between(6, 16), between(12, 30), between(12, 24),
                             "", fav, date(), date(), 0)
                      .toMap();
    db.insertCredential(c);
    entries.emplace_back(c["id"], "credential");
    ColumnMap d = DatabaseAccess(std::nullopt, between(10, 30), "5432", between(4, 12), between(12, 24),
                                 between(4, 16), "PostgreSQL", between(0, 80), "", fav, date(), date(), 0)
                      .toMap();
    db.insertDatabase(d);
    entries.emplace_back(d["id"], "database");
    ColumnMap n = Note(std::nullopt, between(6, 30), between(40, 600), "", fav, date(), date(), 0).toMap();
    db.insertNote(n);
    entries.emplace_back(n["id"], "note");
    ColumnMap s = ServerAccess(std::nullopt, between(8, 30), between(4, 12), between(12, 400), "22",
                               between(3, 12), between(0, 80), "", fav, date(), date(), 0)
                      .toMap();
    db.insertServer(s);
    entries.emplace_back(s["id"], "server");
    ColumnMap t = Token(std::nullopt, between(6, 20), "API key", between(32, 64), "2025-01-01T00:00:00.000",
                        between(0, 80), "", fav, date(), date(), 0)
                      .toMap();
    db.insertToken(t);
    entries.emplace_back(t["id"], "token");
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    db.addTagToEntity(entries[i].first, tagIds[i % kTags], entries[i].second);
    db.addTagToEntity(entries[i].first, tagIds[(i * 7 + 3) % kTags], entries[i].second);
  }
  db.database().exec("COMMIT");
}

double ms(const std::function<void()> &fn) {
  auto a = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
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
