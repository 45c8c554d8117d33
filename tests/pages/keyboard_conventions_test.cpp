// The desktop conventions of the built pages: focus on open, Enter, the home
// screen's keys, the focus ring, accessible names, short screens.
#include "core/crypto/encryption_helper.h"
#include "core/database/vault_database.h"
#include "core/i18n/l10n.h"
#include "core/i18n/own_texts.h"
#include "core/platform/default_secure_store.h"
#include "core/session/app_lock_service.h"
#include "entry_views/delete_dialog_confirm.h"
#include "entry_views/entity_card.h"
#include "entry_views/entry_form.h"
#include "pages/add_edit_page.h"
#include "pages/app_drawer.h"
#include "pages/create_password_screen.h"
#include "pages/home_tabs.h"
#include "pages/home_view_page.h"
#include "pages/login_page.h"
#include "pages/page_routes.h"
#include "pages/password_biometric_dialog.h"
#include "pages/settings_page.h"
#include "pages/sync_receive_modal.h"
#include "support/app_fixture.h"
#include "support/wait_until.h"
#include "ui/app_style.h"
#include "ui/keyboard_focus.h"
#include "widgets/app_dialog.h"
#include "widgets/bottom_nav_bar.h"
#include "widgets/circle_icon_button.h"
#include "widgets/custom_button.h"
#include "widgets/custom_form_field.h"
#include "widgets/icon_button.h"
#include "widgets/logout_dialog.h"

#include <QAccessible>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

namespace {

// Keyboard events reach the focus widget only in the active window. The ASSERT returns from this
// helper alone, so a failure here is recorded, but the calling test goes on.
void activate(QWidget *window) {
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

// The accessible name the accessibility tree reports for `w`.
QString accessibleName(QWidget *w) {
  // With no accessible interface for `w` the name is empty, so the control counts as unnamed.
  QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
  return iface ? iface->text(QAccessible::Name) : QString();
}

// Every control of `root` a user can reach: shown and taking the focus.
QStringList unnamedControls(QWidget *root) {
  QStringList out;
  for (QWidget *w : root->findChildren<QWidget *>()) {
    // Hidden controls, those Tab cannot reach, and those that pass their focus to a proxy are
    // skipped; a proxy's name is checked on the proxy itself.
    if (!w->isVisibleTo(root->window()) || !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy())
      continue;
    if (accessibleName(w).trimmed().isEmpty())
      out << w->metaObject()->className() + QStringLiteral("#") + w->objectName();
  }
  return out;
}

// How many pixels of `image` are (nearly) the accent as marks are drawn in it.
int markPixels(const QImage &image) {
  const QColor mark = AppTheme::current().accentMark;
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (qAbs(c.red() - mark.red()) < 24 && qAbs(c.green() - mark.green()) < 24 &&
          qAbs(c.blue() - mark.blue()) < 24 && c.alpha() > 200)
        ++n;
    }
  return n;
}

// Each test runs in Spanish, so the texts it compares, such as "Eliminar" and "Cancelar", are the
// Spanish ones.
class KeyboardTest : public AppFixture {
protected:
  void SetUp() override {
    AppFixture::SetUp();
    S::load(AppLocale{"es", {}, std::nullopt});
  }
  AppDialog *openDialog() {
    const auto open = AppDialog::openDialogs(window.get());
    // The last entry of openDialogs is taken as the dialog the test just opened; with none open
    // the result is null.
    return open.isEmpty() ? nullptr : open.last();
  }
  // Seeds two credentials and a note. GitHub and Wifi carry the true flag and are the cards the
  // home-keys test walks in the favourites tab.
  HomeViewPage *startOnHome() {
    createMasterKey();
    VaultDatabase &db = VaultDatabase::instance();
    // decltype(record) selects the table, so one lambda inserts credentials and notes alike.
    const auto add = [&](auto record) {
      ColumnMap map = record.toMap();
      db.entries<decltype(record)>().insert(map);
    };
    add(Credential(std::nullopt, "GitHub", "ana", "ana@x", "gh-pw", std::nullopt, true,
                   "2024-01-01T00:00:00.000", "2024-01-01T00:00:00.000", 0));
    add(Credential(std::nullopt, "GitLab", "bob", "bob@x", "gl-pw", std::nullopt, false,
                   "2024-01-01T00:00:00.000", "2024-01-01T00:00:00.000", 0));
    add(Note(std::nullopt, "Wifi", "router", std::nullopt, true, "2024-01-01", "2024-01-01", 0));
    start([] { return new HomeViewPage; });
    settle();
    activate(window.get());
    settle();
    return top<HomeViewPage>();
  }
};

} // namespace

// ---- the shared elements ---------------------------------------------------

