// What a screen reader finds in the accessibility tree as it meets menus,
// list boxes, the tab bar, dialogs and the drawer: roles, names, values,
// the selected tab and where the focus is.
#include "core/i18n/l10n.h"
#include "core/i18n/own_texts.h"
#include "core/model/entry_model.h"
#include "entry_views/delete_dialog_confirm.h"
#include "entry_views/entity_card.h"
#include "pages/add_edit_page.h"
#include "pages/app_drawer.h"
#include "pages/home_tabs.h"
#include "pages/home_view_page.h"
#include "pages/login_page.h"
#include "pages/page_routes.h"
#include "pages/settings_page.h"
#include "pages/tag_management_page.h"
#include "support/app_fixture.h"
#include "support/vault_samples.h"
#include "widgets/app_dialog.h"
#include "widgets/bottom_nav_bar.h"
#include "widgets/circle_icon_button.h"
#include "widgets/custom_form_field.h"
#include "widgets/icon_button.h"
#include "widgets/list_tile.h"
#include "widgets/logout_dialog.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMetaEnum>
#include <QTest>
#include <functional>

namespace {

// Queries Qt's accessibility interface for any object, whether a widget, a menu or the application
// itself. Qt returns null when no interface exists for the object, so callers that rely on an
// interface assert it first.
QAccessibleInterface *accessible(QObject *o) {
  return QAccessible::queryAccessibleInterface(o);
}

// Converts a role to its enumerator's name so that failing comparisons print readable names such
// as PopupMenu instead of bare numbers. A role that has no key gives an empty string.
QString roleName(QAccessible::Role role) {
  return QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(role));
}

// Builds the text that failure messages print for a widget: class name, object name, role and
// accessible name. For example, a button named "ok" with role Button and name "Save" prints as
// QPushButton#ok (Button, "Save"). A null widget prints "nothing", and a widget without an
// interface shows role "none" with an empty name.
QString describe(QWidget *w) {
  if (!w)
    return QStringLiteral("nothing");
  QAccessibleInterface *iface = accessible(w);
  return QStringLiteral("%1#%2 (%3, \"%4\")")
      .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(),
           iface ? roleName(iface->role()) : QStringLiteral("none"),
           iface ? iface->text(QAccessible::Name) : QString());
}

// A stop a screen reader can say: a named control, not a container.
bool isNamedControl(QWidget *w) {
  // The name is trimmed before the check, so a name made only of spaces counts as unnamed, just
  // like a missing interface.
  QAccessibleInterface *iface = accessible(w);
  if (!iface || iface->text(QAccessible::Name).trimmed().isEmpty())
    return false;
  // Only window-like and container roles are rejected, even when they carry a name, because focus
  // resting on them leaves the screen reader on a frame rather than a control. Any role not listed
  // counts as a control.
  switch (iface->role()) {
  case QAccessible::NoRole:
  case QAccessible::Client:
  case QAccessible::Grouping:
  case QAccessible::Pane:
  case QAccessible::Window:
  case QAccessible::Dialog:
  case QAccessible::AlertMessage:
    return false;
  default:
    return true;
  }
}

// Tab from the focused control round to it again: each stop that is outside
// `holder`, unnamed or a container.
QStringList badStopsIn(QWidget *holder) {
  // Each offending stop is recorded through describe(), so an empty list means every stop on the
  // tab cycle passed.
  QStringList bad;
  QList<QWidget *> seen;
  // The walk is capped at 50 presses so that a focus chain that never returns cannot loop forever.
  // It ends early when focus is lost or reaches a widget already visited, which also ends a cycle
  // that never comes back to the starting control.
  for (int guard = 0; guard < 50; ++guard) {
    QWidget *w = QApplication::focusWidget();
    if (!w || seen.contains(w))
      break;
    seen.append(w);
    // A stop is reported if focus has escaped outside the holder, or if the stop is unnamed or a
    // container.
    if (!holder->isAncestorOf(w) || !isNamedControl(w))
      bad << describe(w);
    // Tab is sent to the focused widget itself, so the next pass reads wherever Qt's focus chain
    // moved it.
    QTest::keyClick(w, Qt::Key_Tab);
  }
  // Without this entry, a dialog with nothing focused would produce an empty list and pass.
  if (seen.isEmpty())
    bad << QStringLiteral("nothing focused");
  return bad;
}

