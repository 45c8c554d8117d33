#pragma once

#include "app/main_app.h"
#include "core/database/vault_database.h"
#include "core/platform/default_secure_store.h"
#include "core/session/app_lock_service.h"
#include "support/manual_time.h"
#include "support/settle.h"
#include "support/test_env.h"
#include "support/wait_until.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"

#include <QApplication>
#include <QFile>
#include <QString>
#include <QTest>
#include <functional>
#include <memory>

// The root view over a real vault file and in-memory keys, with the lock's
// time in the test's hands and page transitions off.
class AppFixture : public VaultFixture {
protected:
  void SetUp() override {
    VaultFixture::SetUp();
    Navigator::setAnimationsEnabled(false);
    auto &lock = AppLockService::instance();
    lock.dispose();
    lock.setTimer(time.makeTimer());
  }
  void TearDown() override {
    root.reset();
    window.reset();
    auto &lock = AppLockService::instance();
    lock.dispose();
    lock.setTimer(nullptr);
    VaultFixture::TearDown();
  }

  // Starts the root view; the splash page first unless `firstPage` is given.
  void start(std::function<QWidget *()> firstPage = {}) {
    startWith({.trayAvailable = false, .exitProcess = [](int) {}, .firstPage = std::move(firstPage)});
  }
  // The same with the caller's options; the clock is always the test's.
  void startWith(MainAppOptions options) {
    root.reset();
    window = std::make_unique<QWidget>();
    prepareMainWindow(*window);
    options.clock = time.clock();
    root = std::make_unique<MainApp>(*window, std::move(options));
    root->start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }

  // Empties the key store behind the process-wide handle, cache included.
  void clearKeys() {
    keys().entries.clear();
    dynamic_cast<CachedSecureStore &>(defaultSecureStore()).dropCache();
  }

  Navigator &nav() { return *root->state()->navigator(); }
  template <class Page> Page *top() { return qobject_cast<Page *>(nav().top()); }
  // Waits (real time) until the top page is a `Page`.
  template <class Page> Page *waitFor(int ms = kEventBoundMs) {
    (void)QTest::qWaitFor([&] { return top<Page>() != nullptr; }, ms);
    return top<Page>();
  }
  // See settlePendingWork.
  static void settle(int ms = 10000) { settlePendingWork(ms); }
  // The id of the tag named `name`, made when there is none; a running root
  // view's tag store then reads the tags again.
  std::string tagId(const std::string &name) {
    VaultDatabase &db = VaultDatabase::instance();
    for (const ColumnMap &t : db.tags().getAllTags())
      if (t["name"] == name)
        return t["id"];
    db.tags().insertTag(name);
    if (root)
      root->state()->stores().tags.loadTags();
    return tagId(name);
  }

  // A snack bar text no page shows: shown before a step, it is still there
  // when the step showed nothing.
  static inline const QString kNoMessage = QStringLiteral("(nothing shown)");
  QString message() const { return SnackBar::instance() ? SnackBar::instance()->text() : QString(); }
  bool databaseFileExists() const { return QFile::exists(VaultDatabase::instance().databasePath()); }

  ManualTime time;
  std::unique_ptr<QWidget> window;
  std::unique_ptr<MainApp> root;
};
