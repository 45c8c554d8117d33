#include "app/main_app.h"
#include "core/session/app_lock_service.h"
#include "core/session/preferences.h"
#include "pages/app_drawer.h"
#include "pages/home_view_page.h"
#include "pages/login_page.h"
#include "support/app_fixture.h"
#include "support/wait_until.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace {

constexpr std::int64_t kMinute = 60'000;

// A page with something to press.
class ProbePage : public QWidget {
public:
  ProbePage() {
    auto *layout = new QVBoxLayout(this);
    button = new QPushButton("press", this);
    layout->addWidget(button);
  }
  QPushButton *button;
};

class MainAppTest : public AppFixture {
protected:
  void TearDown() override {
    AppFixture::TearDown();
    Preferences::clear();
  }

  void start(bool tray = false) {
    startWith({.trayAvailable = tray,
               .exitProcess = [this](int code) { exitCodes.push_back(code); },
               .firstPage = [] { return new ProbePage; },
               .trayMessage = [this](const QString &text, int ms) { trayMessages.emplace_back(text, ms); }});
  }
  std::vector<std::pair<QString, int>> trayMessages;
  ProbePage *pushProbe() {
    auto *page = new ProbePage;
    nav().push(page);
    QApplication::processEvents();
    return page;
  }
  void press(QWidget *w) {
    QTest::mousePress(w, Qt::LeftButton);
    QTest::mouseRelease(w, Qt::LeftButton);
  }

  std::vector<int> exitCodes;
};

bool onlySignInPage(Navigator &nav) {
  return nav.depth() == 1 && qobject_cast<LoginPage *>(nav.top());
}

} // namespace

