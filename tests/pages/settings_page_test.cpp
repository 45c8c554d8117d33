/*
 * These tests drive the settings page over a home screen and check what its choices store, what
 * they change at once and what they hand back. The fixture opens a page and records, in handed,
 * every value its toggle callback receives, so the tests can check what the home screen would be
 * told. Lock-time picks go through the AppLockService singleton and the fixture's fake timer, and
 * appearance picks go through Preferences and the root's MainAppState. Other groups cover start
 * with the system, preferences that cannot be written, pixel checks of the language flags and the
 * lock-time list, deleting the account and the security information dialog.
 */
#include "core/crypto/encryption_helper.h"
#include "core/database/vault_database.h"
#include "core/i18n/l10n.h"
#include "core/platform/default_secure_store.h"
#include "core/session/app_settings.h"
#include "core/session/preferences.h"
#include "entry_views/delete_dialog_confirm.h"
#include "pages/app_drawer.h"
#include "pages/create_password_screen.h"
#include "pages/home_view_page.h"
#include "pages/login_page.h"
#include "pages/settings_page.h"
#include "platform/autostart.h"
#include "support/app_fixture.h"
#include "support/entry_samples.h"
#include "support/wait_until.h"
#include "ui/snack_bar.h"
#include "widgets/animated_info_button.h"
#include "widgets/app_dialog.h"
#include "widgets/custom_app_bar.h"
#include "widgets/custom_form_field.h"
#include "widgets/switch_button.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Every test starts with the master password "master", Spanish texts, the light theme and a home
// page at the bottom of the navigation stack.
class SettingsTest : public AppFixture {
protected:
  void SetUp() override {
    AppFixture::SetUp();
    createMasterKey("master");
    S::load(AppLocale{"es", {}, std::nullopt});
    Preferences::setString(AppSettings::kLocale, "es");
    Preferences::setString(AppSettings::kThemeMode, "claro");
    start([] { return new HomeViewPage; });
    // Runs the event loop briefly so that work queued by start() happens before the test body.
    QTest::qWait(1);
  }
  void TearDown() override {
    // Spanish strings are reloaded after the base teardown, so a test that switched to English
    // does not leave English strings for the next one.
    AppFixture::TearDown();
    S::load(AppLocale{"es", {}, std::nullopt});
  }

  // The settings page over the home screen, with a toggle that records.
  SettingsPage *open(bool rememberPassword) {
    // handed is cleared on every call, so it holds only what this page handed over. The page is
    // pushed without settling.
    handed.clear();
    auto *page = new SettingsPage(rememberPassword, [this](bool v) { handed.push_back(v); });
    nav().push(page);
    return page;
  }
  static void chooseLock(SettingsPage *page, int minutes) {
    QComboBox *box = page->lockTimeBox();
    // Emits activated for the item whose data equals minutes, as a user's pick would.
    // setCurrentIndex alone does not emit activated, and findData gives -1 when no item has that
    // data.
    emit box->activated(box->findData(minutes));
  }

  // Values the page passed to its toggle callback, in order.
  std::vector<bool> handed;
};

TEST_F(SettingsTest, LockTimeIsStoredAndTakesEffectAtOnce) {
  SettingsPage *page = open(/*rememberPassword=*/true); // asking at start is off
  EXPECT_FALSE(page->askSwitch()->isChecked());
  auto &lock = AppLockService::instance();

  // Five minutes switches asking on, hands false over and draws attention.
  chooseLock(page, 5);
  // Five minutes is stored as 5 and arms the fake timer at 5 * 60 * 1000 = 300000 ms. Asking turns
  // on, false is handed over once, and the security info starts its animation.
  EXPECT_EQ(Preferences::getInt(AppSettings::kLockTime), 5);
  EXPECT_EQ(lock.lockMinutes(), 5);
  EXPECT_TRUE(lock.isTimerRunning());
  EXPECT_EQ(time.timer->lastInterval, 5 * 60 * 1000);
  EXPECT_TRUE(page->askSwitch()->isChecked());
  EXPECT_EQ(handed, std::vector<bool>{false});
  EXPECT_TRUE(page->highlightSecurityInfo());
  EXPECT_TRUE(page->infoButton()->isPlaying());

  // One minute: re-armed with the new time; a minute of quiet locks.
  chooseLock(page, 1);
  // Handed stays at one value because asking was already on. Advancing the fake clock by 60000 ms
  // reaches the 1-minute limit, which locks the app and brings up the login page.
  EXPECT_EQ(lock.lockMinutes(), 1);
  EXPECT_EQ(handed.size(), 1u) << "asking was already on";
  time.advance(60 * 1000);
  EXPECT_TRUE(lock.isLocked());
  EXPECT_TRUE(waitFor<LoginPage>());

  // Never: the lock stops, and activity does not bring it back.
  SettingsPage *again = open(false);
  // 0 is stored as such, but lockMinutes() reads it back as an empty optional, which means no
  // lock. After that, user activity does not arm the timer again.
  chooseLock(again, 0);
  EXPECT_EQ(Preferences::getInt(AppSettings::kLockTime), 0);
  EXPECT_FALSE(lock.isTimerRunning());
  EXPECT_FALSE(lock.lockMinutes().has_value());
  lock.onUserActivity();
  EXPECT_FALSE(lock.isTimerRunning());
  EXPECT_FALSE(Preferences::getBool("remember_password").has_value()) << "the page never stores it";
}

