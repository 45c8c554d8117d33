#include "core/crypto/encryption_helper.h"
#include "core/i18n/l10n.h"
#include "core/i18n/own_texts.h"
#include "core/session/preferences.h"
#include "pages/create_password_screen.h"
#include "pages/home_view_page.h"
#include "pages/login_page.h"
#include "pages/splash_screen.h"
#include "support/app_fixture.h"
#include "support/wait_until.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>

namespace {

class SplashScreenTest : public AppFixture {};

TEST_F(SplashScreenTest, DecidesByStoredKeyAndRememberPasswordAfterTheWait) {
  struct Case {
    const char *name;
    bool key;
    std::optional<bool> remember;
    const char *expected;
  };
  const Case cases[] = {
      {"no key, remember true: creation", false, true, "createPasswordScreen"},
      {"key, remember absent: sign-in", true, std::nullopt, "loginPage"},
      {"key, remember false: sign-in", true, false, "loginPage"},
      {"key, remember true: home", true, true, "homeViewPage"},
  };
  for (const Case &c : cases) {
    clearKeys();
    Preferences::clear();
    if (c.key)
      createMasterKey();
    if (c.remember)
      Preferences::setBool("remember_password", *c.remember);
    QElapsedTimer clock;
    clock.start();
    // The splash may already have decided once the window is exposed on a
    // busy machine: the page it was is held, not looked for on top.
    QPointer<SplashScreen> splash;
    start([&]() -> QWidget * {
      splash = new SplashScreen;
      return splash;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return splash.isNull() || nav().top() != splash; }, 30000)) << c.name;
    EXPECT_GE(clock.elapsed(), SplashScreen::kDecisionDelayMs) << c.name;
    EXPECT_EQ(nav().depth(), 1) << c.name;
    EXPECT_EQ(nav().top()->objectName(), c.expected) << c.name;
  }
}

// A locked or missing key store is not "no master password": creation would
// delete the vault. The failure shows with a retry and the file stays.
TEST_F(SplashScreenTest, FailingKeyStoreShowsTheFailureKeepsTheVaultAndRetries) {
  EncryptionHelper(keys()).storeMasterPassword("master"); // straight into the backend
  VaultDatabase::instance().createDatabase();
  VaultDatabase::instance().closeDatabase();
  ASSERT_TRUE(databaseFileExists());
  keys().failing = true;

  start();
  auto *splash = top<SplashScreen>();
  ASSERT_TRUE(splash);
  ASSERT_TRUE(QTest::qWaitFor([&] { return splash->showsFailure(); }, kEventBoundMs));
  settle(); // whatever the failure set going has run: the splash stays
  EXPECT_EQ(nav().top(), splash);
  EXPECT_EQ(message(), S::of().errorInicializar("The secure key store is not available."));
  EXPECT_EQ(SnackBar::instance()->durationMs(), 4000);
  EXPECT_TRUE(databaseFileExists());
  EXPECT_EQ(keys().entries.size(), 2u);

  // Retry while it still fails: the same again, nothing touched.
  QTest::mouseClick(splash->retryButton(), Qt::LeftButton);
  EXPECT_FALSE(splash->showsFailure());
  ASSERT_TRUE(QTest::qWaitFor([&] { return splash->showsFailure(); }, kEventBoundMs));
  EXPECT_TRUE(databaseFileExists());

  keys().failing = false;
  QTest::mouseClick(splash->retryButton(), Qt::LeftButton);
  EXPECT_TRUE(waitFor<LoginPage>());
  EXPECT_TRUE(databaseFileExists());
}

// A key store that answers "no key" while the vault holds entries (locked
// and its prompt cancelled, or reset) is not a first start: no creation.
TEST_F(SplashScreenTest, AVaultWithEntriesButNoKeyNeverLeadsToCreation) {
  createMasterKey();
  VaultDatabase::instance().entries<Note>().insert(ColumnMap{
      {"title", "t"}, {"content", "c"}, {"created_at", "2024-01-02T03:04:05"}, {"modified_at", "x"}});
  VaultDatabase::instance().closeDatabase();
  clearKeys();

  start();
  auto *splash = top<SplashScreen>();
  ASSERT_TRUE(splash);
  ASSERT_TRUE(QTest::qWaitFor([&] { return splash->showsFailure(); }, kEventBoundMs));
  EXPECT_EQ(message(), S::of().errorInicializar(OwnTexts::of().claveAusente()));
  EXPECT_EQ(VaultDatabase::instance().database().execAndGet("SELECT COUNT(*) FROM notes").getInt(), 1);

  // The key comes back (the store was unlocked): retry asks again, as
  // "absent" was never cached, and signs in.
  EncryptionHelper(keys()).storeMasterPassword("master"); // behind the cache
  QTest::mouseClick(splash->retryButton(), Qt::LeftButton);
  EXPECT_TRUE(waitFor<LoginPage>());

  // Gone for good: the way to start over is the sign-in page and its reset.
  clearKeys();
  start();
  splash = top<SplashScreen>();
  ASSERT_TRUE(QTest::qWaitFor([&] { return splash->showsFailure(); }, kEventBoundMs));
  QTest::mouseClick(splash->signInButton(), Qt::LeftButton);
  EXPECT_TRUE(waitFor<LoginPage>());
}

} // namespace