TEST_F(KeyboardTest, EnterInALinkedFieldPressesItsButtonOnlyWhileEnabled) {
  start([] { return new QWidget; });
  QWidget *page = nav().top();
  int pressed = 0;
  auto *button = new CustomButton(
      "ok", [&] { ++pressed; }, page);
  // Two ways of linking a field to a button are exercised: the form field's `submits` option and
  // linkSubmit on a plain QLineEdit. Both must answer Return and keypad Enter.
  auto *field = new CustomFormField({.label = "x", .submits = button}, page);
  auto *plain = new QLineEdit(page);
  linkSubmit(plain, button);
  field->show();
  plain->show();
  button->show();
  activate(window.get());
  EXPECT_EQ(submitTarget(field->editor()), button);

  QTest::keyClick(field->editor(), Qt::Key_Return);
  QTest::keyClick(plain, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(pressed, 2);
  // A disabled button is not pressed by Enter in its field; the count stays at 2.
  button->setEnabled(false);
  QTest::keyClick(field->editor(), Qt::Key_Return);
  EXPECT_EQ(pressed, 2);
  // Enter on the focused button itself presses it, as Space does.
  button->setEnabled(true);
  button->setFocus(Qt::TabFocusReason);
  QTest::keyClick(button, Qt::Key_Return);
  EXPECT_EQ(pressed, 3);
}

TEST_F(KeyboardTest, EnterInDialogsPressesTheAffirmativeActionExceptInDestructiveOnes) {
  start([] { return new QWidget; });
  activate(window.get());
  QWidget *page = nav().top();

  // Each case opens one dialog and says whether Enter runs the affirmative action. The destructive
  // ones, the deletion and the account deletion with its password field, must not.
  struct Case {
    const char *name;
    std::function<AppDialog *(int &answered)> open;
    bool enterAnswers; // true: Enter runs the affirmative action
  };
  const Case cases[] = {
      {"logout", [&](int &n) { return LogoutDialog::show(page, [&n] { ++n; }); }, true},
      {"delete", [&](int &n) { return showConfirmDialog(page, "Eliminar", {.lastFunc = [&n] { ++n; }}); },
       false},
      {"account deletion (password field)",
       [&](int &n) {
         return showConfirmDialog(page, "Eliminar cuenta",
                                  {.mainAction =
                                       [&n](const QString &) {
                                         ++n;
                                         return true;
                                       },
                                   .needTextField = true});
       },
       false},
      {"password prompt",
       [&](int &n) {
         return PasswordBiometricDialog::show(
             page, false, "msg", [&n](const QString &) { ++n; }, "title");
       },
       true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    int answered = 0;
    // QPointer because the dialog may delete itself on answering; it is closed by hand only if it
    // still exists and is open.
    QPointer<AppDialog> dialog = c.open(answered);
    settle();
    QWidget *focus = QApplication::focusWidget();
    ASSERT_TRUE(focus && dialog->isAncestorOf(focus));
    // Text is typed into a focused field first, so Enter is tested with the field filled rather
    // than blocked by an empty value.
    if (auto *edit = qobject_cast<QLineEdit *>(focus))
      QTest::keyClicks(edit, "typed");
    QTest::keyClick(focus, Qt::Key_Return);
    settle();
    EXPECT_EQ(answered, c.enterAnswers ? 1 : 0);
    if (dialog && !dialog->isClosed())
      dialog->done(AppDialog::kNoAnswer);
    settle();
  }
}

TEST_F(KeyboardTest, FocusRingIsPaintedInTheAccentOnlyWithKeyboardFocus) {
  start([] { return new QWidget; });
  QWidget *page = nav().top();
  activate(window.get());
  // The home page is created and hidden; only the four widgets listed below are grabbed.
  auto *home = new HomeViewPage(page);
  home->hide();
  struct Case {
    const char *name;
    QWidget *widget;
  };
  auto *icon = new IconButton(AppIcons::Icon::Menu, "Menú", page);
  auto *circle = new CircleIconButton(
      AppIcons::Icon::Key, "x", [] {}, page);
  auto *button = new CustomButton(
      "Guardar", [] {}, page);
  AppDrawer drawer({}, page);
  const Case cases[] = {{"icon button", icon},
                        {"circle button", circle},
                        {"custom button", button},
                        {"drawer row", drawer.row("ajustes")}};
  int x = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Widgets are placed side by side so none covers another when grabbed.
    c.widget->move(x, 0);
    x += c.widget->width();
    c.widget->show();
    c.widget->clearFocus();
    page->setFocus();
    settle();
    // The unfocused image is the baseline: the focused one must differ and hold more than 20 extra
    // accent pixels.
    const QImage unfocused = c.widget->grab().toImage();
    c.widget->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(c.widget->hasFocus());
    EXPECT_TRUE(FocusRing::shown(c.widget));
    const QImage focused = c.widget->grab().toImage();
    EXPECT_NE(focused, unfocused);
    EXPECT_GT(markPixels(focused), markPixels(unfocused) + 20);
    // Focus from a click shows no ring.
    c.widget->clearFocus();
    // The same widget focused by a mouse reason must not show the ring, so the ring depends on the
    // focus reason, not on focus alone.
    c.widget->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(FocusRing::shown(c.widget));
  }
}

// ---- the pages ---------------------------------------------------------------

TEST_F(KeyboardTest, SignInOpensInItsFieldAndEnterSignsIn) {
  createMasterKey("master");
  start([this] { return new LoginPage(nullptr, time.clock()); });
  activate(window.get());
  settle();
  auto *login = top<LoginPage>();
  ASSERT_TRUE(login);
  EXPECT_EQ(QApplication::focusWidget(), login->passwordField()->editor());

  QTest::keyClicks(login->passwordField()->editor(), "wrong");
  QTest::keyClick(login->passwordField()->editor(), Qt::Key_Return);
  // The check answers from a worker.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !login->isChecking(); }, 10000)) << "the check never answered";
  EXPECT_EQ(login->lockout().failedAttempts(), 1);
  EXPECT_EQ(SnackBar::instance()->text(), S::of().contrasenaIncorrecta());
  // Editor and controller are both cleared so "master" is not appended to "wrong".
  login->passwordField()->editor()->clear();
  login->passwordController()->clear();
  QTest::keyClicks(login->passwordField()->editor(), "master");
  QTest::keyClick(login->passwordField()->editor(), Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_TRUE(waitFor<HomeViewPage>(10000)) << "Enter signed in";

  // The reset dialog is destructive: it has no default and opens on
  // "Cancelar", so Enter cancels and resets nothing.
  start([this] { return new LoginPage(nullptr, time.clock()); });
  activate(window.get());
  login = top<LoginPage>();
  QTest::mouseClick(login->resetButton(), Qt::LeftButton);
  settle();
  QPointer<AppDialog> reset = openDialog();
  ASSERT_TRUE(reset);
  // With no default action and the focus on the first action, Enter cancels; the master password
  // still verifying shows nothing was reset.
  EXPECT_EQ(reset->defaultAction(), nullptr);
  ASSERT_EQ(QApplication::focusWidget(), reset->actions().first());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  settle();
  EXPECT_TRUE(!reset || reset->isClosed());
  EXPECT_EQ(top<LoginPage>(), login);
  EXPECT_TRUE(EncryptionHelper(defaultSecureStore()).verifyPassword("master"));
}

// However the sign-in page comes to be shown, the typing goes into its
// password, also where the focus was elsewhere before (in a dialog); Tab
// goes on to signing in, and only then to the reset.
TEST_F(KeyboardTest, TheSignInPageAlwaysOpensInItsPassword) {
  createMasterKey("master");
  // Starts the app with a tray and no-op exit and tray-message hooks, then activates the window so
  // focus can be checked.
  const auto startOn = [this](std::function<QWidget *()> page) {
    startWith({.trayAvailable = true,
               .exitProcess = [](int) {},
               .firstPage = std::move(page),
               .trayMessage = [](const QString &, int) {}});
    activate(window.get());
    settle();
  };
  const auto signIn = [this, startOn] { startOn([this] { return new LoginPage(nullptr, time.clock()); }); };
  const auto signedIn = [&] {
    startOn([] { return new HomeViewPage; });
    ASSERT_TRUE(top<HomeViewPage>());
  };
  // Each way ends on the sign-in page: a fresh start, a lock from the home screen, or a lock while
  // a dialog holds the focus.
  const auto lock = [] { AppLockService::instance().lockNow(); };
  const struct {
    const char *how;
    std::function<void()> run;
  } ways[] = {
      {"at the start", signIn},
      {"locked on the home screen",
       [&] {
         signedIn();
         lock();
       }},
      {"locked over a dialog",
       [&] {
         signedIn();
         LogoutDialog::show(nav().top(), [] {});
         settle();
         lock();
       }},
  };
  for (const auto &w : ways) {
    SCOPED_TRACE(w.how);
    w.run();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    settle();
    auto *login = top<LoginPage>();
    ASSERT_TRUE(login);
    // A lock must clear the dialog and any pages, leaving the sign-in page alone at depth 1.
    EXPECT_EQ(nav().depth(), 1);
    EXPECT_EQ(QApplication::focusWidget(), login->passwordField()->editor())
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                        : "nothing");
    // The Tab order from the password goes to sign-in and then to reset.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), login->loginButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), login->resetButton());
    // Unlocking lets the next way start from an unlocked state.
    AppLockService::instance().unlock();
  }
}

// An open dialog keeps the keyboard: a Tab or Shift+Tab from the page
// behind comes back into it, and Escape closes it wherever the focus is.
TEST_F(KeyboardTest, AnOpenDialogHoldsTheFocus) {
  start([this] { return new LoginPage(nullptr, time.clock()); });
  activate(window.get());
  settle();
  auto *login = top<LoginPage>();
  ASSERT_TRUE(login);
  // Each key gets a fresh reset dialog: Tab and Shift+Tab must keep the focus inside it, and
  // Escape must close it.
  for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Escape}) {
    SCOPED_TRACE(int(key));
    QTest::mouseClick(login->resetButton(), Qt::LeftButton);
    settle();
    AppDialog *reset = openDialog();
    ASSERT_TRUE(reset);
    EXPECT_EQ(QApplication::focusWidget(), reset->actions().first()) << "Cancelar, the safe answer";
    // Something moves the focus out to the page: it comes back at once.
    login->passwordField()->editor()->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(reset->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), key);
    if (key == Qt::Key_Escape) {
      EXPECT_TRUE(reset->isClosed());
      settle();
      continue;
    }
    EXPECT_TRUE(reset->isAncestorOf(QApplication::focusWidget()));
    // And with nothing focused at all.
    QApplication::focusWidget()->clearFocus();
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_TRUE(reset->isClosed());
    settle();
  }
  EXPECT_EQ(top<LoginPage>(), login) << "nothing was reset";
}

