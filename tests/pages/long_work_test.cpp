// Export and import run their long work off the UI thread: what each end
// shows, what a cancel, a failure or the inactivity lock leaves in the vault,
// and that a result for a page that is gone is dropped.
#include "core/database/vault_file.h"
#include "core/i18n/l10n.h"
#include "core/platform/default_secure_store.h"
#include "core/session/preferences.h"
#include "pages/conflict_resolution_page.h"
#include "pages/create_password_screen.h"
#include "pages/home_view_page.h"
#include "pages/login_page.h"
#include "pages/password_biometric_dialog.h"
#include "pages/vault_work.h"
#include "platform/native_file_dialogs.h"
#include "support/app_fixture.h"
#include "support/fake_file_dialogs.h"
#include "support/vault_samples.h"
#include "widgets/custom_button.h"
#include "widgets/custom_form_field.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// A key store whose write of one entry waits until the test lets it go: an
// import's commit writes its pending key inside its transaction, so the
// commit is held there.
class HoldingStore : public MemorySecureStore {
public:
  void write(const std::string &key, const std::string &value) override {
    if (key == held) {
      std::unique_lock lock(mutex_);
      reached_ = true;
      changed_.wait(lock, [this] { return released_; });
    }
    MemorySecureStore::write(key, value);
  }
  bool reached() {
    std::lock_guard lock(mutex_);
    return reached_;
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  std::string held;

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool reached_ = false, released_ = false;
};

class LongWorkTest : public AppFixture {
protected:
  void SetUp() override {
    AppFixture::SetUp();
    auto store = std::make_unique<HoldingStore>();
    holding = store.get();
    keys_ = store.get();
    setDefaultSecureStoreBackend(std::move(store));
    dialogs = &installFakeFileDialogs();
  }
  void TearDown() override {
    if (holding)
      holding->release();
    EXPECT_TRUE(QTest::qWaitFor([] { return !VaultWork::running(); }, 10000));
    AppFixture::TearDown();
  }

  // The home screen over the sample vault under `password`.
  HomeViewPage *openHome(const std::string &password = "master") {
    createMasterKey(password);
    vault_samples::fill(VaultDatabase::instance());
    start([] { return new HomeViewPage; });
    HomeViewPage *home = top<HomeViewPage>();
    EXPECT_TRUE(home);
    SnackBar::show(kNoMessage);
    return home;
  }
  QString writeFile(const QString &name, const std::string &bytes) {
    const QString path = dir_->filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), qint64(bytes.size()));
    return path;
  }
  static std::string fileUnder(const std::string &password, const ColumnMap &inner) {
    const std::string salt = crypto::base64Encode(crypto::randomBytes(16));
    return vault_file::build(vault_file::dump(inner), salt, EncryptionHelper::deriveKey(password, salt));
  }
  PasswordBiometricDialog *openPrompt() {
    for (AppDialog *d : AppDialog::openDialogs(window.get()))
      if (auto *prompt = qobject_cast<PasswordBiometricDialog *>(d))
        return prompt;
    return nullptr;
  }
  // Waits until no work runs and the events it posted have been handled.
  static void settle() {
    ASSERT_TRUE(QTest::qWaitFor([] { return !VaultWork::running(); }, 10000));
    QCoreApplication::processEvents();
  }
  std::map<std::string, std::string> storedKeys() { return keys().entries; }
  // Imports a file under another password into the vault under `password`,
  // keeping every local entry, until the commit is held inside its
  // transaction (at the key switch's pending entry).
  void commitHeldImport(HomeViewPage *home, const std::string &password) {
    dialogs->openAnswer = writeFile("in.json", fileUnder("file password", {{"notes", ColumnMap::array()}}));
    holding->held = kPendingKeySwitch;
    home->importWithPassword(password);
    PasswordBiometricDialog *second = nullptr;
    QTRY_VERIFY((second = openPrompt()) != nullptr);
    QTest::keyClicks(second->passwordField(), "file password");
    second->acceptButton()->click();
    auto *page = waitFor<ConflictResolutionPage>();
    ASSERT_TRUE(page) << "the vault's entries are local-only";
    page->applyBulkPresenceLocal(PresenceResolutionAction::keep);
    page->finish();
    QTRY_VERIFY(holding->reached());
  }
  void signIn(LoginPage *login, const std::string &password) {
    QTest::keyClicks(login->passwordField()->editor(), QString::fromStdString(password));
    login->loginButton()->click();
    ASSERT_TRUE(waitFor<HomeViewPage>(10000));
    settle();
  }
  static void pressLockKey(QWidget *holder) { QTest::keyClick(holder, Qt::Key_L, Qt::ControlModifier); }
  // Presses the lock key in what `holder` gives once it gives one; also
  // inside a dialog's own event loop.
  void pressOnceHeld(std::function<QWidget *()> holder) {
    auto *poll = new QTimer(window.get());
    QObject::connect(poll, &QTimer::timeout, poll, [poll, holder = std::move(holder)] {
      if (QWidget *w = holder()) {
        poll->stop();
        poll->deleteLater();
        pressLockKey(w);
        // Left open, a dialog's own event loop would never give the test back.
        for (QWidget *still = holder(); still; still = still->parentWidget()) {
          if (auto *dialog = qobject_cast<QDialog *>(still)) {
            ADD_FAILURE() << "the lock key left the dialog open";
            dialog->reject();
            break;
          }
        }
      }
    });
    poll->start(0);
  }

  HoldingStore *holding = nullptr;
  FakeFileDialogs *dialogs = nullptr;
};