TEST_F(MainAppTest, LockFiresAfterIdleTimeButNotWhileThePointerIsActive) {
  Preferences::setInt("lock_time", 1);
  start();
  ProbePage *page = pushProbe();

  // Presses and drags keep it open well past the lock time.
  for (int i = 0; i < 6; ++i) {
    time.advance(40'000);
    if (i % 2)
      press(page->button);
    else {
      QTest::mousePress(page, Qt::LeftButton, {}, QPoint(5, 5));
      time.advance(600); // past the throttle, so the drag itself counts
      QMouseEvent drag(QEvent::MouseMove, QPointF(20, 20), page->mapToGlobal(QPointF(20, 20)), Qt::NoButton,
                       Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(page, &drag);
      QTest::mouseRelease(page, Qt::LeftButton, {}, QPoint(20, 20));
    }
  }
  EXPECT_FALSE(AppLockService::instance().isLocked());
  EXPECT_EQ(nav().top(), page);

  // Hovering does not count; a second press within 500 ms is dropped.
  press(page->button);
  time.advance(300);
  press(page->button);
  time.advance(300); // past the throttle: this would count if it were activity
  QTest::mouseMove(page, QPoint(30, 30));
  time.advance(kMinute - 700);
  EXPECT_FALSE(AppLockService::instance().isLocked());
  time.advance(100); // one minute after the first press
  EXPECT_TRUE(AppLockService::instance().isLocked());
  EXPECT_TRUE(onlySignInPage(nav()));
}

TEST_F(MainAppTest, LockClosesDialogsAndMenusAndLeavesOnlyTheSignInPage) {
  Preferences::setInt("lock_time", 1);
  start();
  pushProbe();
  ProbePage *top = pushProbe();
  ASSERT_EQ(nav().depth(), 3);

  QMenu menu(top);
  menu.addAction("item");
  QDialog dialog(top);
  dialog.setModal(true);
  int result = -1;
  QTimer::singleShot(0, [&] {
    menu.popup(top->mapToGlobal(QPoint(10, 10)));
    QApplication::processEvents();
    time.advance(kMinute);
  });
  result = dialog.exec(); // returns only when the lock closes it
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_FALSE(menu.isVisible());
  EXPECT_TRUE(onlySignInPage(nav()));

  // Locked: activity re-runs the timer, but the next expiry replaces nothing.
  QWidget *signIn = nav().top();
  press(signIn);
  time.advance(kMinute);
  EXPECT_EQ(nav().top(), signIn);
  EXPECT_EQ(nav().depth(), 1);

  // Released, it fires again after the full time.
  AppLockService::instance().unlock();
  time.advance(kMinute);
  EXPECT_TRUE(onlySignInPage(nav()));
  EXPECT_NE(nav().top(), signIn);
}

TEST_F(MainAppTest, TheLockClosesWhatIsOpenAboveThePagesButNeverTheTrayIcon) {
  Preferences::setInt("lock_time", 1);
  start(/*tray=*/true);
  ProbePage *page = pushProbe();
  ASSERT_TRUE(root->state()->tray()->isVisible());
  struct Open {
    const char *what;
    QWidget *widget;
    bool closes;
  };
  QDialog dialog(page);
  QMenu menu(page);
  menu.addAction("item");
  QWidget tool(page, Qt::Tool);
  // On an XEmbed tray the icon is a plain frameless top-level window of its own.
  QWidget trayIcon(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
  trayIcon.setObjectName("QSystemTrayIconSys");
  const Open open[] = {
      {"dialog", &dialog, true},
      {"menu", &menu, true},
      {"tool window", &tool, true},
      {"tray icon window", &trayIcon, false},
  };
  for (const Open &o : open) {
    if (o.widget == &menu)
      menu.popup(page->mapToGlobal(QPoint(10, 10)));
    else
      o.widget->show();
  }
  QApplication::processEvents();
  time.advance(kMinute);
  ASSERT_TRUE(onlySignInPage(nav()));
  for (const Open &o : open)
    EXPECT_EQ(o.widget->isVisible(), !o.closes) << o.what;
  EXPECT_TRUE(root->state()->tray()->isVisible()) << "the tray icon stays for the rest of the run";

  // Closed to the tray after signing in again: still reachable from it.
  AppLockService::instance().unlock();
  window->close();
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(root->state()->tray()->isVisible());
  root->state()->onTrayIconMouseDown();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
}

TEST_F(MainAppTest, APressInsideTheOpenDrawerKeepsTheLockAway) {
  createMasterKey("master");
  Preferences::setInt("lock_time", 1);
  start();
  auto *home = new HomeViewPage;
  nav().push(home);
  QApplication::processEvents();
  home->openDrawer();
  ASSERT_TRUE(home->drawerHost()->isOpen());
  struct Press {
    const char *where;
    QWidget *target;
    QPoint at;
  };
  AppDrawer *drawer = home->drawer();
  const Press presses[] = {
      {"the drawer's empty part", drawer, QPoint(drawer->width() / 2, drawer->height() - 10)},
      {"the drawer's title", drawer, QPoint(40, 30)},
      {"the scrim", home->drawerHost(), QPoint(home->drawerHost()->width() - 10, 300)},
  };
  time.advance(40'000);
  for (const Press &p : presses) {
    SCOPED_TRACE(p.where);
    if (!home->drawerHost()->isOpen())
      home->openDrawer();
    QTest::mousePress(p.target, Qt::LeftButton, {}, p.at);
    QTest::mouseRelease(p.target, Qt::LeftButton, {}, p.at);
    time.advance(40'000); // 80 s after the press before, 40 s after this one
    EXPECT_FALSE(AppLockService::instance().isLocked());
  }
  time.advance(kMinute);
  EXPECT_TRUE(AppLockService::instance().isLocked());
}

TEST_F(MainAppTest, WithoutATrayClosingQuits) {
  start(/*tray=*/false);
  window->close();
  EXPECT_EQ(exitCodes, std::vector<int>{0});
}

TEST_F(MainAppTest, WithATrayClosingAndMinimisingHideTheWindowAndNoticeOnce) {
  start(/*tray=*/true);
  ASSERT_TRUE(root->state()->tray());
  EXPECT_EQ(root->state()->tray()->toolTip(), "quorv - Password Manager");
  QStringList items;
  for (QAction *a : root->state()->trayMenu()->actions())
    items << (a->isSeparator() ? "|" : a->data().toString() + "=" + a->text());
  EXPECT_EQ(items, QStringList({"show_window=Mostrar ventana", "|", "exit_app=Salir"}));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(root->state()->trayMenu())->text(QAccessible::Name),
            "quorv");

  window->close();
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(exitCodes.empty());
  // The tray's own message, for 3 s: the hidden window would show nothing.
  using Message = std::pair<QString, int>;
  EXPECT_EQ(trayMessages, std::vector<Message>({{MainAppState::trayNotice(), 3000}}));
  EXPECT_FALSE(SnackBar::instance()->isShowing());

  root->state()->onTrayIconMouseDown(); // hidden: shown again
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  window->showMinimized();
  EXPECT_TRUE(waitUntil([&] { return !window->isVisible(); }, "the minimised window hides"));
  EXPECT_EQ(trayMessages.size(), 1u); // the notice comes once per run

  root->state()->onTrayMenuItemClick("show_window");
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->isMinimized());

  root->state()->onTrayMenuItemClick("exit_app");
  EXPECT_FALSE(root->state()->tray()->isVisible());
  EXPECT_TRUE(waitUntil([&] { return !exitCodes.empty(); }, "the exit"));
  EXPECT_EQ(exitCodes, std::vector<int>{0});
}

// However the window was hidden, each way of showing it again leaves it on
// screen, also when the window manager repeats its close as it reappears.
TEST_F(MainAppTest, TheTrayAndASecondStartAlwaysShowTheHiddenWindowAgain) {
  // The fixture's time moves only where the test says, so however slow the
  // machine the repeated closes fall inside the settling moment and the
  // user's close after it.
  start(/*tray=*/true);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  // The user's close, once the window has settled on screen: hidden to the tray.
  auto userCloses = [&] {
    time.advance(MainAppState::kShowSettleMs);
    if (root->state()->settlingAfterShow())
      return false;
    window->close();
    return !window->isVisible();
  };
  const std::vector<std::pair<const char *, std::function<void()>>> shows = {
      {"tray click", [&] { root->state()->onTrayIconMouseDown(); }},
      {"show item", [&] { root->state()->onTrayMenuItemClick("show_window"); }},
      {"second start", [&] { activateWindow(*window); }},
  };
  const std::vector<std::pair<const char *, std::function<void()>>> hides = {
      {"closed", [&] { ASSERT_TRUE(userCloses()); }},
      {"minimised while hidden",
       [&] {
         ASSERT_TRUE(userCloses());
         window->setWindowState(Qt::WindowMinimized);
       }},
      {"minimised", [&] { window->showMinimized(); }},
  };
  for (const auto &[hideName, hide] : hides) {
    for (const auto &[showName, show] : shows) {
      SCOPED_TRACE(std::string(hideName) + ", then " + showName);
      hide();
      ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }, "the window hides"));
      show();
      // A held close key: the window manager repeats its close as the window maps.
      for (int i = 0; i < 3; ++i) {
        window->close();
        QApplication::processEvents();
      }
      EXPECT_TRUE(window->isVisible());
      EXPECT_FALSE(window->isMinimized());
      EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
  }
  EXPECT_TRUE(userCloses());
  EXPECT_TRUE(exitCodes.empty());
}

TEST_F(MainAppTest, StoredAppearanceIsShownAndTheSettersStoreIt) {
  Preferences::setString("theme_mode", "oscuro");
  Preferences::setInt("accent_color", 0xFFE57373LL);
  Preferences::setString("locale", "en");
  start();
  MainAppState &state = *root->state();
  EXPECT_TRUE(state.showsDarkTheme());
  EXPECT_EQ(AppTheme::current().primary, QColor::fromRgba(0xFFE57373));
  EXPECT_TRUE(AppTheme::current().dark);
  EXPECT_EQ(state.language(), "en");

  state.setAccentColor(QColor::fromRgba(0xFF76ABAE));
  EXPECT_EQ(Preferences::getInt("accent_color"), 0xFF76ABAELL); // not wrapped negative
  EXPECT_EQ(state.cachedLightTheme()->primary, QColor::fromRgba(0xFF76ABAE));
  EXPECT_EQ(state.cachedDarkTheme()->primary, QColor::fromRgba(0xFF76ABAE));

  state.setThemeMode("claro");
  EXPECT_EQ(Preferences::getString("theme_mode"), "claro");
  EXPECT_FALSE(AppTheme::current().dark);

  state.setLocale(QLocale(QLocale::Spanish));
  EXPECT_EQ(state.language(), "es");
  EXPECT_EQ(Preferences::getString("locale"), "en"); // the settings page stores it, not the setter
  EXPECT_EQ(MainAppState::of(nav().top()), &state);
  AppStores *stores = storesOf(nav().top());
  ASSERT_TRUE(stores);
  EXPECT_TRUE(stores->of<Credential>().entries().empty()); // nothing loads by itself
  EXPECT_FALSE(stores->tags.isLoading());
  QWidget stranger;
  EXPECT_EQ(storesOf(&stranger), nullptr);
}