TEST_F(KeyboardTest, CreationOpensInTheFirstFieldAndEnterInEitherFieldSaves) {
  // One pass presses the final Enter in the first field and one in the repeat field. The passwords
  // differ so each pass stores a different key.
  for (const bool inFirst : {true, false}) {
    SCOPED_TRACE(inFirst ? "Enter in the first field" : "Enter in the repeat field");
    const QString password = inFirst ? "first" : "repeat";
    start([] { return new CreatePasswordScreen; });
    activate(window.get());
    settle();
    auto *create = top<CreatePasswordScreen>();
    ASSERT_TRUE(create);
    EXPECT_EQ(QApplication::focusWidget(), create->passwordField()->editor());
    QTest::keyClicks(create->passwordField()->editor(), password);
    // Enter submits through the same checks: the repeat field is still
    // empty, so nothing is stored and the page stays.
    QTest::keyClick(create->passwordField()->editor(), Qt::Key_Return);
    EXPECT_EQ(top<CreatePasswordScreen>(), create);
    EXPECT_EQ(create->repeatField()->shownError(), S::of().camposNoCoinciden());
    // Tab goes straight to the repeat field (the eye is not in the chain), so
    // the repeat typed next lands there.
    QTest::keyClick(create->passwordField()->editor(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), create->repeatField()->editor());
    QTest::keyClicks(QApplication::focusWidget(), password);
    EXPECT_EQ(create->repeatPasswordController()->text(), password);
    // In the first-field pass, Shift+Tab returns to the first field so the final Enter comes from
    // there.
    if (inFirst)
      QTest::keyClick(create->repeatField()->editor(), Qt::Key_Backtab, Qt::ShiftModifier);
    QWidget *field = inFirst ? create->passwordField()->editor() : create->repeatField()->editor();
    ASSERT_EQ(QApplication::focusWidget(), field);
    QTest::keyClick(field, Qt::Key_Return);
    // Both fields hold the same text now, so Enter saves, opens the sign-in page and stores the
    // typed password.
    EXPECT_TRUE(top<LoginPage>());
    EXPECT_TRUE(EncryptionHelper(defaultSecureStore()).verifyPassword(password.toStdString()));
  }
}

