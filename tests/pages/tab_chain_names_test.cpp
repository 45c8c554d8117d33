// What a screen reader meets walking each page with Tab: every stop is a
// control with a name and a control's role, never an empty container.
#include "core/i18n/l10n.h"
#include "core/i18n/own_texts.h"
#include "core/model/credential_model.h"
#include "core/model/database_model.h"
#include "core/model/note_model.h"
#include "core/model/server_model.h"
#include "core/model/token_model.h"
#include "entry_views/entity_card.h"
#include "entry_views/entry_form.h"
#include "pages/add_edit_page.h"
#include "pages/app_drawer.h"
#include "pages/home_tabs.h"
#include "pages/home_view_page.h"
#include "pages/page_routes.h"
#include "pages/settings_page.h"
#include "pages/tag_management_page.h"
#include "support/app_fixture.h"
#include "support/vault_samples.h"
#include "widgets/app_dialog.h"
#include "widgets/icon_button.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QMetaEnum>
#include <QSlider>
#include <QTest>

namespace {

QAccessibleInterface *accessible(QWidget *w) {
  return QAccessible::queryAccessibleInterface(w);
}

QString nameOf(QWidget *w) {
  QAccessibleInterface *iface = accessible(w);
  return iface ? iface->text(QAccessible::Name).trimmed() : QString();
}

// Roles of what only holds controls: a stop with one of them is an empty
// stop for a screen reader.
bool isContainer(QAccessible::Role role) {
  switch (role) {
  case QAccessible::NoRole:
  case QAccessible::Client:
  case QAccessible::Grouping:
  case QAccessible::Pane:
  case QAccessible::Window:
  case QAccessible::Border:
  case QAccessible::Separator:
  case QAccessible::Whitespace:
    return true;
  default:
    return false;
  }
}

QString describe(QWidget *w) {
  QAccessibleInterface *iface = accessible(w);
  const char *role = iface ? QMetaEnum::fromType<QAccessible::Role>().valueToKey(iface->role()) : "none";
  return QStringLiteral("%1#%2 (%3, \"%4\")")
      .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), QString::fromLatin1(role),
           nameOf(w));
}

// What is wrong with the stop `w`, or nothing.
QString faultOf(QWidget *w) {
  QAccessibleInterface *iface = accessible(w);
  if (!iface || nameOf(w).isEmpty() || isContainer(iface->role()))
    return describe(w);
  return {};
}

// Walks the window's Tab chain from the first control of `page` round to it
// again; the stops that are unnamed or containers, and a stop that keeps Tab.
QStringList badStops(QWidget *page, int *stops = nullptr) {
  QWidget *first = nullptr;
  for (QWidget *w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain())
    if (page->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
      first = w;
      break;
    }
  if (!first)
    return {"no control takes the focus"};
  first->setFocus(Qt::TabFocusReason);
  QStringList bad;
  QList<QWidget *> seen;
  for (int guard = 0; guard < 200; ++guard) {
    QWidget *w = QApplication::focusWidget();
    if (!w || seen.contains(w))
      break;
    seen.append(w);
    if (const QString fault = faultOf(w); !fault.isEmpty())
      bad << fault;
    QTest::keyClick(w, Qt::Key_Tab);
    if (QApplication::focusWidget() == w) {
      bad << QStringLiteral("Tab stays in ") + describe(w);
      break;
    }
  }
  if (stops)
    *stops = int(seen.size());
  return bad;
}

template <class R> QString firstId() {
  return QString::fromStdString(VaultDatabase::instance().entries<R>().getAll().at(0).id.value_or(""));
}

class TabChainTest : public AppFixture {
protected:
  void SetUp() override {
    AppFixture::SetUp();
    S::load(AppLocale{"es", {}, std::nullopt});
    createMasterKey();
    vault_samples::fill(VaultDatabase::instance());
    start([] { return new HomeViewPage; });
    settle();
    home_ = top<HomeViewPage>();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    settle();
  }
  HomeViewPage *home() { return home_.data(); }
  QWidget *push(QWidget *page) {
    nav().push(page);
    settle();
    return nav().top();
  }
  QPointer<HomeViewPage> home_;
};

} // namespace