TEST_F(SettingsTest, TheAskSwitchHandsTheOppositeToTheToggle) {
  struct Case {
    int lockMinutes;
    bool attention;
  };
  // A case that starts with a lock time of 10 expects the security info to be highlighted. A case
  // that starts at 0 expects no highlight.
  for (const Case c : {Case{10, true}, Case{0, false}}) {
    SCOPED_TRACE(c.lockMinutes);
    Preferences::setInt(AppSettings::kLockTime, c.lockMinutes);
    // reinitialize() makes the singleton read the lock time just stored, so the page opens showing
    // it.
    AppLockService::instance().reinitialize();
    SettingsPage *page = open(/*rememberPassword=*/false);
    ASSERT_TRUE(page->askSwitch()->isChecked());
    EXPECT_EQ(page->lockTimeBox()->currentData().toInt(), c.lockMinutes);
    // Turning asking off hands true, the opposite of the switch. It also sets the lock time to 0,
    // stores biometrics as false and stops the timer.
    QTest::mouseClick(page->askSwitch(), Qt::LeftButton);
    EXPECT_FALSE(page->askSwitch()->isChecked());
    EXPECT_EQ(handed, std::vector<bool>{true});
    EXPECT_EQ(page->lockTimeBox()->currentData().toInt(), 0) << "shows never";
    EXPECT_EQ(Preferences::getInt(AppSettings::kLockTime), 0);
    EXPECT_EQ(Preferences::getBool(AppSettings::kBiometricsEnabled), false);
    EXPECT_FALSE(AppLockService::instance().isTimerRunning());
    EXPECT_EQ(page->highlightSecurityInfo(), c.attention);
    nav().pop();
  }
  // Switching it on hands false and leaves the lock time alone.
  Preferences::setInt(AppSettings::kLockTime, 0);
  // With remember on, the ask switch opens off. Switching it on hands false, leaves the stored 0
  // alone and does not highlight.
  SettingsPage *page = open(true);
  QTest::mouseClick(page->askSwitch(), Qt::LeftButton);
  EXPECT_TRUE(page->askSwitch()->isChecked());
  EXPECT_EQ(handed, std::vector<bool>{false});
  EXPECT_EQ(Preferences::getInt(AppSettings::kLockTime), 0);
  EXPECT_FALSE(page->highlightSecurityInfo());
  EXPECT_FALSE(Preferences::getBool("remember_password").has_value()) << "the page never stores it";
}

TEST_F(SettingsTest, TheDrawerHandsTheValueToTheHomeScreensToggle) {
  auto *home = top<HomeViewPage>();
  ASSERT_TRUE(home);
  home->openDrawer();
  // The drawer's "ajustes" row opens the page from the home screen's current remember value.
  // Remember starts off, so asking opens on.
  QTest::mouseClick(home->drawer()->row("ajustes"), Qt::LeftButton);
  auto *page = top<SettingsPage>();
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->askSwitch()->isChecked()) << "remember is off: asking is on";
  QTest::mouseClick(page->askSwitch(), Qt::LeftButton);
  // The page hands its value to the home screen, and it is the home screen that writes
  // remember_password.
  EXPECT_TRUE(home->rememberPassword());
  EXPECT_EQ(Preferences::getBool("remember_password"), true) << "stored by the home screen";
  nav().pop();
  EXPECT_FALSE(home->drawerHost()->isOpen()) << "opening the page closed the drawer";
  home->openDrawer();
  QTest::mouseClick(home->drawer()->row("ajustes"), Qt::LeftButton);
  ASSERT_TRUE(top<SettingsPage>());
  // The second time it opens, the page shows the value the home screen now holds.
  EXPECT_FALSE(top<SettingsPage>()->askSwitch()->isChecked()) << "as the home screen now holds it";
}

