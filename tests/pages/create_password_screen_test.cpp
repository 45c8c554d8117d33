#include "core/crypto/encryption_helper.h"
#include "core/i18n/l10n.h"
#include "core/platform/default_secure_store.h"
#include "core/session/preferences.h"
#include "pages/create_password_screen.h"
#include "pages/home_view_page.h"
#include "pages/login_page.h"
#include "pages/splash_screen.h"
#include "support/app_fixture.h"
#include "widgets/circle_icon_button.h"
#include "widgets/custom_button.h"
#include "widgets/custom_form_field.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>

namespace {

class CreatePasswordTest : public AppFixture {
protected:
  void type(CustomFormField *field, const QString &text) {
    field->editor()->clear();
    field->controller()->clear();
    QTest::keyClicks(field->editor(), text);
  }
};

TEST_F(CreatePasswordTest, FirstStartCreatesTheMasterPasswordAndLandsOnHome) {
  // A vault file left from before: the new master password starts empty,
  // and the old vault is kept aside, never deleted. (Start-up itself never
  // opens creation over a vault with entries.)
  createMasterKey("old");
  VaultDatabase::instance().entries<Note>().insert(ColumnMap{
      {"title", "old"}, {"content", "x"}, {"created_at", "2024-01-02T03:04:05"}, {"modified_at", "x"}});
  VaultDatabase::instance().closeDatabase();
  clearKeys();
  const QDir folder = QFileInfo(VaultDatabase::instance().databasePath()).dir();

  start([] { return new CreatePasswordScreen; });
  auto *create = waitFor<CreatePasswordScreen>();
  ASSERT_TRUE(create);

  // Different texts: nothing deleted or stored, the repeat field says why.
  type(create->passwordField(), " pass word ");
  type(create->repeatField(), " pass word");
  QTest::mouseClick(create->saveButton(), Qt::LeftButton);
  EXPECT_EQ(create->repeatField()->shownError(), S::of().camposNoCoinciden());
  EXPECT_TRUE(keys().entries.empty());
  EXPECT_TRUE(databaseFileExists());
  EXPECT_EQ(nav().top(), create);

  type(create->repeatField(), " pass word ");
  create->noAskPasswordBox()->click();
  EXPECT_TRUE(create->noAskPassword());
  keys().entries[kPlainKey] = "stale"; // a copy from an earlier vault
  QTest::mouseClick(create->saveButton(), Qt::LeftButton);

  EXPECT_TRUE(top<HomeViewPage>());
  EXPECT_EQ(nav().depth(), 1);
  EncryptionHelper helper(defaultSecureStore());
  EXPECT_TRUE(helper.verifyPassword(" pass word ")); // stored exactly as typed
  EXPECT_FALSE(helper.verifyPassword("pass word"));
  EXPECT_TRUE(keys().entries.count(kSaltKey));
  // No biometric prompt here: the plain copy is never kept.
  EXPECT_FALSE(keys().entries.count(kPlainKey));
  EXPECT_EQ(Preferences::getBool("remember_password"), true);
  EXPECT_TRUE(VaultDatabase::instance().isOpen());
  EXPECT_TRUE(VaultDatabase::instance().entries<Note>().getAll().empty());
  const QStringList aside = folder.entryList({"app_database-*.db"}, QDir::Files);
  ASSERT_EQ(aside.size(), 1) << "the former vault lies beside the new one under a dated name";
  {
    SQLite::Database old(folder.filePath(aside[0]).toStdString(), SQLite::OPEN_READONLY);
    EXPECT_EQ(old.execAndGet("SELECT COUNT(*) FROM notes").getInt(), 1);
  }

  // The next start goes straight to the home screen.
  start();
  EXPECT_TRUE(waitFor<HomeViewPage>());
}

TEST_F(CreatePasswordTest, UntickedLeadsToSignInNowAndAtTheNextStart) {
  start([] { return new CreatePasswordScreen; });
  auto *create = top<CreatePasswordScreen>();
  ASSERT_TRUE(create);

  // Both fields are required.
  QTest::mouseClick(create->saveButton(), Qt::LeftButton);
  EXPECT_EQ(create->passwordField()->shownError(), S::of().campoRequerido());
  EXPECT_TRUE(keys().entries.empty());

  type(create->passwordField(), "s3cret");
  type(create->repeatField(), "s3cret");
  QTest::mouseClick(create->saveButton(), Qt::LeftButton);
  auto *login = top<LoginPage>();
  ASSERT_TRUE(login);
  EXPECT_EQ(Preferences::getBool("remember_password"), false);

  start();
  EXPECT_TRUE(waitFor<LoginPage>());
}

// The new keys go first: a key store that refuses them leaves the vault
// exactly where and as it was.
TEST_F(CreatePasswordTest, AKeyStoreThatRefusesTheKeysLeavesTheVaultInPlace) {
  createMasterKey("old");
  VaultDatabase::instance().entries<Note>().insert(ColumnMap{
      {"title", "old"}, {"content", "x"}, {"created_at", "2024-01-02T03:04:05"}, {"modified_at", "x"}});
  VaultDatabase::instance().closeDatabase();
  clearKeys();
  start([] { return new CreatePasswordScreen; });
  auto *create = waitFor<CreatePasswordScreen>();
  ASSERT_TRUE(create);
  type(create->passwordField(), "new");
  type(create->repeatField(), "new");
  keys().failing = true;
  QTest::mouseClick(create->saveButton(), Qt::LeftButton);
  EXPECT_EQ(nav().top(), create);
  EXPECT_EQ(message(), "The secure key store is not available.");
  keys().failing = false;
  EXPECT_EQ(VaultDatabase::instance().database().execAndGet("SELECT COUNT(*) FROM notes").getInt(), 1)
      << "the vault is where it was";
  EXPECT_EQ(QFileInfo(VaultDatabase::instance().databasePath()).dir().entryList({"app_database-*.db"}).size(),
            0);
}

} // namespace