// Where Tab goes from each password field of the pages that have one: the
// next control, never the field's own eye.
TEST_F(KeyboardTest, TabFromAPasswordFieldGoesToTheNextControl) {
  createMasterKey("master");
  struct Case {
    const char *name;
    std::function<QWidget *()> page;
    std::function<CustomFormField *(QWidget *)> field;
    std::function<QWidget *(QWidget *)> next;
  };
  // formField selects a form field by its column name; the forms' password-like columns differ
  // ("password", "password_or_key", "token_value").
  const auto formField = [](const char *column) {
    return [column](QWidget *p) { return static_cast<AddEditPage *>(p)->form()->field(column); };
  };
  const auto regenerate = [](QWidget *p) -> QWidget * {
    return static_cast<AddEditPage *>(p)->form()->regenerateButton();
  };
  const Case cases[] = {
      {"sign-in", [this] { return new LoginPage(nullptr, time.clock()); },
       [](QWidget *p) { return static_cast<LoginPage *>(p)->passwordField(); },
       [](QWidget *p) -> QWidget * { return static_cast<LoginPage *>(p)->loginButton(); }},
      {"creation, first", [] { return new CreatePasswordScreen; },
       [](QWidget *p) { return static_cast<CreatePasswordScreen *>(p)->passwordField(); },
       [](QWidget *p) -> QWidget * {
         return static_cast<CreatePasswordScreen *>(p)->repeatField()->editor();
       }},
      {"creation, repeat", [] { return new CreatePasswordScreen; },
       [](QWidget *p) { return static_cast<CreatePasswordScreen *>(p)->repeatField(); },
       [](QWidget *p) -> QWidget * { return static_cast<CreatePasswordScreen *>(p)->noAskPasswordBox(); }},
      {"credential form", [] { return new AddEditPage(EntryKind::Credential, std::nullopt); },
       formField("password"), regenerate},
      {"database form", [] { return new AddEditPage(EntryKind::Database, std::nullopt); },
       formField("password"), regenerate},
      {"server form", [] { return new AddEditPage(EntryKind::Server, std::nullopt); },
       formField("password_or_key"), regenerate},
      {"token form", [] { return new AddEditPage(EntryKind::Token, std::nullopt); }, formField("token_value"),
       regenerate},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    start(c.page);
    activate(window.get());
    settle();
    QWidget *page = nav().top();
    CustomFormField *field = c.field(page);
    ASSERT_TRUE(field);
    // Every case has an eye button, but it must not take Tab focus; otherwise Tab would land on it
    // instead of on the next control.
    ASSERT_TRUE(field->visibilityToggle());
    EXPECT_FALSE(field->visibilityToggle()->focusPolicy() & Qt::TabFocus);
    field->editor()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(field->editor(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), c.next(page));
    // Back again with Shift+Tab, past no eye either.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), field->editor());
    // The shortcut shows and hides the text where the focus is.
    QTest::keyClick(field->editor(), Qt::Key_F8, Qt::AltModifier);
    EXPECT_FALSE(field->isObscured());
    QTest::keyClick(field->editor(), Qt::Key_F8, Qt::AltModifier);
    EXPECT_TRUE(field->isObscured());
  }

  // The account deletion's field: Tab goes on to the dialog's first button.
  start([] { return new QWidget; });
  activate(window.get());
  // The account deletion dialog opens with its password field focused, and Tab goes on to the
  // confirm button.
  auto *confirm =
      showConfirmDialog(nav().top(), "Eliminar cuenta",
                        {.mainAction = [](const QString &) { return true; }, .needTextField = true});
  settle();
  ASSERT_EQ(QApplication::focusWidget(), confirm->passwordField()->editor());
  QTest::keyClick(confirm->passwordField()->editor(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), confirm->confirmButton());
  confirm->done(AppDialog::kNoAnswer);
}