// Each test starts on a home page in Spanish, filled with sample vault entries, with its window
// active.
class ScreenReaderTreeTest : public AppFixture {
protected:
  void SetUp() override {
    AppFixture::SetUp();
    // The locale is loaded before any page is built, so the expected names taken from S::of() and
    // OwnTexts::of() are the same texts the widgets show.
    S::load(AppLocale{"es", {}, std::nullopt});
    createMasterKey();
    vault_samples::fill(VaultDatabase::instance());
    start([] { return new HomeViewPage; });
    settle();
    home_ = top<HomeViewPage>();
    // Waiting until the window is active matters because QApplication::focusWidget() stays null
    // otherwise, which would break the focus and Tab checks.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    settle();
  }
  // home_ is a QPointer, so this returns null rather than a dangling pointer if the home page has
  // been destroyed.
  HomeViewPage *home() { return home_.data(); }
  // Returns what is on top of the navigation stack after events settle, not the argument itself,
  // so callers always get the page that is actually showing.
  QWidget *push(QWidget *page) {
    nav().push(page);
    settle();
    return nav().top();
  }
  // Takes the last entry of openDialogs for the main window, or null when no dialog is open.
  AppDialog *openDialog() {
    const auto open = AppDialog::openDialogs(window.get());
    return open.isEmpty() ? nullptr : open.last();
  }
  QPointer<HomeViewPage> home_;
};

} // namespace

// Each popup menu is named, lists its named rows, and is where the tree's
// focus is once open: a child of the application with its first row focused.
TEST_F(ScreenReaderTreeTest, MenusAreInTheTreeNamedWithTheirFirstRowFocused) {
  // The card list of whichever tab is current is used. It needs at least one card, because
  // focusing card 0 is what lets the card menu open.
  EntityCardList *cards = home()->tab(home()->currentIndex())->list();
  ASSERT_GT(cards->model()->rowCount(), 0);
  cards->setFocusedCard(0);
  // The card menu has no fixed name, so every card's accessible name is collected first. Later,
  // filter() only requires the menu's name to appear as a substring of one of them.
  QStringList cardNames;
  for (int i = 0; i < accessible(cards)->childCount(); ++i)
    cardNames << accessible(cards)->child(i)->text(QAccessible::Name);
  // Each row holds a trace label, the call that opens the menu and the expected name. An empty
  // expected name switches the name check to the card names.
  const struct {
    const char *what;
    std::function<QMenu *()> open;
    QString name;
  } menus[] = {
      {"add menu", [&] { return home()->openAddMenu(); }, OwnTexts::of().agregar()},
      {"sort menu", [&] { return home()->openSortMenu(); }, OwnTexts::of().ordenar()},
      {"card menu", [&] { return cards->openFocusedMenu(); }, QString()},
  };
  QAccessibleInterface *appTree = accessible(qApp);
  ASSERT_TRUE(appTree);
  for (const auto &m : menus) {
    SCOPED_TRACE(m.what);
    // The count of the application's top-level children is taken before opening, so that after
    // closing it shows whether the popup left the tree.
    const int windows = appTree->childCount();
    QMenu *menu = m.open();
    ASSERT_TRUE(menu);
    // qWaitFor processes events for up to 2000 ms, because a popup may only become visible once
    // the event loop has run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000)) << "the menu never opened";
    QAccessibleInterface *iface = accessible(menu);
    ASSERT_TRUE(iface);
    EXPECT_EQ(roleName(iface->role()), roleName(QAccessible::PopupMenu));
    const QString name = iface->text(QAccessible::Name);
    if (m.name.isEmpty())
      EXPECT_TRUE(!name.isEmpty() && !cardNames.filter(name).isEmpty())
          << name.toStdString() << " among " << cardNames.join(" | ").toStdString();
    else
      EXPECT_EQ(name, m.name);

    // The menu must be reachable from the application in both directions: listed at some index,
    // with that index giving back the same interface, and reported as the focused child.
    const int index = appTree->indexOfChild(iface);
    ASSERT_GE(index, 0) << "not reachable from the application";
    EXPECT_EQ(appTree->child(index), iface);
    EXPECT_EQ(appTree->focusChild(), iface);

    // rows counts only menu items, because separators are skipped before the check. Only the first
    // non-separator item may be focused: with a separator at child 0 and items at 1 and 2, child 1
    // must be focused and child 2 not.
    int rows = 0;
    for (int i = 0; i < iface->childCount(); ++i) {
      QAccessibleInterface *item = iface->child(i);
      if (item->role() == QAccessible::Separator)
        continue;
      SCOPED_TRACE(i);
      EXPECT_EQ(roleName(item->role()), roleName(QAccessible::MenuItem));
      EXPECT_FALSE(item->text(QAccessible::Name).trimmed().isEmpty());
      EXPECT_EQ(bool(item->state().focused), rows == 0) << item->text(QAccessible::Name).toStdString();
      ++rows;
    }
    EXPECT_GE(rows, 2);
    menu->close();
    settle();
    // This is checked after settle(), so the closed popup has had the chance to be removed from
    // the application's children.
    EXPECT_EQ(appTree->childCount(), windows) << "still listed once closed";
  }
}

