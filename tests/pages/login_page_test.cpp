#include "core/crypto/encryption_helper.h"
#include "core/i18n/l10n.h"
#include "core/i18n/own_texts.h"
#include "core/platform/default_secure_store.h"
#include "core/session/preferences.h"
#include "pages/create_password_screen.h"
#include "pages/home_view_page.h"
#include "pages/login_page.h"
#include "pages/splash_screen.h"
#include "support/app_fixture.h"
#include "widgets/app_dialog.h"
#include "widgets/circle_icon_button.h"
#include "widgets/custom_button.h"
#include "widgets/custom_form_field.h"

#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QThreadPool>

namespace {

class LoginPageTest : public AppFixture {
protected:
  LoginPage *startOnLogin() {
    start([this] { return new LoginPage(nullptr, time.clock()); });
    return top<LoginPage>();
  }
  void attempt(LoginPage *page, const QString &typed) {
    page->passwordField()->editor()->clear();
    page->passwordController()->clear();
    QTest::keyClicks(page->passwordField()->editor(), typed);
    QTest::mouseClick(page->loginButton(), Qt::LeftButton);
    waitForAnswer(page);
  }
  // The derivation runs on a worker: until the page has its answer (or is
  // gone, having signed in).
  static void waitForAnswer(LoginPage *page) {
    QPointer<LoginPage> alive(page);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !alive || !alive->isChecking(); }, 10000))
        << "the password check never answered";
  }
  AppDialog *openDialog() {
    const auto open = AppDialog::openDialogs(window.get());
    return open.isEmpty() ? nullptr : open.last();
  }
};