TEST_F(KeyboardTest, HomeKeysReachSearchCardsMenusCopiesTabsAndTheAddMenu) {
  HomeViewPage *home = startOnHome();
  ASSERT_TRUE(home);
  // startOnHome leaves the focus in the favourites list with a card selected, and the steps below
  // begin from there.
  EntityCardList *favourites = home->tab(kFavoritos)->list();
  EXPECT_EQ(QApplication::focusWidget(), favourites) << "the list takes the focus";
  EXPECT_GE(favourites->focusedCard(), 0);

  struct Step {
    const char *what;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    std::function<bool()> expected;
  };
  QMenu *menu = nullptr;
  // The list reports the menu it opens, so the menu steps can check that it is visible.
  QObject::connect(favourites, &EntityCardList::menuOpened, favourites, [&](QMenu *m) { menu = m; });
  const auto focusedTitle = [&] {
    const int r = favourites->focusedCard();
    return r < 0 ? QString() : favourites->entryModel()->rows()[size_t(r)].title;
  };
  // Closes any popups and puts the focus back in the list, returning true so it can also serve as
  // a step's check.
  const auto closeMenus = [&] {
    while (QWidget *popup = QApplication::activePopupWidget())
      popup->close();
    settle();
    favourites->setFocus(Qt::TabFocusReason);
    return true;
  };
  // The steps run in order, each from the state the one before left. The Home, Down and Up steps
  // walk the favourites cards GitHub and Wifi, and a step with Key_unknown sends no key and only
  // runs its check.
  const Step steps[] = {
      {"Ctrl+F opens the search", Qt::Key_F, Qt::ControlModifier,
       [&] { return home->isSearching() && QApplication::focusWidget() == home->searchField(); }},
      {"typing filters", Qt::Key_W, Qt::NoModifier, [&] { return home->searchQuery() == "w"; }},
      {"Escape closes and clears it", Qt::Key_Escape, Qt::NoModifier,
       [&] {
         return !home->isSearching() && home->searchQuery().isEmpty() &&
                home->searchField()->text().isEmpty() && QApplication::focusWidget() == favourites;
       }},
      {"Home goes to the first card", Qt::Key_Home, Qt::NoModifier,
       [&] { return focusedTitle() == "GitHub"; }},
      {"Down skips the heading to the note", Qt::Key_Down, Qt::NoModifier,
       [&] { return focusedTitle() == "Wifi"; }},
      {"Up comes back", Qt::Key_Up, Qt::NoModifier, [&] { return focusedTitle() == "GitHub"; }},
      {"Ctrl+C runs the quick copy", Qt::Key_C, Qt::ControlModifier,
       [&] { return QGuiApplication::clipboard()->text() == "gh-pw"; }},
      {"Menu opens the copy menu", Qt::Key_Menu, Qt::NoModifier, [&] { return menu && menu->isVisible(); }},
      {"(close it)", Qt::Key_unknown, Qt::NoModifier, closeMenus},
      {"Shift+F10 too", Qt::Key_F10, Qt::ShiftModifier,
       [&] { return menu && menu->isVisible() && closeMenus(); }},
      {"Ctrl+2 shows the second tab", Qt::Key_2, Qt::ControlModifier,
       [&] {
         return home->currentIndex() == kCredenciales &&
                QApplication::focusWidget() == home->tab(kCredenciales)->list();
       }},
      {"Ctrl+5 the fifth", Qt::Key_5, Qt::ControlModifier, [&] { return home->currentIndex() == kTodos; }},
      {"Ctrl+N opens the add menu", Qt::Key_N, Qt::ControlModifier,
       [&] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()) != nullptr; }},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(s.what);
    // menu is reset before each step, so a menu check only passes for a menu opened by that step.
    menu = nullptr;
    if (s.key != Qt::Key_unknown) {
      QWidget *target = QApplication::focusWidget();
      ASSERT_TRUE(target);
      QTest::keyClick(target, s.key, s.mods);
      settle();
    }
    EXPECT_TRUE(s.expected());
  }
  closeMenus();
}