// Every list box of the settings page and of each entry form: its label as
// its name, the chosen item as its value and, in its list, selected.
TEST_F(ScreenReaderTreeTest, ListBoxesSayTheirChosenItem) {
  // An ASSERT inside this lambda returns only from the lambda, so a failure skips the rest of that
  // box while the outer loops go on.
  const auto check = [](QComboBox *box) {
    SCOPED_TRACE(box->objectName().toStdString());
    QAccessibleInterface *iface = accessible(box);
    ASSERT_TRUE(iface);
    EXPECT_EQ(roleName(iface->role()), roleName(QAccessible::ComboBox));
    EXPECT_FALSE(iface->text(QAccessible::Name).isEmpty());
    // The box must have exactly one child, its popup list, and the list must report the box as its
    // parent, so navigation works both ways.
    ASSERT_EQ(iface->childCount(), 1);
    QAccessibleInterface *list = iface->child(0);
    EXPECT_EQ(roleName(list->role()), roleName(QAccessible::List));
    EXPECT_EQ(list->parent(), iface);
    // At least two items are needed, because the loop below chooses item 1 and then item 0.
    ASSERT_GE(box->count(), 2);
    // As it opens (nothing chosen yet in a new form), then two choices.
    for (int choice : {box->currentIndex(), 1, 0}) {
      SCOPED_TRACE(choice);
      // The first value tried is the box's index as it opened. When that index is -1, chosen is an
      // empty list, so the value must be empty and no item selected. For index 1, the value must
      // equal itemText(1), and that item alone must be selected.
      box->setCurrentIndex(choice);
      const QStringList chosen = choice < 0 ? QStringList() : QStringList{box->itemText(choice)};
      EXPECT_EQ(iface->text(QAccessible::Value), chosen.value(0));
      // The name must differ from the chosen text, which shows that the name comes from the
      // field's label and not from the current item.
      EXPECT_NE(iface->text(QAccessible::Name), chosen.value(0)) << "named by the label";
      QStringList selected;
      for (int i = 0; i < list->childCount(); ++i)
        if (list->child(i)->state().selected)
          selected << list->child(i)->text(QAccessible::Name);
      EXPECT_EQ(selected, chosen);
    }
  };
  // The count is asserted only after the page is popped, so a failure still leaves the navigation
  // stack back on the home page.
  int boxes = 0;
  auto *settings = push(PageRoutes::settingsPage(false, [](bool) {}));
  for (QComboBox *box : settings->findChildren<QComboBox *>()) {
    check(box);
    ++boxes;
  }
  nav().pop();
  settle();
  ASSERT_EQ(boxes, 1) << "the lock time";
  for (EntryKind kind : kindsInListOrder()) {
    // Every kind's form is pushed in turn. Hidden boxes, and editable ones whose value is typed
    // text rather than a chosen item, are left out.
    auto *form = push(PageRoutes::addEditPage(kind));
    for (QComboBox *box : form->findChildren<QComboBox *>())
      if (box->isVisibleTo(form) && !box->isEditable())
        check(box);
    nav().pop();
    settle();
  }
}

