// The home screen over vaults of 10,000 and 50,000 entries (two tags each),
// offscreen: switching to the Todos tab, a keystroke in the search field until
// the tab's list model holds the filtered rows, sorting and grouping by tags
// on the same tab. Each beside its floor in the same run: one pass of the
// search's comparison over every entry, the same sort keys sorted alone, one
// pass over the links into their groups.
#include "app/main_app.h"
#include "bench_window.h"
#include "core/database/vault_database.h"
#include "core/platform/default_secure_store.h"
#include "entry_views/entity_card.h"
#include "entry_views/entry_kind_view.h"
#include "pages/home_tabs.h"
#include "pages/home_view_page.h"
#include "ui/navigator.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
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

void key(QWidget *w, int k, const QString &text) {
  QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
  QApplication::sendEvent(w, &release);
}

struct Figures {
  size_t loaded = 0;
  double openMs = 0;
  int shownRows = 0;
  double keyMax = 0, keyMedian = 0, withLayout = 0;
  double sortMedian = 0, sortMax = 0, groupMedian = 0, groupMax = 0, todosMedian = 0;
  double searchFloor = 0, sortFloor = 0, groupFloor = 0;
};

volatile size_t sink;

// One pass of the search's own comparison over every entry of the stores.
double searchPass(const AppStores &stores, const QString &text) {
  const SearchQuery query(text);
  size_t hits = 0;
  const double t = ms([&] {
    for (EntryKind k : kindsInListOrder()) {
      const EntryKindView &view = entryKindView(k);
      const size_t n = view.count(stores);
      for (size_t i = 0; i < n; ++i)
        hits += view.matches(view.at(stores, i), query);
    }
  });
  sink = hits;
  return t;
}

// The Todos tab's sort keys, each option's, sorted alone: titles as stored
// byte by byte, dates as the numbers they are read into beforehand.
double keysSorted(const AppStores &stores, const char *kind, bool ascending) {
  const std::vector<EntryRef> entries = tabEntries(homeTabs()[kTodos], stores, QString(), "None");
  if (std::string_view(kind) == "Alfa") {
    std::vector<std::string_view> keys;
    for (const EntryRef &e : entries)
      keys.push_back(e.view->sortField(*e.entry));
    return ms([&] {
      std::stable_sort(keys.begin(), keys.end(), [ascending](std::string_view a, std::string_view b) {
        return ascending ? a < b : b < a;
      });
    });
  }
  std::vector<int64_t> keys;
  for (const EntryRef &e : entries) {
    const std::optional<int64_t> d = entryDateKey(e.entry->modifiedAt);
    keys.push_back(!d ? INT64_MAX : ascending ? *d : -*d);
  }
  return ms([&] { std::stable_sort(keys.begin(), keys.end()); });
}

// The links of the Todos tab's entries, by entry in the tab's order, walked
// once into one group per tag.
double linksGrouped(const AppStores &stores) {
  std::unordered_map<std::string, std::vector<uint32_t>> tagsOf;
  std::unordered_map<std::string, uint32_t> tagNumbers;
  for (const ColumnMap &link : VaultDatabase::instance().tags().getAllEntityTags()) {
    const std::string tag = link["tag_id"];
    const auto [it, added] = tagNumbers.try_emplace(tag, static_cast<uint32_t>(tagNumbers.size()));
    tagsOf[link["entity_id"]].push_back(it->second);
  }
  std::vector<uint32_t> offsets{0}, tags;
  for (const EntryRef &e : tabEntries(homeTabs()[kTodos], stores, QString(), "None")) {
    const auto it = tagsOf.find(*e.entry->id);
    if (it != tagsOf.end())
      tags.insert(tags.end(), it->second.begin(), it->second.end());
    offsets.push_back(static_cast<uint32_t>(tags.size()));
  }
  std::vector<std::vector<uint32_t>> groups(tagNumbers.size() + 1);
  return ms([&] {
    for (size_t i = 0; i + 1 < offsets.size(); ++i) {
      if (offsets[i] == offsets[i + 1])
        groups.back().push_back(static_cast<uint32_t>(i));
      for (uint32_t t = offsets[i]; t < offsets[i + 1]; ++t)
        groups[tags[t]].push_back(static_cast<uint32_t>(i));
    }
  });
}