TEST_F(KeyboardTest, EveryControlHasAnAccessibleNameCardsIncluded) {
  HomeViewPage *home = startOnHome();
  ASSERT_TRUE(home);
  // Every shown, Tab-reachable control on home and in the open drawer must have a name; the list
  // is empty when all do.
  EXPECT_EQ(unnamedControls(home), QStringList());
  // Each of the five navigation items must read as its own label.
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(accessibleName(home->navBar()->item(i)), home->navBar()->label(i));
  home->openDrawer();
  settle();
  EXPECT_EQ(unnamedControls(home->drawer()), QStringList());

  // A card reads as its title and subtitle.
  QAccessibleInterface *list = QAccessible::queryAccessibleInterface(home->tab(kFavoritos)->list());
  ASSERT_TRUE(list);
  QStringList cards;
  // Cards are accessible children of the list, named by title and subtitle, "GitHub, ana" for the
  // first.
  for (int i = 0; i < list->childCount(); ++i)
    cards << list->child(i)->text(QAccessible::Name);
  EXPECT_TRUE(cards.contains("GitHub, ana")) << cards.join(" | ").toStdString();

  // The pages above the home screen: their back control is named, and so are
  // the values of the detail rows.
  const std::string id = root->state()->stores().of<Credential>().entries().at(0).id.value_or("");
  for (QWidget *page : {static_cast<QWidget *>(new AddEditPage(EntryKind::Credential, std::nullopt)),
                        PageRoutes::entryDetailPage(EntryKind::Credential, QString::fromStdString(id))}) {
    nav().push(page);
    settle();
    SCOPED_TRACE(page->metaObject()->className());
    // Every detail value and the app-bar back control on the add page and the detail page must be
    // named; the back control reads as "atras".
    for (QWidget *value : page->findChildren<QWidget *>("detailValue"))
      EXPECT_FALSE(accessibleName(value).isEmpty());
    auto *back = page->findChild<QWidget *>("appBarBack");
    ASSERT_TRUE(back);
    EXPECT_EQ(accessibleName(back), OwnTexts::of().atras());
    nav().pop();
    settle();
  }

  start([this] { return new LoginPage(nullptr, time.clock()); });
  settle();
  EXPECT_EQ(unnamedControls(nav().top()), QStringList());
  auto *login = top<LoginPage>();
  // The eye's name follows its state: "show" while the text is hidden, and "hide" after a click
  // reveals it.
  QToolButton *eye = login->passwordField()->visibilityToggle();
  EXPECT_EQ(accessibleName(eye), OwnTexts::of().mostrarContrasena());
  eye->click();
  EXPECT_EQ(accessibleName(eye), OwnTexts::of().ocultarContrasena());

  start([] { return new CreatePasswordScreen; });
  settle();
  EXPECT_EQ(unnamedControls(nav().top()), QStringList());
}

TEST_F(KeyboardTest, OnAShortScreenTheWindowTakesTheAvailableHeightAndPagesScroll) {
  QWidget w;
  prepareMainWindow(w);
  EXPECT_EQ(w.windowTitle(), "quorv");
  // 1366 x 768 with a 40 px task bar.
  fitMainWindow(w, QRect(0, 0, 1366, 728));
  EXPECT_EQ(w.size(), QSize(400, 728));
  EXPECT_EQ(w.maximumSize(), QSize(400, 728));
  EXPECT_EQ(w.pos(), QPoint(483, 0));
  // A 30 px frame is subtracted: 768 − 30 = 738.
  fitMainWindow(w, QRect(0, 0, 1366, 768), 30); // the frame counted
  EXPECT_EQ(w.height(), 738);
  // On a tall screen the height stops at 800.
  fitMainWindow(w, QRect(0, 0, 1920, 1040));
  EXPECT_EQ(w.size(), QSize(400, 800));

  // The creation page at 600: its button is reachable by scrolling.
  start([] { return new CreatePasswordScreen; });
  // At 600 px the creation page does not fit; scrolling to the save button must bring it fully
  // inside the window.
  fitMainWindow(*window, QRect(0, 0, 1366, 600));
  settle();
  auto *create = top<CreatePasswordScreen>();
  auto *scroll = create->findChild<QScrollArea *>();
  ASSERT_TRUE(scroll);
  scroll->ensureWidgetVisible(create->saveButton());
  settle();
  const QRect button(create->saveButton()->mapTo(window.get(), QPoint(0, 0)), create->saveButton()->size());
  EXPECT_TRUE(window->rect().contains(button));
}