TEST_F(SettingsTest, AppearanceIsAppliedAtOnceAndSurvivesARestart) {
  SettingsPage *page = open(false);
  MainAppState *state = root->state();
  EXPECT_EQ(page->themeName(), "claro");
  EXPECT_EQ(page->languageCode(), "es");

  // Each choice takes effect at once, both in Preferences and in the running state and theme.
  QTest::mouseClick(page->themeButton("oscuro"), Qt::LeftButton);
  EXPECT_EQ(Preferences::getString(AppSettings::kThemeMode), "oscuro");
  EXPECT_EQ(state->themeMode(), AppSettings::ThemeMode::Dark);
  EXPECT_TRUE(AppTheme::current().dark);

  QTest::mouseClick(page->flagButton("en"), Qt::LeftButton);
  EXPECT_EQ(Preferences::getString(AppSettings::kLocale), "en");
  EXPECT_EQ(state->language(), "en");
  // Switching to English changes texts that were already built, such as the app bar title and the
  // delete button.
  EXPECT_EQ(page->appBar()->title(), "Settings") << "the whole window follows";
  EXPECT_EQ(page->deleteAccountButton()->text(), "Delete Account");

  // The second swatch; the first one, 0xFF76ABAE, is stored as a positive number.
  QTest::mouseClick(page->accentButtons()[1], Qt::LeftButton);
  // The second swatch's value is stored and becomes the theme's primary colour at once.
  EXPECT_EQ(Preferences::getInt(AppSettings::kAccentColor), 0xFFE57373);
  EXPECT_EQ(AppTheme::current().primary.rgba(), 0xFFE57373u);
  QTest::mouseClick(page->accentButtons()[0], Qt::LeftButton);
  EXPECT_EQ(Preferences::getInt(AppSettings::kAccentColor), qint64(0xFF76ABAE));
  // The third swatch and a 10-minute lock are the last choices, so the restart below has to bring
  // back exactly these.
  QTest::mouseClick(page->accentButtons()[2], Qt::LeftButton);
  chooseLock(page, 10);

  // Starts the application again with the tray off, a no-op exit and a home page first. A fresh
  // root state then reads everything back from Preferences.
  startWith(
      {.trayAvailable = false, .exitProcess = [](int) {}, .firstPage = [] { return new HomeViewPage; }});
  state = root->state();
  EXPECT_EQ(state->themeMode(), AppSettings::ThemeMode::Dark);
  EXPECT_EQ(state->language(), "en");
  EXPECT_EQ(state->accentColor().rgba(), 0xFF64B5F6u);
  EXPECT_EQ(AppLockService::instance().lockMinutes(), 10);
  SettingsPage *reopened = open(false);
  EXPECT_EQ(reopened->themeName(), "oscuro");
  EXPECT_EQ(reopened->languageCode(), "en");
  EXPECT_EQ(reopened->lockTimeBox()->currentData().toInt(), 10);
}