// The current tab, and only it, is selected and checked, whichever it is.
TEST_F(ScreenReaderTreeTest, TheCurrentTabIsSelected) {
  BottomNavBar *bar = home()->navBar();
  EXPECT_EQ(roleName(accessible(bar)->role()), roleName(QAccessible::PageTabList));
  int tabs = 0;
  // Tabs are counted by asking for item(i) until it returns null.
  while (bar->item(tabs))
    ++tabs;
  ASSERT_GE(tabs, 2);
  for (int current = 0; current < tabs; ++current) {
    SCOPED_TRACE(current);
    // Ctrl plus a digit picks the tab by shortcut: Qt::Key_1 + 0 gives Ctrl+1 for tab 0, and
    // Qt::Key_1 + 1 gives Ctrl+2 for tab 1.
    QTest::keyClick(home(), Qt::Key(Qt::Key_1 + current), Qt::ControlModifier);
    settle();
    ASSERT_EQ(bar->currentIndex(), current);
    for (int i = 0; i < tabs; ++i) {
      QAccessibleInterface *tab = accessible(bar->item(i));
      EXPECT_EQ(roleName(tab->role()), roleName(QAccessible::PageTab));
      EXPECT_EQ(tab->text(QAccessible::Name), bar->label(i));
      // Both the selected and the checked state must follow the current tab, and no other tab may
      // carry either.
      EXPECT_EQ(bool(tab->state().selected), i == current) << i;
      EXPECT_EQ(bool(tab->state().checked), i == current) << i;
    }
  }
  // Pressing the current tab again keeps it chosen.
  bar->item(tabs - 1)->click();
  // The last tab is already current from the loop's final pass, so this click presses the chosen
  // tab a second time.
  settle();
  EXPECT_TRUE(accessible(bar->item(tabs - 1))->state().checked);
}