// Enter presses the focused button and Escape leaves, on each page above the
// home screen and in each dialog.
TEST_F(KeyboardTest, EnterPressesTheFocusedButtonAndEscapeLeavesOnEveryPageAndDialog) {
  createMasterKey();
  VaultDatabase &db = VaultDatabase::instance();
  ColumnMap login = Credential(std::nullopt, "GitHub", "ana", "ana@x", "gh-pw", std::nullopt, false,
                               "2024-01-01T00:00:00.000", "2024-01-01T00:00:00.000", 0)
                        .toMap();
  db.entries<Credential>().insert(login);
  ColumnMap server = ServerAccess(std::nullopt, "10.0.0.7", "root", "ssh-key", "22", "Hetzner", "---",
                                  std::nullopt, false, "2024-01-01", "2024-01-01", 0)
                         .toMap();
  db.entries<ServerAccess>().insert(server);
  // The tag page row below looks for a tag's edit button, which needs a tag to exist.
  tagId("work");
  start([] { return new HomeViewPage; });
  settle();
  activate(window.get());
  settle();
  auto *home = top<HomeViewPage>();
  ASSERT_TRUE(home);

  // Both counters must stay 0: every dialog row presses a cancel button or Escape, so no answer is
  // given.
  int handed = 0;    // passwords the prompt handed over
  int confirmed = 0; // affirmative answers of the other dialogs
  const auto openPage = [&](std::function<QWidget *()> page) { return [this, page] { nav().push(page()); }; };
  // Detail copy buttons are told apart by their tooltip, the copy text plus the field's label and
  // a colon.
  const auto copyButton = [](QWidget *page, const QString &label) -> QWidget * {
    for (QWidget *b : page->findChildren<QWidget *>("detailCopy"))
      if (b->toolTip() == OwnTexts::of().copiar() + " " + label + ":")
        return b;
    return nullptr;
  };
  const auto action = [this](int i) -> QWidget * {
    return openDialog() ? openDialog()->actions()[i] : nullptr;
  };
  const auto clipboard = [] { return QGuiApplication::clipboard()->text(); };
  const QString loginId = QString::fromStdString(login["id"]);
  const QString serverId = QString::fromStdString(server["id"]);

  // A row with a button has Enter pressed on that button and its effect checked. Every row with
  // escapes true then has Escape pressed from escapeFrom, or from the button when escapeFrom is
  // empty.
  struct Row {
    const char *name;
    std::function<void()> open{};
    // The button Enter presses, and what that did; none: Escape only.
    std::function<QWidget *()> button{};
    std::function<bool()> pressed{};
    // Where the focus is for Escape (the button when none); no Escape on the home screen.
    std::function<QWidget *()> escapeFrom{};
    bool escapes = true;
  };
  const Row rows[] = {
      {"a login's page, its password's copy button",
       openPage([=] { return PageRoutes::entryDetailPage(EntryKind::Credential, loginId); }),
       [&] { return copyButton(nav().top(), S::of().password()); }, [&] { return clipboard() == "gh-pw"; }},
      {"a server's page, its password's copy button",
       openPage([=] { return PageRoutes::entryDetailPage(EntryKind::Server, serverId); }),
       [&] { return copyButton(nav().top(), S::of().contrasenaClave()); },
       [&] { return clipboard() == "ssh-key"; }},
      {"the settings page, a theme circle; Escape on the lock-time list",
       openPage([] { return PageRoutes::settingsPage(false, [](bool) {}); }),
       [&] { return static_cast<SettingsPage *>(nav().top())->themeButton("claro"); },
       [&] { return static_cast<SettingsPage *>(nav().top())->themeName() == "claro"; },
       [&] { return static_cast<SettingsPage *>(nav().top())->lockTimeBox(); }},
      {"the about page",
       openPage([] { return PageRoutes::aboutPage(); }),
       {},
       {},
       [&] { return nav().top()->findChild<QWidget *>("appBarBack"); }},
      {"the tag page, a tag's edit button", openPage([] { return PageRoutes::tagManagementPage(); }),
       [&]() -> QWidget * {
         // Polls for at most kEventBoundMs for the tag's edit button and returns null if none
         // shows.
         QWidget *edit = nullptr;
         (void)QTest::qWaitFor(
             [&] {
               for (auto *i : nav().top()->findChildren<IconButton *>())
                 if (i->toolTip() == S::of().editarEtiqueta())
                   edit = i;
               return edit != nullptr;
             },
             kEventBoundMs);
         return edit;
       },
       [&] { return openDialog() != nullptr; }},
      {"an empty add page",
       openPage([] { return PageRoutes::addEditPage(EntryKind::Note); }),
       {},
       {},
       [] { return QApplication::focusWidget(); }},
      {"the home screen's second tab",
       [] {},
       [&] { return home->navBar()->item(1); },
       [&] { return home->currentIndex() == 1; },
       {},
       false},
      {"the drawer's settings row",
       [&] { home->openDrawer(); },
       [&] { return home->drawer()->row("ajustes"); },
       [&] { return qobject_cast<SettingsPage *>(nav().top()); },
       {},
       false},
      {"the password prompt, its cancel button",
       [&] {
         PasswordBiometricDialog::show(
             home, false, "msg", [&](const QString &) { ++handed; }, "title");
       },
       [&] { return action(0); }, [&] { return !openDialog() && handed == 0; },
       [] { return QApplication::focusWidget(); }},
      {"the logout dialog, its cancel button", [&] { LogoutDialog::show(home, [&] { ++confirmed; }); },
       [&] { return action(0); }, [&] { return !openDialog() && confirmed == 0; },
       [] { return QApplication::focusWidget(); }},
      {"a deletion's confirmation",
       [&] { showConfirmDialog(home, "Eliminar", {.lastFunc = [&] { ++confirmed; }}); },
       {},
       {},
       [] { return QApplication::focusWidget(); }},
      {"the data-loss warning, its cancel button",
       [&] { SyncReceiveModal::showDataLossWarning(home, [&](bool yes) { confirmed += yes ? 1 : 0; }); },
       [&] { return action(0); }, [&] { return !openDialog() && confirmed == 0; },
       [] { return QApplication::focusWidget(); }},
  };
  // Closes all dialogs, pops to the home screen and closes the drawer. It also clears the
  // clipboard so a copy check cannot pass on an earlier row's copy.
  const auto backHome = [&] {
    for (AppDialog *d : AppDialog::openDialogs())
      d->done(AppDialog::kNoAnswer);
    while (nav().depth() > 1)
      nav().pop();
    if (home->drawerHost() && home->drawerHost()->isOpen())
      home->drawerHost()->close();
    QGuiApplication::clipboard()->clear();
    settle();
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    if (r.button) {
      r.open();
      settle();
      QWidget *button = r.button();
      ASSERT_TRUE(button);
      button->setFocus(Qt::TabFocusReason);
      ASSERT_EQ(QApplication::focusWidget(), button);
      QTest::keyClick(button, Qt::Key_Return);
      settle();
      EXPECT_TRUE(r.pressed()) << "Enter pressed the focused button";
      backHome();
    }
    if (!r.escapes)
      continue;
    r.open();
    settle();
    // With no escapeFrom, Escape starts from the row's button; the focus is moved there only if it
    // is not already there.
    QWidget *from = r.escapeFrom ? r.escapeFrom() : r.button();
    ASSERT_TRUE(from);
    if (from != QApplication::focusWidget())
      from->setFocus(Qt::TabFocusReason);
    QTest::keyClick(from, Qt::Key_Escape);
    settle();
    EXPECT_EQ(nav().top(), home) << "Escape left the page";
    EXPECT_EQ(openDialog(), nullptr) << "Escape closed the dialog";
    EXPECT_EQ(handed + confirmed, 0) << "and answered nothing";
    backHome();
  }
}