TEST_F(SettingsTest, StartWithTheSystemIsStoredOnlyOnceThePlatformTookIt) {
  AutoStart::setup("quorv", "/usr/bin/quorv");
  // The autostart folder is removed first, so every run begins with no entry for the platform to
  // find.
  const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/autostart";
  QDir(dir).removeRecursively();
  SettingsPage *page = open(false);

  QTest::mouseClick(page->autoStartSwitch(), Qt::LeftButton);
  // Each click must change the platform's entry, the stored preference, the switch and the message
  // together.
  EXPECT_TRUE(AutoStart::isEnabled());
  EXPECT_EQ(Preferences::getBool(AppSettings::kAutoStart), true);
  EXPECT_TRUE(page->autoStartSwitch()->isChecked());
  EXPECT_EQ(message(), SettingsPage::autoStartOn());
  QTest::mouseClick(page->autoStartSwitch(), Qt::LeftButton);
  EXPECT_FALSE(AutoStart::isEnabled());
  EXPECT_EQ(Preferences::getBool(AppSettings::kAutoStart), false);
  EXPECT_EQ(message(), SettingsPage::autoStartOff());

  // A file where the folder should be: the entry cannot be written.
  QDir(dir).removeRecursively();
  // A plain file is created where the autostart folder should be, so writing the entry fails.
  QFile blocker(dir);
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  QTest::mouseClick(page->autoStartSwitch(), Qt::LeftButton);
  EXPECT_TRUE(message().startsWith("Error: ")) << message().toStdString();
  EXPECT_FALSE(page->autoStartSwitch()->isChecked()) << "the switch stays where it was";
  EXPECT_EQ(Preferences::getBool(AppSettings::kAutoStart), false) << "and so does the preference";
  EXPECT_FALSE(page->autoStart());
  QFile::remove(dir);
}

// The preferences file replaced by a folder: every write fails.
class UnwritablePreferences {
public:
  // QSettings gives the file name of the native user-scope settings. The file is deleted and a
  // folder is made at that path, so every write to it fails. The destructor removes the folder,
  // leaving nothing at that path.
  UnwritablePreferences()
      : path_(QSettings(QSettings::NativeFormat, QSettings::UserScope, "quorv", "quorv").fileName()) {
    QFile::remove(path_);
    QDir().mkpath(path_);
  }
  ~UnwritablePreferences() { QDir(path_).removeRecursively(); }

private:
  QString path_;
};

