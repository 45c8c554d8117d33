// Where the keyboard is once long work has ended: back where it was, or on
// the page's first control, never behind the drawer or on nothing.
#include "pages/app_drawer.h"
#include "pages/home_view_page.h"
#include "pages/password_biometric_dialog.h"
#include "pages/vault_work.h"
#include "support/app_fixture.h"
#include "support/fake_file_dialogs.h"
#include "support/vault_samples.h"

#include <QAbstractButton>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

namespace {

class VaultWorkFocusTest : public AppFixture {
protected:
  void SetUp() override {
    AppFixture::SetUp();
    dialogs = &installFakeFileDialogs();
    createMasterKey("master");
    vault_samples::fill(VaultDatabase::instance());
    start([] { return new HomeViewPage; });
    home = top<HomeViewPage>();
    ASSERT_TRUE(home);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    settle();
    menu = home->findChild<QAbstractButton *>("homeMenuButton");
    ASSERT_TRUE(menu);
  }
  PasswordBiometricDialog *prompt() {
    for (AppDialog *d : AppDialog::openDialogs(window.get()))
      if (auto *p = qobject_cast<PasswordBiometricDialog *>(d))
        return p;
    return nullptr;
  }
  // Until the file dialog has been asked (the work before it has run: its
  // start is queued behind the prompt) and then no work runs and no prompt is
  // open.
  void waitForTheEnd(int askedBefore) {
    ASSERT_TRUE(QTest::qWaitFor(
        [this, askedBefore] { return dialogsAsked() > askedBefore && !VaultWork::running() && !prompt(); },
        30000));
    settle();
  }
  int dialogsAsked() const { return dialogs->saveAsked + dialogs->openAsked; }

  FakeFileDialogs *dialogs = nullptr;
  HomeViewPage *home = nullptr;
  QAbstractButton *menu = nullptr;
};

} // namespace

// Opened from the keyboard, the drawer's export and import close it before
// their prompt; at the end the keyboard is on the menu button again, with
// nothing over the page, whether the work ran or the file dialog was
// cancelled.
TEST_F(VaultWorkFocusTest, AfterExportOrImportFromTheDrawerTheFocusIsBackOnTheMenuButton) {
  const QString exported = dir_->filePath("export.json");
  const std::string own = VaultDatabase::instance().transfer().exportDatabaseToBytes("master").value();
  const QString importable = dir_->filePath("own.json");
  {
    QFile f(importable);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(own.data(), qint64(own.size()));
  }
  const struct {
    const char *name;
    const char *row;
    std::optional<QString> save, open;
  } cases[] = {
      {"export", "exportarBD", exported, std::nullopt},
      {"export, save dialog cancelled", "exportarBD", std::nullopt, std::nullopt},
      {"import", "importarBD", std::nullopt, importable},
      {"import, open dialog cancelled", "importarBD", std::nullopt, std::nullopt},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    dialogs->saveAnswer = c.save;
    dialogs->openAnswer = c.open;
    menu->setFocus(Qt::TabFocusReason);
    QTest::keyClick(menu, Qt::Key_Space);
    ASSERT_TRUE(home->drawerHost()->isOpen());
    QAbstractButton *row = home->drawer()->row(c.row);
    row->setFocus(Qt::TabFocusReason);
    QTest::keyClick(row, Qt::Key_Return);
    PasswordBiometricDialog *asked = prompt();
    ASSERT_TRUE(asked);
    EXPECT_FALSE(home->drawerHost()->isOpen()) << "closed before the prompt";
    QTest::keyClicks(asked->passwordField(), "master");
    const int before = dialogsAsked();
    asked->acceptButton()->click();
    waitForTheEnd(before);
    EXPECT_EQ(top<HomeViewPage>(), home);
    EXPECT_FALSE(home->drawerHost()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), menu);
  }
  EXPECT_TRUE(QFile::exists(exported));
}

// Focus on a control that is hidden while the work runs: when the work ends
// the page's first control takes it.
TEST_F(VaultWorkFocusTest, WhenTheFocusedControlWentAwayThePageFirstControlHasTheFocus) {
  auto *field = new QLineEdit(home);
  field->setObjectName("passing");
  field->show();
  field->setFocus(Qt::TabFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), field);
  dialogs->saveAnswer = std::nullopt;
  home->exportWithPassword("master");
  ASSERT_TRUE(VaultWork::running()); // its end comes through the event loop
  field->hide();
  waitForTheEnd(0);
  EXPECT_EQ(dialogs->saveAsked, 1);
  EXPECT_EQ(QApplication::focusWidget(), menu);
}
