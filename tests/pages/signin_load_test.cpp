#include "core/database/vault_database.h"
#include "core/database/vault_preload.h"
#include "core/i18n/l10n.h"
#include "pages/home_tabs.h"
#include "pages/home_view_page.h"
#include "pages/login_page.h"
#include "support/app_fixture.h"
#include "support/entry_samples.h"
#include "support/wait_until.h"
#include "ui/user_error.h"
#include "widgets/custom_button.h"
#include "widgets/custom_form_field.h"

#include <QStringList>

namespace {

// Sign-in reads the entries on a worker while the home screen fades in; the
// stores take them on the UI thread, in their order, notifying as they load.
class SigninLoadTest : public AppFixture {
protected:
  void SetUp() override {
    AppFixture::SetUp();
    S::load(AppLocale{"es", {}, std::nullopt});
    createMasterKey("master");
    VaultDatabase &db = VaultDatabase::instance();
    db.entries<Credential>().insert(Sample<Credential>::make("C1").toMap()); // a favourite
    db.entries<Note>().insert(Sample<Note>::make("N1").toMap());
    db.entries<ServerAccess>().insert(Sample<ServerAccess>::make("S1").toMap()); // a favourite
    db.entries<Token>().insert(Sample<Token>::make("T1").toMap());
  }
  void TearDown() override {
    Navigator::setAnimationsEnabled(false);
    AppFixture::TearDown();
  }

  // Signs in with the fade playing; the notifications are recorded.
  void signIn() {
    start([this] { return new LoginPage(nullptr, time.clock()); });
    AppStores &stores = root->state()->stores();
    const std::pair<NotifyingStore *, const char *> followed[] = {
        {&stores.of<Credential>(), "C"},     {&stores.of<Note>(), "N"},  {&stores.of<ServerAccess>(), "S"},
        {&stores.of<DatabaseAccess>(), "D"}, {&stores.of<Token>(), "T"}, {&stores.tags, "tags"}};
    for (const auto &[store, name] : followed)
      QObject::connect(store, &NotifyingStore::changed, window.get(), [this, name = name] {
        notified << name;
        if (notified.size() == 1)
          firstDuringFade = nav().isAnimating();
      });
    Navigator::setAnimationsEnabled(true);
    LoginPage *page = top<LoginPage>();
    ASSERT_TRUE(page);
    page->passwordController()->setText("master");
    page->loginButton()->click();
    // The check answers from a worker; the fade starts with the answer.
    home = waitFor<HomeViewPage>(10000);
    ASSERT_TRUE(home) << "the check never answered";
    EXPECT_TRUE(nav().isAnimating()) << "the home screen fades in";
  }

  QStringList notified;
  bool firstDuringFade = false;
  HomeViewPage *home = nullptr;
};

TEST_F(SigninLoadTest, ALoadThatFinishesAfterTheFadeFillsTheListThen) {
  // Another connection holds the file: the worker waits for it.
  VaultDatabase::instance().initDatabase();
  SQLite::Database other(VaultDatabase::instance().databasePath().toStdString(), SQLite::OPEN_READWRITE);
  other.exec("BEGIN EXCLUSIVE");
  signIn();
  ASSERT_TRUE(home->preload());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !nav().isAnimating(); }, kEventBoundMs));
  EXPECT_FALSE(home->preload()->isFinished());
  // Still loading: no count and no empty text yet.
  EXPECT_EQ(home->headerText(), "Favoritos");
  EXPECT_TRUE(home->tab(kFavoritos)->showsLoading());
  EXPECT_TRUE(notified.isEmpty());

  other.exec("COMMIT");
  ASSERT_TRUE(QTest::qWaitFor([&] { return home->headerText() == "Favoritos (2)"; }, 10000));
  EXPECT_EQ(notified, QStringList({"C", "C", "N", "N", "S", "S", "D", "D", "T", "T"}));
  EXPECT_EQ(home->tab(kFavoritos)->model()->cardCount(), 2);
  EXPECT_FALSE(home->preload()) << "handed over and gone";
  EXPECT_EQ(root->state()->stores().of<Note>().entries().at(0).title, "Wifi");
}

TEST_F(SigninLoadTest, ALoadThatFailsDuringTheFadeShowsItsMessageAndTheOtherKinds) {
  VaultDatabase &db = VaultDatabase::instance();
  // A column gone fails the whole kind (a bad row would only be left out).
  db.database().exec("ALTER TABLE credentials DROP COLUMN email");
  QString expected;
  try {
    db.entries<Credential>().getAll();
  } catch (const std::exception &e) {
    expected = userErrorText(e);
  }
  ASSERT_FALSE(expected.isEmpty());

  signIn();
  ASSERT_TRUE(home->preload());
  home->preload()->wait();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !home->preload(); }, kEventBoundMs));
  EXPECT_TRUE(firstDuringFade) << "handed over while the page was still fading in";
  EXPECT_EQ(message(), expected);
  // The failing kind notified once and kept its (empty) list; the others loaded.
  EXPECT_EQ(notified, QStringList({"C", "N", "N", "S", "S", "D", "D", "T", "T"}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return home->headerText() == "Favoritos (1)"; }, kEventBoundMs));
  EXPECT_TRUE(root->state()->stores().of<Credential>().entries().empty());
}

} // namespace