TEST_F(SettingsTest, AnUnwritablePreferencesFileKeepsEveryChoiceAndSaysSo) {
  AutoStart::setup("quorv", "/usr/bin/quorv");
  Preferences::setInt(AppSettings::kLockTime, 10);
  // A lock of 10 minutes is stored and applied while the file can still be written, so each case
  // starts with a lock timer running.
  AppLockService::instance().reinitialize();
  MainAppState *state = root->state();
  const auto shown = [] {
    return SnackBar::instance()->isShowing() ? SnackBar::instance()->text() : QString();
  };
  struct Case {
    const char *handler;
    std::function<void(SettingsPage *)> act;
    std::function<void(SettingsPage *)> check;
  };
  // The accent is read before any case runs, so the accent case can check that it is still this
  // colour.
  const QRgb accent = AppTheme::current().primary.rgba();
  // Each case pairs an action with a check that the page, the root state, the theme, the lock
  // service and the platform all kept their previous values.
  const Case cases[] = {
      {"theme", [](SettingsPage *p) { QTest::mouseClick(p->themeButton("oscuro"), Qt::LeftButton); },
       [&](SettingsPage *p) {
         EXPECT_EQ(p->themeName(), "claro");
         EXPECT_TRUE(p->themeButton("claro")->isChecked());
         EXPECT_FALSE(p->themeButton("oscuro")->isChecked());
         EXPECT_EQ(state->themeMode(), AppSettings::ThemeMode::Light);
         EXPECT_FALSE(AppTheme::current().dark);
       }},
      {"language", [](SettingsPage *p) { QTest::mouseClick(p->flagButton("en"), Qt::LeftButton); },
       [&](SettingsPage *p) {
         EXPECT_EQ(p->languageCode(), "es");
         EXPECT_EQ(state->language(), "es");
       }},
      {"accent", [](SettingsPage *p) { QTest::mouseClick(p->accentButtons()[1], Qt::LeftButton); },
       [&](SettingsPage *) {
         EXPECT_EQ(state->accentColor().rgba(), accent);
         EXPECT_EQ(AppTheme::current().primary.rgba(), accent);
       }},
      {"lock time", [](SettingsPage *p) { chooseLock(p, 1); },
       [&](SettingsPage *p) {
         EXPECT_EQ(p->lockMinutes(), 10);
         EXPECT_EQ(p->lockTimeBox()->currentData().toInt(), 10);
         EXPECT_EQ(AppLockService::instance().lockMinutes(), 10);
       }},
      {"ask switch", [](SettingsPage *p) { QTest::mouseClick(p->askSwitch(), Qt::LeftButton); },
       [&](SettingsPage *p) {
         EXPECT_TRUE(p->askSwitch()->isChecked());
         EXPECT_EQ(p->lockMinutes(), 10);
         EXPECT_TRUE(AppLockService::instance().isTimerRunning()) << "the lock stays on";
       }},
      {"start with the system",
       [](SettingsPage *p) { QTest::mouseClick(p->autoStartSwitch(), Qt::LeftButton); },
       [&](SettingsPage *p) {
         EXPECT_FALSE(p->autoStartSwitch()->isChecked());
         EXPECT_FALSE(AutoStart::isEnabled()) << "the platform follows the switch back";
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.handler);
    Preferences::setString(AppSettings::kLocale, "es");
    Preferences::setString(AppSettings::kThemeMode, "claro");
    // These values are restored before each case, while the file can still be written, so every
    // case starts from the same stored state.
    Preferences::setInt(AppSettings::kLockTime, 10);
    SettingsPage *page = open(/*rememberPassword=*/false);
    SnackBar::instance()->dismiss();
    {
      // The broken file lives only within this scope. The check runs inside it, and the reads
      // after it find a writable file again.
      UnwritablePreferences broken;
      c.act(page); // returns: nothing escapes the handler
      EXPECT_TRUE(shown().startsWith("Error: ")) << shown().toStdString();
      EXPECT_TRUE(handed.empty()) << "nothing handed to the home screen";
      c.check(page);
    }
    // What could not be stored is not read back either, nor stored later.
    EXPECT_NE(Preferences::getString(AppSettings::kThemeMode), "oscuro");
    // Once the file can be written again, none of the attempted values show up, so the handlers
    // kept no pending write.
    EXPECT_NE(Preferences::getString(AppSettings::kLocale), "en");
    EXPECT_NE(Preferences::getInt(AppSettings::kLockTime), 1);
    EXPECT_NE(Preferences::getInt(AppSettings::kLockTime), 0);
    EXPECT_NE(Preferences::getBool(AppSettings::kAutoStart), true);
    nav().pop();
  }
  // The home screen's toggle says nothing and carries on.
  auto *home = top<HomeViewPage>();
  ASSERT_TRUE(home);
  SnackBar::instance()->dismiss();
  {
    UnwritablePreferences broken;
    // The home screen's toggle still changes its in-memory value but shows no message.
    home->toggleCheckbox(true);
  }
  EXPECT_TRUE(home->rememberPassword());
  EXPECT_EQ(shown(), "");
  // The root view's own setters change nothing when they cannot store.
  {
    UnwritablePreferences broken;
    // The setters must throw. The values read back afterwards show that neither theme nor accent
    // changed.
    EXPECT_ANY_THROW(state->setThemeMode("oscuro"));
    EXPECT_ANY_THROW(state->setAccentColor(QColor::fromRgba(0xFFE57373)));
  }
  EXPECT_EQ(state->themeMode(), AppSettings::ThemeMode::Light);
  EXPECT_EQ(state->accentColor().rgba(), accent);
}

// Pixels of `w` close to `colour`.
int pixelsNear(QWidget *w, const QColor &colour) {
  // A pixel counts when the sum of its red, green and blue differences from the colour is below
  // 24, and alpha is ignored. For example, (100,150,200) against (105,145,210) sums to 5+5+10 = 20
  // and counts.
  const QImage image = w->grab().toImage();
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor p = image.pixelColor(x, y);
      if (std::abs(p.red() - colour.red()) + std::abs(p.green() - colour.green()) +
              std::abs(p.blue() - colour.blue()) <
          24)
        ++count;
    }
  return count;
}

TEST_F(SettingsTest, TheChosenLanguageFlagStandsOutFromTheOther) {
  SettingsPage *page = open(false);
  // The ring is looked for in accentMark. At least 40 close pixels on the chosen flag, and none on
  // the other, show which flag is chosen.
  const QColor primary = AppTheme::current().accentMark;
  for (const QString chosen : {"en", "es"}) {
    SCOPED_TRACE(chosen.toStdString());
    QTest::mouseClick(page->flagButton(chosen), Qt::LeftButton);
    const QString other = chosen == "en" ? "es" : "en";
    // The ring in the accent marks the chosen flag only.
    EXPECT_GT(pixelsNear(page->flagButton(chosen), primary), 40);
    EXPECT_EQ(pixelsNear(page->flagButton(other), primary), 0);
  }
}

