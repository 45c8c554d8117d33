// The real window over a vault: the home screen, a credential's detail page
// above it (its password masked, never shown) and that credential's edit
// page above that; then the inactivity lock fires. Says "locked" and waits
// on its input, so that the test can read its memory.
// Arguments: the vault folder, the salt, the derived key (base64), the id.
#include "app/main_app.h"
#include "core/platform/default_secure_store.h"
#include "core/platform/heap_pages.h"
#include "core/session/app_lock_service.h"
#include "core/session/preferences.h"
#include "entry_views/entry_form.h"
#include "pages/add_edit_page.h"
#include "pages/entry_detail_page.h"
#include "pages/home_view_page.h"
#include "pages/login_page.h"
#include "pages/page_routes.h"
#include "support/import_child.h"
#include "support/manual_time.h"
#include "ui/navigator.h"

#include <QApplication>
#include <QTest>
#include <QThreadPool>
#include <cstdio>
#include <functional>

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

} // namespace

int main(int argc, char *argv[]) {
  QApplication app(argc, argv);
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s <vault folder> <salt> <derived key> <credential id>\n", argv[0]);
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
  const QString id = QString::fromLocal8Bit(argv[4]);
  if (!settle([&] { return qobject_cast<HomeViewPage *>(nav.top()) != nullptr; }))
    return fail("no home screen");

  PageRoutes::openFast(nav.top(), PageRoutes::entryDetailPage(EntryKind::Credential, id));
  EntryDetailPage *detail = nullptr;
  if (!settle([&] {
        detail = qobject_cast<EntryDetailPage *>(nav.top());
        return detail && detail->view() == EntryDetailPage::View::Entry;
      }))
    return fail("no detail page");
  detail->edit();
  if (!settle([&] {
        auto *edit = qobject_cast<AddEditPage *>(nav.top());
        return edit && edit->form() && !edit->isLoading();
      }))
    return fail("no edit page");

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
