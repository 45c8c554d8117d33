// The real window over a vault, with one page or tab open as the user would
// leave it; then the inactivity lock fires. Says "locked" and waits on its
// input, so that the test can read its memory.
// Arguments: the vault folder, the salt, the derived key (base64), then what
// is open when the lock comes:
//   edit <kind> <id>    the entry's detail page (its secrets masked) and its edit page
//   show <kind> <id>    the entry's detail page
//   reveal <kind> <id>  the entry's detail page, every secret revealed
//   tab <kind>          the home tab that lists the kind on its own
//   send <relay url>    the sync send dialog, its code shown
#include "app/main_app.h"
#include "core/platform/default_secure_store.h"
#include "core/platform/heap_pages.h"
#include "core/session/app_lock_service.h"
#include "core/session/preferences.h"
#include "entry_views/entity_card.h"
#include "entry_views/entry_form.h"
#include "entry_views/entry_kind_view.h"
#include "entry_views/entry_list_model.h"
#include "pages/add_edit_page.h"
#include "pages/entry_detail_page.h"
#include "pages/home_tabs.h"
#include "pages/home_view_page.h"
#include "pages/login_page.h"
#include "pages/page_routes.h"
#include "support/import_child.h"
#include "support/manual_time.h"
#include "support/sync_driver.h"
#include "ui/app_shell.h"
#include "ui/navigator.h"
#include "widgets/icon_button.h"

#include <QApplication>
#include <QTest>
#include <QThreadPool>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>

namespace {

// Runs events until `done` holds and no work is left on the pool.
bool settle(const std::function<bool()> &done) {
  return QTest::qWaitFor(
      [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return done() && QThreadPool::globalInstance()->activeThreadCount() == 0;
      },
      20000);
}

int fail(const char *what) {
  std::fprintf(stderr, "%s\n", what);
  return 3;
}

std::optional<EntryKind> kindNamed(const char *name) {
  for (EntryKind k : kAllKinds)
    if (std::strcmp(entryKindView(k).entityType, name) == 0)
      return k;
  return std::nullopt;
}

// The home tab that lists `kind` and nothing else.
int tabOf(EntryKind kind) {
  const std::vector<HomeTab> &tabs = homeTabs();
  for (size_t i = 0; i < tabs.size(); ++i)
    if (tabs[i].kinds == std::vector<EntryKind>{kind})
      return static_cast<int>(i);
  return -1;
}

// Opens what `argv` names above the home screen; a message when it did not open.
const char *openPages(Navigator &nav, int argc, char *argv[]) {
  const std::string mode = argv[4];
  if (mode == "send") {
    if (argc != 6)
      return "send needs the relay's address";
    RelayConfig relay;
    relay.baseUrl = QString::fromLocal8Bit(argv[5]);
    auto *page = new SyncOptionsPage(relay);
    PageRoutes::openFast(nav.top(), page);
    SyncSendModal *modal = sync_driver::send(page, QStringLiteral("master"));
    if (!modal->downloadUrl() || !settle([&] { return modal->codeBlock()->isVisible(); }))
      return "no code shown";
    return nullptr;
  }
  const std::optional<EntryKind> kind = argc >= 6 ? kindNamed(argv[5]) : std::nullopt;
  if (!kind)
    return "no such kind";
  if (mode == "tab") {
    auto *home = qobject_cast<HomeViewPage *>(nav.top());
    const int index = tabOf(*kind);
    if (index < 0)
      return "no tab of its own";
    home->onNavBarTap(index);
    if (!settle([&] {
          HomeTabView *tab = home->tab(index);
          return home->currentIndex() == index && tab->isVisible() && tab->list()->isVisible() &&
                 tab->model()->cardCount() > 0;
        }))
      return "the tab did not show its cards";
    home->tab(index)->list()->viewport()->repaint(); // its cards painted
    return nullptr;
  }
  if (argc != 7)
    return "an entry's page needs its id";
  // Once the stores hold it: the home screen reads them after its first frame.
  const EntryKindView &view = entryKindView(*kind);
  if (!settle([&] { return storesOf(nav.top()) && view.find(*storesOf(nav.top()), argv[6]); }))
    return "the entry did not load";
  PageRoutes::openFast(nav.top(), PageRoutes::entryDetailPage(*kind, QString::fromLocal8Bit(argv[6])));
  EntryDetailPage *detail = nullptr;
  if (!settle([&] {
        detail = qobject_cast<EntryDetailPage *>(nav.top());
        return detail && detail->view() == EntryDetailPage::View::Entry;
      }))
    return "no detail page";
  if (mode == "reveal") {
    const QList<DetailFieldRow *> rows = detail->rows();
    if (std::none_of(rows.begin(), rows.end(), [](DetailFieldRow *r) { return r->revealButton(); }))
      return "nothing to reveal";
    for (DetailFieldRow *r : rows)
      if (r->revealButton())
        r->revealButton()->click();
  }
  detail->repaint();
  if (mode != "edit")
    return mode == "show" || mode == "reveal" ? nullptr : "no such mode";
  detail->edit();
  if (!settle([&] {
        auto *edit = qobject_cast<AddEditPage *>(nav.top());
        return edit && edit->form() && !edit->isLoading();
      }))
    return "no edit page";
  return nullptr;
}

} // namespace

int main(int argc, char *argv[]) {
  QApplication app(argc, argv);
  if (argc < 5) {
    std::fprintf(stderr,
                 "usage: %s <vault folder> <salt> <derived key> <mode> [<kind> [<id>] | <relay url>]\n",
                 argv[0]);
    return 2;
  }
  auto keys = std::make_unique<MemorySecureStore>();
  keys->entries[kSaltKey] = argv[2];
  keys->entries[kDerivedKey] = argv[3];
  useVaultFolder(std::move(keys), argv[1]);
  Preferences::setInt("lock_time", 1);
  Navigator::setAnimationsEnabled(false);
  ManualTime time;
  AppLockService::instance().setTimer(time.makeTimer());

  QWidget window;
  prepareMainWindow(window);
  MainApp root(window, {.trayAvailable = false,
                        .exitProcess = [](int) {},
                        .clock = time.clock(),
                        .firstPage = [] { return PageRoutes::homePage(); }});
  root.start();
  Navigator &nav = *root.state()->navigator();
  if (!settle([&] { return qobject_cast<HomeViewPage *>(nav.top()) != nullptr; }))
    return fail("no home screen");
  if (const char *failed = openPages(nav, argc, argv))
    return fail(failed);

  time.advance(60'000); // the lock
  if (!AppLockService::instance().isLocked())
    return fail("the lock did not fire");
  if (!settle([&] { return nav.depth() == 1 && qobject_cast<LoginPage *>(nav.top()); }))
    return fail("the pages did not go");
  releaseFreedMemory();

  std::puts("locked");
  std::fflush(stdout);
  std::getchar(); // the test reads this process's memory meanwhile
  return 0;
}