// Each dialog and the drawer: its role and title, the focus on its first
// control, only named stops, and the page behind out of the keyboard's
// reach; Escape closes it also with nothing focused.
TEST_F(ScreenReaderTreeTest, DialogsAndTheDrawerOpenOnTheirFirstControl) {
  // Set by the tag rows' open lambdas when they push the tag management page.
  TagManagementPage *tags = nullptr;
  const struct {
    const char *what;
    std::function<QWidget *()> open; // the dialog (or drawer) now open
    QAccessible::Role role;
    QString name;
    // Given the open dialog, returns the widget that must hold focus right after it opens.
    std::function<QWidget *(QWidget *)> first;
  } dialogs[] = {
      {"delete",
       [&] {
         showConfirmDialog(home(), deleteRecordQuestion(), {.lastFunc = [] {}});
         return openDialog();
       },
       QAccessible::AlertMessage, deleteRecordQuestion(),
       // The safe answer first: Enter or Space on it loses nothing.
       [](QWidget *d) { return static_cast<ConfirmDialog *>(d)->rejectButton(); }},
      {"reset",
       [&] {
         auto *login = static_cast<LoginPage *>(push(new LoginPage));
         login->resetButton()->click();
         return openDialog();
       },
       QAccessible::AlertMessage, LoginPage::resetTitle(),
       [](QWidget *d) { return static_cast<AppDialog *>(d)->actions().first(); }},
      {"logout",
       [&] {
         LogoutDialog::show(home(), [] {});
         return openDialog();
       },
       QAccessible::Dialog, S::of().cerrarSesion(),
       [](QWidget *d) { return static_cast<AppDialog *>(d)->defaultAction(); }},
      {"tag rename",
       [&] {
         tags = static_cast<TagManagementPage *>(push(PageRoutes::tagManagementPage()));
         // Index 0 needs at least one tag, which the sample data filled in SetUp is expected to
         // provide.
         return tags->showEditDialog(0);
       },
       QAccessible::Dialog, S::of().editarEtiqueta(),
       [](QWidget *d) { return d->findChild<CustomFormField *>("tagNameField")->editor(); }},
      {"tag delete",
       [&] {
         tags = static_cast<TagManagementPage *>(push(PageRoutes::tagManagementPage()));
         return tags->showDeleteDialog(0);
       },
       QAccessible::AlertMessage, S::of().eliminarEtiqueta(),
       [](QWidget *d) { return static_cast<AppDialog *>(d)->actions().first(); }},
      {"drawer",
       [&] {
         home()->openDrawer();
         settle();
         return home()->drawer();
       },
       QAccessible::Dialog, S::of().menu(),
       [](QWidget *d) { return static_cast<AppDrawer *>(d)->closeButton(); }},
  };
  for (const auto &d : dialogs) {
    SCOPED_TRACE(d.what);
    QWidget *dialog = d.open();
    ASSERT_TRUE(dialog);
    QAccessibleInterface *iface = accessible(dialog);
    EXPECT_EQ(roleName(iface->role()), roleName(d.role));
    EXPECT_EQ(iface->text(QAccessible::Name), d.name);
    // Every row, the drawer included, must report itself as modal.
    EXPECT_TRUE(iface->state().modal);
    EXPECT_EQ(QApplication::focusWidget(), d.first(dialog))
        << describe(QApplication::focusWidget()).toStdString();
    // Comparing with an empty list prints every offending stop when the check fails.
    EXPECT_EQ(badStopsIn(dialog), QStringList());

    // Only AppDialog instances go through the focus-return and Escape-with-no-focus checks. A
    // widget that is not an AppDialog, such as the drawer, takes the else branch.
    auto *appDialog = qobject_cast<AppDialog *>(dialog);
    if (appDialog) {
      // Whatever takes the focus out to the page behind gives it back.
      QWidget *behind = nullptr;
      // Picks the first visible, enabled widget that accepts Tab focus among the parent's
      // descendants, skipping the dialog itself and anything inside it.
      for (QWidget *w : appDialog->parentWidget()->findChildren<QWidget *>())
        if (!behind && w != dialog && !dialog->isAncestorOf(w) && w->isVisible() && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus))
          behind = w;
      ASSERT_TRUE(behind);
      // Giving that widget focus must end with focus back inside the dialog.
      behind->setFocus(Qt::TabFocusReason);
      EXPECT_TRUE(dialog->isAncestorOf(QApplication::focusWidget()))
          << describe(QApplication::focusWidget()).toStdString();
      // Nothing focused: Escape still reaches it.
      QApplication::focusWidget()->clearFocus();
      // Focus is cleared and then confirmed to be null, so the Escape below goes to the window and
      // not to any control.
      ASSERT_EQ(QApplication::focusWidget(), nullptr);
      QTest::keyClick(window.get(), Qt::Key_Escape);
      EXPECT_TRUE(appDialog->isClosed());
    } else {
      // The drawer gets Escape on its focused control, and the host must then report it closed.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
      EXPECT_FALSE(home()->drawerHost()->isOpen());
    }
    settle();
    // Pops everything back down to the home page. The reset and tag rows pushed a page, and the
    // next row must start from home.
    while (nav().depth() > 1) {
      nav().pop();
      settle();
    }
  }
}

// The settings page's rows that cannot be pressed are labels, not buttons;
// the ones that can stay buttons.
TEST_F(ScreenReaderTreeTest, SettingsRowsThatCannotBePressedAreLabels) {
  auto *settings = push(PageRoutes::settingsPage(false, [](bool) {}));
  int labels = 0;
  // The accessible name of every tile must equal its visible title, whether or not the tile can be
  // pressed.
  for (ListTile *tile : settings->findChildren<ListTile *>()) {
    SCOPED_TRACE(tile->titleLabel()->text().toStdString());
    QAccessibleInterface *iface = accessible(tile);
    EXPECT_EQ(iface->text(QAccessible::Name), tile->titleLabel()->text());
    if (tile->isClickable()) {
      EXPECT_EQ(roleName(iface->role()), roleName(QAccessible::Button));
      continue;
    }
    ++labels;
    EXPECT_EQ(roleName(iface->role()), roleName(QAccessible::StaticText));
    EXPECT_FALSE(iface->state().focusable);
    // actionInterface() is tested before use because not every interface provides one. A missing
    // interface counts as having no press action.
    EXPECT_FALSE(iface->actionInterface() &&
                 iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
  }
  // At least four rows must be labels.
  EXPECT_GE(labels, 4) << "the lock time, the theme, the language, the accent";
}