// Each page over the sample vault, the five forms, the five detail pages and
// the drawer included.
TEST_F(TabChainTest, EveryStopOfEveryPageIsANamedControl) {
  const QString credential = firstId<Credential>(), note = firstId<Note>(), server = firstId<ServerAccess>(),
                database = firstId<DatabaseAccess>(), token = firstId<Token>();
  const struct {
    const char *page;
    std::function<QWidget *()> make; // none: the home screen itself
  } pages[] = {
      {"home", {}},
      {"credential form", [] { return PageRoutes::addEditPage(EntryKind::Credential); }},
      {"note form", [] { return PageRoutes::addEditPage(EntryKind::Note); }},
      {"server form", [] { return PageRoutes::addEditPage(EntryKind::Server); }},
      {"database form", [] { return PageRoutes::addEditPage(EntryKind::Database); }},
      {"token form", [] { return PageRoutes::addEditPage(EntryKind::Token); }},
      {"credential", [&] { return PageRoutes::entryDetailPage(EntryKind::Credential, credential); }},
      {"note", [&] { return PageRoutes::entryDetailPage(EntryKind::Note, note); }},
      {"server", [&] { return PageRoutes::entryDetailPage(EntryKind::Server, server); }},
      {"database", [&] { return PageRoutes::entryDetailPage(EntryKind::Database, database); }},
      {"token", [&] { return PageRoutes::entryDetailPage(EntryKind::Token, token); }},
      {"settings", [] { return PageRoutes::settingsPage(false, [](bool) {}); }},
      {"tags", [] { return PageRoutes::tagManagementPage(); }},
      {"about", [] { return PageRoutes::aboutPage(); }},
      {"sync", [] { return PageRoutes::syncOptionsPage(); }},
  };
  for (const auto &c : pages) {
    SCOPED_TRACE(c.page);
    QWidget *page = c.make ? push(c.make()) : home();
    ASSERT_TRUE(page);
    int stops = 0;
    EXPECT_EQ(badStops(page, &stops).join('\n').toStdString(), "");
    EXPECT_GT(stops, 1);
    if (c.make) {
      nav().pop();
      settle();
    }
  }
  home()->openDrawer();
  settle();
  EXPECT_EQ(badStops(home()->drawer()).join('\n').toStdString(), "");
}

// The controls the screen reader names wrongly elsewhere: the generator's
// slider, the lock-time list, the accent swatches and the drawer's close
// button, in both languages.
TEST_F(TabChainTest, SliderListSwatchesAndDrawerAreNamedInTheInterfaceLanguage) {
  const struct {
    const char *language;
    QString length, lockTime, purple, closeMenu;
  } languages[] = {
      {"es", "Cantidad de Caracteres", "Tiempo de bloqueo", "Color de acento: Morado", "Cerrar menú"},
      {"en", "Character Count", "Lock time", "Accent color: Purple", "Close menu"},
  };
  for (const auto &l : languages) {
    SCOPED_TRACE(l.language);
    S::load(AppLocale{l.language, {}, std::nullopt});
    settle();
    home()->openDrawer();
    settle();
    EXPECT_EQ(nameOf(home()->drawer()->closeButton()), l.closeMenu);
    home()->drawerHost()->close();

    auto *form = push(PageRoutes::addEditPage(EntryKind::Credential));
    auto *slider = form->findChild<QSlider *>("lengthSlider");
    ASSERT_TRUE(slider);
    EXPECT_EQ(nameOf(slider), l.length);
    EXPECT_EQ(accessible(slider)->role(), QAccessible::Slider);
    nav().pop();
    settle();

    auto *settings = qobject_cast<SettingsPage *>(push(PageRoutes::settingsPage(false, [](bool) {})));
    ASSERT_TRUE(settings);
    QComboBox *lock = settings->lockTimeBox();
    EXPECT_EQ(nameOf(lock), l.lockTime) << "named by its label, not by its value";
    EXPECT_EQ(accessible(lock)->role(), QAccessible::ComboBox);
    EXPECT_EQ(accessible(lock)->text(QAccessible::Value), lock->currentText());

    // Swatches by their colour's name; the chosen one, and only it, is checked.
    const QList<QAbstractButton *> swatches = settings->accentButtons();
    ASSERT_EQ(swatches.size(), int(SettingsPage::kAccentColors.size()));
    const auto purple =
        std::find(SettingsPage::kAccentColors.begin(), SettingsPage::kAccentColors.end(), 0xFFBA68C8u) -
        SettingsPage::kAccentColors.begin();
    EXPECT_EQ(nameOf(swatches[int(purple)]), l.purple);
    QStringList names;
    for (QAbstractButton *b : swatches) {
      EXPECT_FALSE(nameOf(b).contains('#')) << nameOf(b).toStdString();
      names << nameOf(b);
    }
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size()) << "each its own name";
    QTest::mouseClick(swatches[int(purple)], Qt::LeftButton);
    settle();
    for (QAbstractButton *b : settings->accentButtons()) {
      SCOPED_TRACE(nameOf(b).toStdString());
      const QAccessible::State state = accessible(b)->state();
      EXPECT_TRUE(state.checkable);
      EXPECT_EQ(bool(state.checked), b == settings->accentButtons()[int(purple)]);
    }
    // Clicking the chosen one again keeps it chosen.
    QTest::mouseClick(settings->accentButtons()[int(purple)], Qt::LeftButton);
    settle();
    EXPECT_TRUE(accessible(settings->accentButtons()[int(purple)])->state().checked);
    nav().pop();
    settle();
  }
}

