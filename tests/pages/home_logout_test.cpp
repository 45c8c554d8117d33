// Logout from the home screen: the confirmation, then the start decision again.
#include "components/app_dialog.h"
#include "components/logout_dialog.h"
#include "pages/home_view_page.h"
#include "pages/login_page.h"
#include "pages/splash_screen.h"
#include "platform/preferences.h"
#include "support/app_fixture.h"

#include <QPushButton>
#include <gtest/gtest.h>

class HomeLogoutTest : public AppFixture {
protected:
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
  EXPECT_EQ(Preferences::getBool("remember_password"), std::nullopt);
  ASSERT_TRUE(waitFor<LoginPage>()) << "the key stays, so the splash asks for it";
  EXPECT_EQ(nav().depth(), 1);
}
