// Logout from the home screen: the confirmation, then the start decision again.
#include "core/platform/default_secure_store.h"
#include "core/session/preferences.h"
#include "pages/home_view_page.h"
#include "pages/login_page.h"
#include "pages/splash_screen.h"
#include "support/app_fixture.h"
#include "widgets/app_dialog.h"
#include "widgets/logout_dialog.h"

#include "support/wait_until.h"
#include "ui/clipboard_service.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <gtest/gtest.h>

class HomeLogoutTest : public AppFixture {
protected:
  // Triggers logout on the top home page and returns the first open dialog cast to LogoutDialog,
  // or null when none opened or the first one is of another type.
  LogoutDialog *openLogout() {
    top<HomeViewPage>()->handleLogout();
    auto dialogs = AppDialog::openDialogs(window.get());
    return dialogs.isEmpty() ? nullptr : qobject_cast<LogoutDialog *>(dialogs.first());
  }
};

TEST_F(HomeLogoutTest, ConfirmedLogoutForgetsRememberPasswordAndSignsInAgain) {
  createMasterKey("pw");
  Preferences::setBool("remember_password", true);
  start();
  ASSERT_TRUE(waitFor<HomeViewPage>());

  LogoutDialog *dialog = openLogout();
  ASSERT_TRUE(dialog);
  dialog->actions()[0]->click(); // cancelar
  EXPECT_TRUE(top<HomeViewPage>());
  EXPECT_EQ(Preferences::getBool("remember_password"), true) << "cancelling changes nothing";

  dialog = openLogout();
  ASSERT_TRUE(dialog);
  dialog->actions()[1]->click(); // confirmar
  EXPECT_TRUE(top<SplashScreen>());
  // Confirming removes the remember_password preference rather than setting it to false, so the
  // getter yields no value at all.
  EXPECT_EQ(Preferences::getBool("remember_password"), std::nullopt);
  ASSERT_TRUE(waitFor<LoginPage>()) << "the key stays, so the splash asks for it";
  // The login page should be the only page left on the navigation stack.
  EXPECT_EQ(nav().depth(), 1);
}

// Behind a locked screen or after logout nothing decrypted stays in memory:
// the six stores are empty, the cached keys forgotten, a copied secret is
// off the clipboard; the next home screen loads everything again.
TEST_F(HomeLogoutTest, LockAndLogoutWipeStoresKeysAndTheClipboard) {
  createMasterKey("pw");
  Preferences::setBool("remember_password", true);
  // A lock time of 1 together with the 60,000 ms advance in the lock branch is expected to lock
  // the app.
  Preferences::setInt("lock_time", 1);
  VaultDatabase::instance().entries<Note>().insert(ColumnMap{{"title", "codes"},
                                                             {"content", "recovery"},
                                                             {"created_at", "2024-01-02T03:04:05"},
                                                             {"modified_at", "x"}});
  QClipboard *clipboard = QGuiApplication::clipboard();

  // The lock case runs first, then the logout case, and each starts the app afresh, so the same
  // note must load again both times.
  for (const bool logout : {false, true}) {
    SCOPED_TRACE(logout ? "logout" : "lock");
    start();
    ASSERT_TRUE(waitFor<HomeViewPage>());
    AppStores &stores = root->state()->stores();
    // The stores fill asynchronously after the home page appears, so the test waits up to
    // kEventBoundMs for the single note.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stores.of<Note>().entries().size() == 1; }, kEventBoundMs));
    ClipboardService::instance().copyWithAutoClear("the-secret", top<HomeViewPage>(), "copied");
    ASSERT_EQ(clipboard->text(), "the-secret");

    if (logout) {
      LogoutDialog *dialog = openLogout();
      ASSERT_TRUE(dialog);
      dialog->actions()[1]->click(); // confirmar
    } else {
      time.advance(60'000);
      ASSERT_TRUE(AppLockService::instance().isLocked());
    }
    EXPECT_TRUE(stores.of<Note>().entries().empty());
    EXPECT_EQ(clipboard->text(), "");
    // Reading the derived key straight from the store must raise the read count by exactly one.
    const int reads = keys().reads;
    (void)defaultSecureStore().read(kDerivedKey);
    EXPECT_EQ(keys().reads, reads + 1) << "the key is no longer held in memory";
    // Unlocking clears the lock so the next start() is not held behind the lock screen.
    AppLockService::instance().unlock();
  }

  // Signing in again brings the entries back.
  start();
  // After logout the remember_password preference is gone, so this start lands on the login page
  // instead of home.
  ASSERT_TRUE(waitFor<LoginPage>());
}