// Only the list that has the focus has a focused item: the lists of the
// other tabs, and a list whose focus went to another control, have none; the
// keyboard's card comes back with the focus.
TEST_F(TabChainTest, OnlyTheFocusedListHasAFocusedItem) {
  const auto focusedItems = [](QWidget *list) {
    QAccessibleInterface *iface = accessible(list);
    int n = 0;
    for (int i = 0; iface && i < iface->childCount(); ++i)
      n += iface->child(i)->state().focused ? 1 : 0;
    return n;
  };
  HomeViewPage *page = home();
  QTest::keyClick(page, Qt::Key_1, Qt::ControlModifier);
  EntityCardList *all = page->tab(0)->list();
  ASSERT_TRUE(all->hasFocus());
  QTest::keyClick(all, Qt::Key_Down);
  const int card = all->focusedCard();
  EXPECT_EQ(focusedItems(all), 1);
  QTest::keyClick(page, Qt::Key_2, Qt::ControlModifier);
  settle();
  EntityCardList *second = page->tab(1)->list();
  EXPECT_EQ(focusedItems(second), second->hasFocus() ? 1 : 0);
  EXPECT_EQ(focusedItems(all), 0) << "the list of another tab";
  QTest::keyClick(page, Qt::Key_1, Qt::ControlModifier);
  settle();
  EXPECT_EQ(all->focusedCard(), card) << "back where it was";
  EXPECT_EQ(focusedItems(all), 1);
}

// Deleting a tag leaves the focus on a named control of the page.
TEST_F(TabChainTest, AfterDeletingATagTheFocusIsOnANamedControl) {
  auto *tags = qobject_cast<TagManagementPage *>(push(PageRoutes::tagManagementPage()));
  ASSERT_TRUE(tags);
  ASSERT_EQ(tags->cards().size(), 2);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    IconButton *remove = tags->cards()[0].remove;
    remove->setFocus(Qt::TabFocusReason);
    QTest::keyClick(remove, Qt::Key_Space);
    const auto open = AppDialog::openDialogs(window.get());
    ASSERT_EQ(open.size(), 1);
    open.last()->actions()[1]->click(); // eliminar
    settle();
    QWidget *focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    EXPECT_TRUE(tags->isAncestorOf(focus)) << describe(focus).toStdString();
    EXPECT_EQ(faultOf(focus).toStdString(), "");
  }
  EXPECT_EQ(tags->view(), TagManagementPage::View::Empty);
}

// Renaming a tag leaves the focus on the renamed tag's edit button, where
// the keyboard came from.
TEST_F(TabChainTest, AfterRenamingATagTheFocusIsOnItsEditButton) {
  auto *tags = qobject_cast<TagManagementPage *>(push(PageRoutes::tagManagementPage()));
  ASSERT_TRUE(tags);
  ASSERT_FALSE(tags->cards().isEmpty());
  const QString renamed = tags->cards()[0].name->text() + "-cd";
  IconButton *edit = tags->cards()[0].edit;
  edit->setFocus(Qt::TabFocusReason);
  QTest::keyClick(edit, Qt::Key_Space);
  const auto open = AppDialog::openDialogs(window.get());
  ASSERT_EQ(open.size(), 1);
  QPointer<AppDialog> dialog = open.last();
  QWidget *field = QApplication::focusWidget();
  ASSERT_TRUE(field && dialog->isAncestorOf(field));
  QTest::keyClicks(field, "-cd");
  QTest::keyClick(field, Qt::Key_Return);
  settle();
  ASSERT_TRUE(!dialog || dialog->isClosed());
  QWidget *focus = QApplication::focusWidget();
  ASSERT_TRUE(focus) << "nothing focused";
  const auto card = std::find_if(tags->cards().begin(), tags->cards().end(),
                                 [&](const TagManagementPage::Card &c) { return c.name->text() == renamed; });
  ASSERT_NE(card, tags->cards().end());
  EXPECT_EQ(focus, card->edit) << describe(focus).toStdString();
  EXPECT_EQ(faultOf(focus).toStdString(), "");
}