// Every end of the export: a refused password never opens the save dialog,
// a cancelled dialog says nothing, a failed write and a good one say so; the
// vault is never changed.
TEST_F(LongWorkTest, ExportEndsWithItsMessageOrQuietly) {
  HomeViewPage *home = openHome();
  ASSERT_TRUE(home);
  const auto rowsBefore = vault_samples::rawRows(VaultDatabase::instance());
  const QString good = dir_->filePath("export.json");
  const struct {
    const char *name;
    const char *password;
    std::optional<QString> answer;
    int dialogsAsked;
    QString message;
    bool written;
  } cases[] = {
      {"wrong password", "not it", good, 0, HomeViewPage::exportFailed(), false},
      {"dialog cancelled", "master", std::nullopt, 1, kNoMessage, false},
      {"folder missing", "master", dir_->filePath("missing/export.json"), 1, HomeViewPage::exportFailed(),
       false},
      {"written", "master", good, 1, HomeViewPage::exportDone(), true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(good);
    dialogs->saveAsked = 0;
    dialogs->saveAnswer = c.answer;
    SnackBar::show(kNoMessage);
    home->exportWithPassword(c.password);
    settle();
    EXPECT_EQ(dialogs->saveAsked, c.dialogsAsked);
    QTRY_COMPARE(message(), c.message);
    EXPECT_EQ(QFile::exists(good), c.written);
    EXPECT_EQ(vault_samples::rawRows(VaultDatabase::instance()), rowsBefore);
  }
  EXPECT_EQ(dialogs->lastTitle, HomeViewPage::exportDialogTitle());
  EXPECT_EQ(dialogs->lastProposedName, "exported_data.json");
  QFile f(good);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(vault_file::openWithPassword(f.readAll().toStdString(), "master")) << "a whole vault file";
}

// Every early end of the home import: only a vault file made under another
// password asks for that password; anything else fails at once, a cancelled
// dialog says nothing, and none of them changes the vault or its keys. The
// vault's own export imports with nothing to decide.
TEST_F(LongWorkTest, HomeImportEndsAndTheSecondPromptOnlyForAnotherPassword) {
  HomeViewPage *home = openHome();
  ASSERT_TRUE(home);
  const std::string own = VaultDatabase::instance().transfer().exportDatabaseToBytes("master").value();
  std::string tampered = own;
  tampered[tampered.size() - 3] = tampered[tampered.size() - 3] == 'a' ? 'b' : 'a'; // inside "hmac"
  const auto rowsBefore = vault_samples::rawRows(VaultDatabase::instance());
  const auto keysBefore = storedKeys();
  const auto listsBefore = vault_samples::readLists(VaultDatabase::instance());

  const struct {
    const char *name;
    std::optional<std::string> file; // none: the dialog is cancelled
    QString message;
    bool secondPrompt;
  } cases[] = {
      {"dialog cancelled", std::nullopt, kNoMessage, false},
      {"no JSON", std::string("not json at all"), HomeViewPage::importFailed(), false},
      {"JSON but no vault file", std::string(R"({"salt":1,"iv":"a"})"), HomeViewPage::importFailed(), false},
      {"the vault's own file, altered", tampered, HomeViewPage::importFailed(), false},
      {"a file of another password", fileUnder("other", {{"notes", ColumnMap::array()}}), kNoMessage, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    dialogs->openAnswer = c.file ? std::optional(writeFile("in.json", *c.file)) : std::nullopt;
    dialogs->openAsked = 0;
    SnackBar::show(kNoMessage);
    home->importWithPassword("master");
    settle();
    EXPECT_EQ(dialogs->openAsked, 1);
    PasswordBiometricDialog *prompt = openPrompt();
    EXPECT_EQ(prompt != nullptr, c.secondPrompt);
    if (prompt) {
      prompt->done(AppDialog::kNoAnswer); // cancelling the second prompt ends the import as well
      QTRY_VERIFY(!openPrompt());
    }
    EXPECT_EQ(message(), c.message);
    EXPECT_EQ(vault_samples::rawRows(VaultDatabase::instance()), rowsBefore);
    EXPECT_EQ(storedKeys(), keysBefore);
  }

  // A wrong master password never opens the dialog.
  dialogs->openAsked = 0;
  home->importWithPassword("not it");
  settle();
  QTRY_COMPARE(message(), S::of().contrasenaIncorrecta());
  EXPECT_EQ(dialogs->openAsked, 0);

  dialogs->openAnswer = writeFile("in.json", own);
  home->importWithPassword("master");
  QTRY_COMPARE(message(), HomeViewPage::importDone());
  EXPECT_EQ(top<HomeViewPage>(), home) << "nothing differed: no conflict page";
  EXPECT_EQ(vault_samples::readLists(VaultDatabase::instance()), listsBefore);
  EXPECT_EQ(storedKeys(), keysBefore);
  EXPECT_FALSE(root->state()->stores().of<Credential>().entries().empty()) << "the stores reloaded";
}

// The creation page's import: a cancelled dialog leaves the page as it was,
// without a message; a refused file shows the import's message.
TEST_F(LongWorkTest, CreationPageImportEnds) {
  start([] { return new CreatePasswordScreen; });
  auto *create = top<CreatePasswordScreen>();
  ASSERT_TRUE(create);
  const struct {
    const char *name;
    std::optional<std::string> file;
    QString message;
  } cases[] = {
      {"dialog cancelled", std::nullopt, kNoMessage},
      {"wrong password", fileUnder("file password", {}), HomeViewPage::importFailed()},
      {"no vault file", std::string("[]"), HomeViewPage::importFailed()},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    dialogs->openAnswer = c.file ? std::optional(writeFile("in.json", *c.file)) : std::nullopt;
    SnackBar::show(kNoMessage);
    create->importWithPassword("typed");
    settle();
    EXPECT_EQ(message(), c.message);
    EXPECT_EQ(top<CreatePasswordScreen>(), create);
    EXPECT_TRUE(keys().entries.empty());
  }
}

// The lock fires while an import commits: the window stays covered and the
// sign-in page waits until the commit has ended; the import is kept (the
// vault is now under the file's password) and its end is told once the user
// has signed in again, not on the sign-in page.
TEST_F(LongWorkTest, TheLockDuringTheCommitLetsItEndAndSaysSoAfterTheNextSignIn) {
  Preferences::setInt("lock_time", 1);
  HomeViewPage *home = openHome("local password");
  ASSERT_TRUE(home);
  const auto listsBefore = vault_samples::readLists(VaultDatabase::instance());
  const auto keysBefore = storedKeys();
  commitHeldImport(home, "local password");

  // Held inside the transaction: the window is covered, no click reaches a
  // page (the add button opens no menu), and the lock waits.
  QWidget *layer = window->findChild<QWidget *>("vaultWorkLayer");
  ASSERT_TRUE(layer);
  EXPECT_TRUE(layer->isVisible());
  auto *add = home->findChild<QAbstractButton *>("homeAddButton");
  ASSERT_TRUE(add);
  QTest::mouseClick(add, Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_FALSE(QApplication::activePopupWidget());
  time.advance(60'000);
  ASSERT_TRUE(AppLockService::instance().isLocked());
  EXPECT_EQ(top<HomeViewPage>(), home) << "nothing replaces the pages while the work runs";

  holding->release();
  auto *login = waitFor<LoginPage>(10000);
  ASSERT_TRUE(login);
  settle();
  EXPECT_EQ(message(), kNoMessage) << "nothing is said on the sign-in page";
  EXPECT_TRUE(root->state()->stores().of<Credential>().entries().empty()) << "the lock wiped the lists";
  EXPECT_NE(storedKeys(), keysBefore) << "the import's key switch was kept";
  EXPECT_EQ(vault_samples::readLists(VaultDatabase::instance()), listsBefore) << "every local entry kept";
  EXPECT_FALSE(window->findChild<QWidget *>("vaultWorkLayer"));

  signIn(login, "file password");
  QTRY_COMPARE(message(), HomeViewPage::importDone());
}

// Ctrl+L locks whatever holds the keyboard: at once where nothing is being
// written, right after the write where one runs (the export's file, the
// import's commit, each held by the test while the key is pressed); a write
// the lock waited for is kept and told once the user has signed in again.
TEST_F(LongWorkTest, TheLockKeyLocksWhateverHoldsTheKeyboard) {
  HomeViewPage *first = openHome("master");
  ASSERT_TRUE(first);
  const QString target = dir_->filePath("export.json");
  const auto layer = [this] { return window->findChild<QWidget *>("vaultWorkLayer"); };
  // Where the write stood when the key was pressed in it.
  struct AtPress {
    bool working = false, home = false, locked = false;
  } atPress;
  const auto pressInWork = [&] {
    ASSERT_TRUE(layer());
    pressLockKey(layer());
    atPress = {VaultWork::running(), top<HomeViewPage>() != nullptr, AppLockService::instance().isLocked()};
  };
  struct Case {
    const char *name;
    std::function<void(HomeViewPage *)> begin; // opens the holder; the key is pressed in it
    bool waitsForWrite;
    bool exported;
    std::string password; // of the next sign-in
    QString told;         // after it; empty: nothing
  };
  const Case cases[] = {
      {"the password prompt",
       [&](HomeViewPage *home) {
         home->exportDatabase();
         pressOnceHeld([this]() -> QWidget * {
           PasswordBiometricDialog *prompt = openPrompt();
           return prompt && prompt->isVisible() ? prompt->passwordField() : nullptr;
         });
       },
       false, false, "master", QString()},
      {"the save dialog",
       [&](HomeViewPage *home) {
         installNativeFileDialogs();
         dialogs = nullptr;
         home->exportWithPassword("master");
         pressOnceHeld([]() -> QWidget * {
           for (QWidget *w : QApplication::topLevelWidgets())
             if (auto *dialog = qobject_cast<QFileDialog *>(w); dialog && dialog->isVisible())
               return dialog->focusWidget() ? dialog->focusWidget() : dialog;
           return nullptr;
         });
       },
       false, false, "master", QString()},
      {"a popup menu",
       [&](HomeViewPage *home) {
         home->openSortMenu();
         pressOnceHeld([] { return QApplication::activePopupWidget(); });
       },
       false, false, "master", QString()},
      {"the busy layer while the export writes",
       [&](HomeViewPage *home) {
         dialogs->saveAnswer = target;
         // Pressed in the first turn of the event loop after the answer: the
         // write's end can only come back in a later one.
         dialogs->onSaveAnswered = [&] {
           QMetaObject::invokeMethod(qApp, pressInWork, Qt::QueuedConnection);
         };
         home->exportWithPassword("master");
       },
       true, true, "master", HomeViewPage::exportDone()},
      {"the busy layer while the import commits",
       [&](HomeViewPage *home) {
         commitHeldImport(home, "master");
         pressInWork();
         holding->release();
       },
       true, false, "file password", HomeViewPage::importDone()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    HomeViewPage *home = top<HomeViewPage>();
    ASSERT_TRUE(home);
    if (!dialogs)
      dialogs = &installFakeFileDialogs();
    atPress = {};
    SnackBar::show(kNoMessage);
    c.begin(home);
    auto *login = waitFor<LoginPage>(10000);
    ASSERT_TRUE(login);
    settle();
    if (c.waitsForWrite) {
      EXPECT_TRUE(atPress.working && atPress.home && atPress.locked) << "the lock waited for the write";
    }
    EXPECT_EQ(message(), kNoMessage) << "nothing is said on the sign-in page";
    EXPECT_FALSE(QApplication::activePopupWidget());
    EXPECT_TRUE(AppDialog::openDialogs(window.get()).isEmpty());
    EXPECT_EQ(QFile::exists(target), c.exported);
    EXPECT_TRUE(root->state()->stores().of<Credential>().entries().empty()) << "the lock wiped the lists";

    signIn(login, c.password);
    if (c.told.isEmpty()) {
      EXPECT_EQ(message(), QString());
    } else {
      QTRY_COMPARE(message(), c.told);
    }
    QFile::remove(target);
    if (dialogs)
      dialogs->onSaveAnswered = nullptr;
  }
}

// The lock comes while a confirmed export writes its file: the lock waits
// for the write, the file is whole (or, on a write that fails, absent), and
// the end is told once the user has signed in again, not on the sign-in page.
TEST_F(LongWorkTest, AnExportTheLockInterruptsEndsAndSaysSoAfterTheNextSignIn) {
  Preferences::setInt("lock_time", 1);
  ASSERT_TRUE(openHome());
  const struct {
    const char *name;
    QString target;
    QString message;
  } cases[] = {
      {"written", dir_->filePath("export.json"), HomeViewPage::exportDone()},
      {"the write fails", dir_->filePath("missing/export.json"), HomeViewPage::exportFailed()},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    HomeViewPage *home = top<HomeViewPage>();
    ASSERT_TRUE(home);
    dialogs->saveAnswer = c.target;
    // The lock's minute runs out in the first turn of the event loop after
    // the answer: the write's end can only come back in a later one, so the
    // lock surely comes while the write's gate stands, however fast it is.
    bool lockedDuringWrite = false;
    dialogs->onSaveAnswered = [&] {
      QMetaObject::invokeMethod(
          qApp,
          [&] {
            lockedDuringWrite = VaultWork::running();
            time.advance(60'000);
          },
          Qt::QueuedConnection);
    };
    SnackBar::show(kNoMessage);
    home->exportWithPassword("master");
    auto *login = waitFor<LoginPage>(10000);
    ASSERT_TRUE(login);
    settle();
    EXPECT_TRUE(lockedDuringWrite);
    EXPECT_EQ(QFile::exists(c.target), c.message == HomeViewPage::exportDone());
    EXPECT_EQ(message(), kNoMessage) << "nothing is said on the sign-in page";
    dialogs->onSaveAnswered = nullptr;

    QTest::keyClicks(login->passwordField()->editor(), "master");
    login->loginButton()->click();
    ASSERT_TRUE(waitFor<HomeViewPage>(10000));
    QTRY_COMPARE(message(), c.message);
    settle();
  }
  QFile f(cases[0].target);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(vault_file::openWithPassword(f.readAll().toStdString(), "master")) << "a whole vault file";
}

// A file that fails the sequence: the import's message, nothing changed.
TEST_F(LongWorkTest, AFailingImportShowsTheMessageAndChangesNothing) {
  HomeViewPage *home = openHome("local password");
  ASSERT_TRUE(home);
  const auto rowsBefore = vault_samples::rawRows(VaultDatabase::instance());
  const auto keysBefore = storedKeys();
  // A tag list whose element is no map.
  dialogs->openAnswer = writeFile("in.json", fileUnder("file password", {{"tags", ColumnMap::array({1})}}));
  home->importWithPassword("local password");
  PasswordBiometricDialog *second = nullptr;
  QTRY_VERIFY((second = openPrompt()) != nullptr);
  QTest::keyClicks(second->passwordField(), "file password");
  second->acceptButton()->click();
  QTRY_COMPARE(message(), HomeViewPage::importFailed());
  settle();
  EXPECT_EQ(vault_samples::rawRows(VaultDatabase::instance()), rowsBefore);
  EXPECT_EQ(storedKeys(), keysBefore);
}

// A page that goes while its work runs: the work is told to stop, no
// transaction it commits is kept, and its result is dropped.
TEST_F(LongWorkTest, AResultForAPageThatIsGoneIsDropped) {
  createMasterKey();
  start([] { return new LoginPage; });
  auto *page = new QWidget(window.get());
  std::atomic<bool> go{false};
  bool delivered = false;
  const int stopsBefore = VaultWork::stopsRequested();
  VaultWork::run(
      page,
      [&go] {
        while (!go)
          std::this_thread::yield();
        VaultDatabase::instance().tags().insertTag("written after the page went");
        return 1;
      },
      [&delivered](BackgroundResult<int> &) { delivered = true; });
  // Let go only once the page's end has told the work to stop.
  std::thread release([&] {
    while (VaultWork::stopsRequested() == stopsBefore)
      std::this_thread::yield();
    go = true;
  });
  delete page; // waits for the work
  release.join();
  settle();
  EXPECT_FALSE(delivered);
  EXPECT_TRUE(VaultDatabase::instance().tags().getAllTags().empty());
}

} // namespace