bool near(const QColor &a, const QColor &b, int tolerance = 40) {
  // Sums the per-channel differences in the same way as pixelsNear, but with a default limit of
  // 40.
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <
         tolerance;
}

// The middle of each side of `image` is a line that stands out from `inside`.
void expectWholeBorder(const QImage &image, const QColor &inside, const char *what) {
  // Samples only the middle pixel of each edge and requires a contrast ratio of at least 1.5
  // against the fill, so a missing side of the border fails under that side's name.
  const int w = image.width(), h = image.height();
  struct Side {
    const char *name;
    QPoint at;
  };
  for (const Side &side : {Side{"left", {0, h / 2}}, Side{"right", {w - 1, h / 2}}, Side{"top", {w / 2, 0}},
                           Side{"bottom", {w / 2, h - 1}}})
    EXPECT_GE(AppTheme::contrastRatio(image.pixelColor(side.at), inside), 1.5)
        << what << " " << side.name << ": " << image.pixelColor(side.at).name().toStdString();
}

TEST_F(SettingsTest, TheLockTimeListShowsItsChoiceInsideAWholeBorder) {
  SettingsPage *page = open(false);
  QComboBox *box = page->lockTimeBox();
  chooseLock(page, 5);
  const ThemeData &th = AppTheme::current();
  expectWholeBorder(box->grab().toImage(), th.fieldFill, "box");
  box->showPopup();
  QAbstractItemView *list = box->view();
  // The popup may show only after events run, so the test waits up to kEventBoundMs before
  // grabbing its window.
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }, kEventBoundMs));
  expectWholeBorder(list->window()->grab().toImage(), th.menuColor, "list");
  // The current choice is shown selected, in the primary colour.
  const QRect current = list->visualRect(list->model()->index(box->currentIndex(), 0));
  // The current row is grabbed from the viewport. The pixel 2 px in from its left edge at mid
  // height must be close to the primary colour.
  const QImage shown = list->viewport()->grab(current).toImage();
  EXPECT_TRUE(near(shown.pixelColor(2, shown.height() / 2), th.primary))
      << shown.pixelColor(2, shown.height() / 2).name().toStdString();
  box->hidePopup();
}

class AccountDeletionTest : public SettingsTest {
protected:
  void SetUp() override {
    SettingsTest::SetUp();
    // One credential is written to the vault and loaded into its store, so the tests can tell
    // whether deletion emptied it.
    VaultDatabase::instance().entries<Credential>().insert(Sample<Credential>::make("C1").toMap());
    root->state()->stores().of<Credential>().load();
    ASSERT_EQ(root->state()->stores().of<Credential>().entries().size(), 1u);
  }
  ConfirmDialog *confirmWith(SettingsPage *page, const QString &password) {
    // Types the password into the dialog's field and presses Enter in its editor to confirm, then
    // returns the dialog, which the wrong-password test reuses.
    auto *dialog = static_cast<ConfirmDialog *>(page->showDeleteAccountDialog());
    dialog->passwordField()->controller()->setText(password);
    QTest::keyClick(dialog->passwordField()->editor(), Qt::Key_Return); // Enter confirms
    return dialog;
  }
  // Asks the authentication service, on the default key store, whether a password exists.
  bool keysStored() { return AuthService(defaultSecureStore()).isPasswordCreated(); }
};

TEST_F(AccountDeletionTest, AWrongPasswordChangesNothing) {
  SettingsPage *page = open(false);
  // An empty password, a wrong one and "master" with a trailing space must all be rejected, so the
  // typed text is not trimmed before it is checked.
  for (const QString &typed : {QString(), QString("wrong"), QString("master ")}) {
    ConfirmDialog *dialog = confirmWith(page, typed);
    EXPECT_TRUE(dialog->wrongPassword()) << typed.toStdString();
    EXPECT_EQ(dialog->passwordField()->shownError(), S::of().contrasenaIncorrecta());
    dialog->rejectButton()->click();
  }
  EXPECT_TRUE(databaseFileExists());
  EXPECT_TRUE(keysStored());
  EXPECT_EQ(VaultDatabase::instance().entries<Credential>().getAll().size(), 1u);
  EXPECT_EQ(top<SettingsPage>(), page);
}