TEST_F(LoginPageTest, WrongPasswordsWalkTheLockOutAndTheRightOneSignsIn) {
  createMasterKey("master");
  LoginPage *page = startOnLogin();
  ASSERT_TRUE(page);
  const QString wrong = S::of().contrasenaIncorrecta();
  // With a wait the catalogue's sentence gets its full stop.
  const QString wrongThen = wrong + ".";
  struct Step {
    std::int64_t waitMs;
    QString typed;
    QString message;
    int count;
  };
  const Step steps[] = {
      {0, "wrong", wrong, 1},
      {0, "", wrong, 2}, // empty is compared like any other
      {0, "master ", wrongThen + " Espera 2 segundos.", 3},
      {500, "master", "Demasiados intentos. Espera 1 segundo.", 3}, // refused, not counted
      {1000, "x", "Demasiados intentos. Espera 1 segundo.", 3},     // the last second: 1, not 0
      {500, "x", wrongThen + " Espera 4 segundos.", 4},
      {4000, " master", wrongThen + " Espera 60 segundos.", 5},
      {59'998, "x", "Demasiados intentos. Espera 1 segundo.", 5},
      {1, "x", "Demasiados intentos. Espera 1 segundo.", 5}, // 1 ms left
      {1, "x", wrongThen + " Espera 60 segundos.", 6},
  };
  for (const Step &s : steps) {
    time.advance(s.waitMs);
    attempt(page, s.typed);
    EXPECT_EQ(message(), s.message) << s.typed.toStdString() << " after " << s.waitMs;
    EXPECT_EQ(SnackBar::instance()->durationMs(), 4000);
    EXPECT_EQ(page->lockout().failedAttempts(), s.count) << s.message.toStdString();
    EXPECT_EQ(top<LoginPage>(), page);
  }

  time.advance(60'000);
  // Read as the home screen takes the page's place: the page goes then.
  int countOnLeaving = -1;
  QObject::connect(&nav(), &Navigator::pagesChanged, page,
                   [&] { countOnLeaving = page->lockout().failedAttempts(); });
  ASSERT_FALSE(message().isEmpty()) << "the last refusal is still shown";
  attempt(page, "master");
  EXPECT_TRUE(top<HomeViewPage>());
  EXPECT_EQ(message(), QString()) << "a correct sign-in takes the last refusal away";
  EXPECT_EQ(nav().depth(), 1);
  EXPECT_EQ(countOnLeaving, 0);
  EXPECT_FALSE(AppLockService::instance().isLocked());
  EXPECT_TRUE(VaultDatabase::instance().isOpen());
}

TEST_F(LoginPageTest, WithoutAStoredSaltItAsksForANewMasterPasswordAndCountsNothing) {
  LoginPage *page = startOnLogin();
  attempt(page, "anything");
  EXPECT_EQ(message(), LoginPage::noAuthInfo());
  EXPECT_EQ(page->lockout().failedAttempts(), 0);
}

// A key store that re-enters the event loop (as the OS one does) must not let
// a second press start a second check inside the first.
class ReenteringStore : public MemorySecureStore {
public:
  std::optional<std::string> read(const std::string &key) override {
    if (onRead) {
      auto hook = std::move(onRead);
      onRead = nullptr;
      hook();
    }
    return MemorySecureStore::read(key);
  }
  std::function<void()> onRead;
};

TEST_F(LoginPageTest, OneCheckAtATime) {
  auto store = std::make_unique<ReenteringStore>();
  ReenteringStore *keys = store.get();
  EncryptionHelper(*keys).storeMasterPassword("master");
  setDefaultSecureStoreBackend(std::move(store));
  LoginPage *page = startOnLogin();
  bool busyDuringRead = false;
  keys->onRead = [&] {
    busyDuringRead = page->isChecking() && !page->loginButton()->isEnabled();
    page->loginButton()->click();
  };
  attempt(page, "wrong");
  EXPECT_TRUE(busyDuringRead);
  EXPECT_EQ(page->lockout().failedAttempts(), 1);
  EXPECT_TRUE(page->loginButton()->isEnabled());
}

// The derivation runs on a worker while the page waits with nothing to
// press; a page gone by the answer (the lock put a new one in its place, the
// window closed) acts on nothing, right password or not.
TEST_F(LoginPageTest, AnAnswerForAPageThatWentIsDropped) {
  createMasterKey("master");
  VaultDatabase::instance().closeDatabase(); // made, and closed until a sign-in opens it
  const struct {
    const char *name;
    std::function<void()> leave;
  } cases[] = {
      {"the lock replaced it",
       [] {
         AppLockService &lock = AppLockService::instance();
         lock.unlock();
         lock.lockNow();
       }},
      {"the window closed",
       [this] {
         root.reset();
         window.reset();
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    LoginPage *page = startOnLogin();
    QPointer<LoginPage> old(page);
    QTest::keyClicks(page->passwordField()->editor(), "master");
    QTest::mouseClick(page->loginButton(), Qt::LeftButton);
    ASSERT_TRUE(page->isChecking());
    EXPECT_FALSE(page->loginButton()->isEnabled());
    EXPECT_FALSE(page->resetButton()->isEnabled());
    EXPECT_TRUE(page->passwordField()->editor()->isReadOnly());
    c.leave();
    // The answer comes back to a page that is no longer shown, or gone.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(10000)) << "the check never ended";
    settle();
    EXPECT_FALSE(old);
    EXPECT_FALSE(VaultDatabase::instance().isOpen()) << "nothing was opened";
    if (root) {
      EXPECT_TRUE(AppLockService::instance().isLocked());
      EXPECT_EQ(nav().depth(), 1);
      ASSERT_TRUE(top<LoginPage>());
      EXPECT_EQ(top<LoginPage>()->lockout().failedAttempts(), 0);
      EXPECT_FALSE(top<LoginPage>()->isChecking());
    }
  }
}

TEST_F(LoginPageTest, FailingKeyStoreIsReportedAndNotCounted) {
  EncryptionHelper(keys()).storeMasterPassword("master"); // past the cache
  LoginPage *page = startOnLogin();
  keys().failing = true;
  attempt(page, "master");
  EXPECT_EQ(message(), "The secure key store is not available.");
  EXPECT_EQ(page->lockout().failedAttempts(), 0);
  EXPECT_TRUE(page->loginButton()->isEnabled());
  EXPECT_EQ(top<LoginPage>(), page);
}

TEST_F(LoginPageTest, ResetWipesKeysPreferencesAndTheVaultFileEvenDuringALockOut) {
  createMasterKey("master");
  keys().entries[kPlainKey] = "master";
  Preferences::setBool("remember_password", false);
  Preferences::setString("theme_mode", "oscuro");
  VaultDatabase::instance().initDatabase();
  LoginPage *page = startOnLogin();
  for (int i = 0; i < 3; ++i)
    attempt(page, "wrong");
  ASSERT_TRUE(page->lockout().refusedFor());

  // A press outside and "cancelar" both leave everything as it was.
  QTest::mouseClick(page->resetButton(), Qt::LeftButton);
  AppDialog *dialog = openDialog();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->titleLabel()->text(), "¿Restablecer aplicación?");
  EXPECT_EQ(dialog->textLabel()->text(), LoginPage::resetText());
  QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(openDialog());
  QTest::mouseClick(page->resetButton(), Qt::LeftButton);
  ASSERT_TRUE(openDialog());
  ASSERT_EQ(openDialog()->actions().size(), 2);
  EXPECT_EQ(openDialog()->actions()[0]->text(), S::of().cancelar());
  openDialog()->actions()[0]->click();
  EXPECT_FALSE(openDialog());
  EXPECT_EQ(keys().entries.size(), 3u);
  EXPECT_TRUE(databaseFileExists());
  EXPECT_EQ(top<LoginPage>(), page);

  QTest::mouseClick(page->resetButton(), Qt::LeftButton);
  ASSERT_TRUE(openDialog());
  EXPECT_EQ(openDialog()->actions()[1]->text(), S::of().confirmar());
  openDialog()->actions()[1]->click();
  EXPECT_FALSE(databaseFileExists());
  EXPECT_TRUE(keys().entries.empty());
  EXPECT_EQ(Preferences::getString("theme_mode"), std::nullopt);
  EXPECT_EQ(Preferences::getBool("remember_password"), std::nullopt);
  EXPECT_TRUE(top<SplashScreen>());
  EXPECT_TRUE(waitFor<CreatePasswordScreen>());
}

} // namespace

namespace {

// A key stored, and the vault's file gone or emptied: the right password is
// told that the file is missing or empty, nothing is created in its place,
// and the reset still leads to a new vault.
TEST_F(LoginPageTest, ALostVaultFileIsToldAtTheSignInAndLeftAsItIs) {
  for (const bool empty : {false, true}) {
    SCOPED_TRACE(empty ? "empty" : "missing");
    clearKeys();
    createMasterKey("master");
    VaultDatabase &db = VaultDatabase::instance();
    db.deleteDatabaseFile();
    if (empty) {
      QFile f(db.databasePath());
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    LoginPage *page = startOnLogin();
    ASSERT_TRUE(page);
    attempt(page, "master");
    EXPECT_EQ(message(), OwnTexts::of().bovedaVaciaOAusente().arg(db.databasePath()));
    EXPECT_EQ(top<LoginPage>(), page);
    EXPECT_FALSE(db.isOpen());
    EXPECT_EQ(QFile::exists(db.databasePath()), empty);
    EXPECT_EQ(QFileInfo(db.databasePath()).size(), 0);
    EXPECT_TRUE(page->resetButton()->isEnabled());

    QTest::mouseClick(page->resetButton(), Qt::LeftButton);
    ASSERT_TRUE(openDialog());
    openDialog()->actions()[1]->click();
    EXPECT_TRUE(keys().entries.empty());
    EXPECT_TRUE(waitFor<CreatePasswordScreen>());
  }
}

} // namespace