// One vault of `perKind` entries per kind: the home screen over it.
Figures measure(int perKind) {
  QTemporaryDir dir;
  VaultDatabase::instance().setDirectory(dir.path());
  seedVault(VaultDatabase::instance(), perKind, date);
  Figures f;

  AppWindow shell([] { return new HomeViewPage; });
  f.openMs = ms([&] {
    shell.root.start();
    settle(); // the stores load after the first frame
  });
  auto *home = shell.window.findChild<HomeViewPage *>();
  AppStores &stores = shell.root.state()->stores();
  f.loaded = stores.of<Credential>().entries().size() + stores.of<Note>().entries().size() +
             stores.of<ServerAccess>().entries().size() + stores.of<DatabaseAccess>().entries().size() +
             stores.of<Token>().entries().size();
  HomeTabView *todos = home->tab(kTodos);

  // Switching to the Todos tab from the favourites, until its first rows
  // are laid out.
  std::vector<double> switching;
  for (int round = 0; round < 5; ++round) {
    home->onNavBarTap(kFavoritos);
    settle();
    switching.push_back(ms([&] {
      home->onNavBarTap(kTodos);
      todos->list()->doItemsLayout();
    }));
  }
  settle();

  // Keystrokes: words typed letter by letter, the field emptied between them.
  home->onSearchIconPressed();
  QLineEdit *field = home->searchField();
  std::vector<double> keystroke, withLayout, searchFloor;
  const char *words[] = {"ab", "xq7", "e.m", "Zz", "a", "host", "9-", "tok"};
  for (int round = 0; round < 3; ++round) {
    for (const char *word : words) {
      for (const char *c = word; *c; ++c) {
        const QString t = QString(QChar(*c));
        searchFloor.push_back(searchPass(stores, QString::fromLatin1(word, c - word + 1)));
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
  f.shownRows = todos->model()->rowCount();
  home->onCloseSearch();
  settle();

  std::vector<double> sorting, sortFloor;
  const std::pair<const char *, bool> options[] = {
      {"Alfa", true}, {"Alfa", false}, {"Date", false}, {"Date", true}};
  for (int round = 0; round < 3; ++round)
    for (const auto &[kind, asc] : options) {
      sorting.push_back(ms([&] { home->sortItems(kind, asc); }));
      sortFloor.push_back(keysSorted(stores, kind, asc));
    }

  std::vector<double> grouping, groupFloor;
  for (int round = 0; round < 5; ++round) {
    grouping.push_back(ms([&] { home->toggleGrouping(); })); // on: regroups every entry
    home->toggleGrouping();
    groupFloor.push_back(linksGrouped(stores));
  }
  // A store change makes the links be read again: the first grouping after it.
  std::vector<double> regrouping;
  for (int round = 0; round < 3; ++round) {
    stores.of<Note>().toggleFavorite(*stores.of<Note>().entries()[0].id);
    settle();
    regrouping.push_back(ms([&] { home->toggleGrouping(); }));
    home->toggleGrouping();
  }

  f.keyMax = *std::max_element(keystroke.begin(), keystroke.end());
  f.keyMedian = median(keystroke);
  f.withLayout = median(withLayout);
  f.sortMedian = median(sorting);
  f.sortMax = *std::max_element(sorting.begin(), sorting.end());
  f.groupMedian = median(grouping);
  f.groupMax = std::max(*std::max_element(grouping.begin(), grouping.end()),
                        *std::max_element(regrouping.begin(), regrouping.end()));
  f.todosMedian = median(switching);
  f.groupMedian = std::max(f.groupMedian, median(regrouping));
  f.searchFloor = median(searchFloor);
  f.sortFloor = median(sortFloor);
  f.groupFloor = median(groupFloor);
  shell.window.close();
  return f;
}

void report(const Figures &f, int perKind) {
  std::printf("entries in the stores: %zu (%d per kind, 2 tags each, %d tags)\n", f.loaded, perKind, kTags);
  std::printf("home screen open, stores loaded: %.1f ms\n", f.openMs);
  std::printf("rows on the Todos tab for the search text \"a\": %d\n", f.shownRows);
  std::printf("switch to the Todos tab, first rows laid out, median: %.2f ms\n", f.todosMedian);
  std::printf("search keystroke, slowest: %.2f ms\n", f.keyMax);
  std::printf("search keystroke median %.2f ms beside one pass of its comparison over every entry %.2f ms\n",
              f.keyMedian, f.searchFloor);
  std::printf("search keystroke, model and view laid out, median: %.2f ms\n", f.withLayout);
  std::printf("sort on the Todos tab (Alfa and Date, both ways), median: %.2f ms, max %.2f ms\n",
              f.sortMedian, f.sortMax);
  std::printf("group by tags on the Todos tab (links read again after a store change or not), median: "
              "%.2f ms, max %.2f ms\n",
              f.groupMedian, f.groupMax);
  std::printf("floors: the same sort keys sorted alone %.2f ms, one pass over the links %.2f ms\n",
              f.sortFloor, f.groupFloor);
}

} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  QApplication app(argc, argv);
  setDefaultSecureStoreBackend(std::make_unique<MemorySecureStore>());
  Navigator::setAnimationsEnabled(false);

  const Figures small = measure(kPerKind);
  report(small, kPerKind);
  const Figures large = measure(5 * kPerKind);
  report(large, 5 * kPerKind);
  std::printf("at 50000 (targets): search keystroke %.2f ms (8), sort %.2f ms and grouping %.2f ms (50), "
              "Todos tab %.2f ms (30)\n",
              large.keyMedian, large.sortMedian, large.groupMedian, large.todosMedian);
  std::printf("search keystroke median ms: %.2f\n", small.keyMedian);
  std::printf("search keystroke median ms at 50000: %.2f\n", large.keyMedian);
  std::printf("ratio search/floor at 50000: %.2f\n", large.keyMedian / large.searchFloor);
  std::printf("ratio sort/floor at 50000: %.2f\n", large.sortMedian / large.sortFloor);
  std::printf("ratio grouping/floor at 50000: %.2f\n", large.groupMedian / large.groupFloor);
  std::printf("sort worst ms at 50000: %.2f\n", large.sortMax);
  std::printf("grouping worst ms at 50000: %.2f\n", large.groupMax);
  return 0;
}