TEST_F(AccountDeletionTest, TheRightPasswordEndsOnCreationWithNothingLeft) {
  SettingsPage *page = open(false);
  // A lock time is stored first, so the check that preferences were cleared has something to find
  // gone.
  Preferences::setInt(AppSettings::kLockTime, 5);
  confirmWith(page, "master");
  EXPECT_EQ(message(), S::of().cuentaEliminada());
  // The message stays up for the clipboard duration.
  EXPECT_EQ(SnackBar::instance()->durationMs(), SnackBar::kClipboardMs);
  EXPECT_FALSE(databaseFileExists());
  EXPECT_TRUE(keys().entries.empty()) << "salt, derived key and plain copy are gone";
  EXPECT_FALSE(Preferences::getInt(AppSettings::kLockTime).has_value()) << "preferences cleared";
  EXPECT_TRUE(root->state()->stores().of<Credential>().entries().empty());
  EXPECT_EQ(nav().depth(), 1);
  EXPECT_TRUE(waitFor<CreatePasswordScreen>());
}

TEST_F(AccountDeletionTest, AFileThatStaysLeavesTheAccountWhole) {
  SettingsPage *page = open(false);
  // A folder in the vault file's place cannot be removed as a file.
  const QString path = VaultDatabase::instance().databasePath();
  // The database is closed before its file is removed. A folder holding a subfolder then takes the
  // file's place.
  VaultDatabase::instance().closeDatabase();
  ASSERT_TRUE(QFile::remove(path));
  ASSERT_TRUE(QDir().mkpath(path + "/keep"));
  ConfirmDialog *dialog = confirmWith(page, "master");
  // The failure message names the path. The keys and the loaded entries stay, and the page remains
  // on top.
  EXPECT_TRUE(message().contains(path)) << message().toStdString();
  EXPECT_FALSE(dialog->wrongPassword());
  EXPECT_TRUE(keysStored()) << "the keys stay: the next start signs in";
  EXPECT_TRUE(EncryptionHelper(defaultSecureStore()).verifyPassword("master"));
  EXPECT_EQ(root->state()->stores().of<Credential>().entries().size(), 1u)
      << "the lists still show the vault";
  EXPECT_EQ(top<SettingsPage>(), page);
  QDir(path).removeRecursively();
}

TEST_F(AccountDeletionTest, AKeyStoreFailureLeavesAnAccountThatSignsIn) {
  SettingsPage *page = open(false);
  // Verifying once fills the key cache before the store starts failing.
  ASSERT_TRUE(EncryptionHelper(defaultSecureStore()).verifyPassword("master")); // keys now cached
  keys().failing = true;
  confirmWith(page, "master");
  EXPECT_EQ(message(), "The secure key store is not available.");
  keys().failing = false;
  EXPECT_FALSE(databaseFileExists());
  EXPECT_TRUE(root->state()->stores().of<Credential>().entries().empty());
  // This throws std::bad_cast if the default store is not a CachedSecureStore. Dropping the cache
  // makes the checks below read the keys from the store itself.
  dynamic_cast<CachedSecureStore &>(defaultSecureStore()).dropCache();
  EXPECT_TRUE(keysStored()) << "the start decision goes to sign-in";
  EXPECT_TRUE(EncryptionHelper(defaultSecureStore()).verifyPassword("master"))
      << "and the password still works";
  EXPECT_EQ(top<SettingsPage>(), page);
}

TEST_F(SettingsTest, TheInformationDialogClosesWithConfirm) {
  SettingsPage *page = open(false);
  QTest::mouseClick(page->infoButton(), Qt::LeftButton);
  QList<AppDialog *> dialogs = AppDialog::openDialogs(window.get());
  // Exactly one dialog must be open, found through its title label's object name.
  ASSERT_EQ(dialogs.size(), 1);
  auto *title = dialogs[0]->findChild<QLabel *>("securityInfoTitle");
  ASSERT_TRUE(title);
  EXPECT_EQ(title->text(), S::of().informacionSeguridad());
  QTest::keyClick(dialogs[0], Qt::Key_Escape);
  EXPECT_TRUE(AppDialog::openDialogs(window.get()).isEmpty());
  // Opened again directly, the dialog must close through its first action, just as it did with
  // Escape.
  AppDialog *again = page->showSecurityInfo();
  again->actions()[0]->click();
  EXPECT_TRUE(AppDialog::openDialogs(window.get()).isEmpty());
}

} // namespace