// Ctrl+L runs the inactivity lock wherever the user is signed in, lock time
// "never" included; before signing in it does nothing.
TEST_F(KeyboardTest, CtrlLLocksWhereverTheUserIsSignedIn) {
  HomeViewPage *home = startOnHome();
  ASSERT_TRUE(home);
  // The lock time is unset or zero, so the lock below comes from Ctrl+L alone, with no timer
  // involved.
  ASSERT_FALSE(AppLockService::instance().lockMinutes().value_or(0) > 0) << "no lock time set";
  struct Case {
    const char *name;
    std::function<QWidget *()> focusAfterOpening;
  };
  // Each case leaves the focus somewhere different: the home screen, a form being typed in, or a
  // dialog.
  const Case cases[] = {
      {"the home screen", [] { return QApplication::focusWidget(); }},
      {"a form, typing",
       [this] {
         nav().push(PageRoutes::addEditPage(EntryKind::Note));
         settle();
         QTest::keyClicks(QApplication::focusWidget(), "draft");
         return QApplication::focusWidget();
       }},
      {"a dialog over the home screen",
       [this] {
         LogoutDialog::show(nav().top(), [] {});
         settle();
         return QApplication::focusWidget();
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case restarts on a fresh home screen, so the previous lock does not carry over.
    start([] { return new HomeViewPage; });
    activate(window.get());
    settle();
    ASSERT_TRUE(top<HomeViewPage>());
    QWidget *focus = c.focusAfterOpening();
    ASSERT_TRUE(focus);
    QTest::keyClick(focus, Qt::Key_L, Qt::ControlModifier);
    settle();
    EXPECT_TRUE(AppLockService::instance().isLocked());
    EXPECT_EQ(nav().depth(), 1);
    EXPECT_TRUE(top<LoginPage>());
    EXPECT_EQ(openDialog(), nullptr);
    // Locking must also empty the loaded credential list, not just show the sign-in page.
    EXPECT_TRUE(root->state()->stores().of<Credential>().entries().empty()) << "the lock wiped the lists";
  }
  // On the sign-in page (locked or not) and the creation page nothing happens.
  for (auto page : std::initializer_list<std::function<QWidget *()>>{
           [this] { return new LoginPage(nullptr, time.clock()); },
           [] { return new CreatePasswordScreen; }}) {
    start(page);
    activate(window.get());
    settle();
    QWidget *before = nav().top();
    // Unlocked before the key is sent, so "not locked" afterwards shows that Ctrl+L did nothing on
    // these pages.
    AppLockService::instance().unlock();
    // Falls back to the window when nothing is focused, so the key is always sent somewhere.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(), Qt::Key_L,
                    Qt::ControlModifier);
    settle();
    EXPECT_EQ(nav().top(), before);
    EXPECT_FALSE(AppLockService::instance().isLocked());
  }
}
