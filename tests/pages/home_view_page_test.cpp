/*
 * Drives the home screen over a seeded vault in Spanish: the tabs' counts and section order,
 * search, sorting, tag grouping with its group sheet, the card menus' copies and deletes, failing
 * writes and the drawer. Before each test HomeTest creates the master key, loads the Spanish texts
 * and gives the clipboard service a manual timer. Each test then seeds records with add() before
 * start() builds the page and settles. The helpers read a tab's model as row titles and click card
 * parts at their drawn rectangles, so the expectations compare what a user would see and reach.
 */
#include "app/main_app.h"
#include "core/database/vault_database.h"
#include "core/database/vault_preload.h"
#include "core/i18n/l10n.h"
#include "core/i18n/own_texts.h"
#include "core/session/app_lock_service.h"
#include "core/session/preferences.h"
#include "entry_views/delete_dialog_confirm.h"
#include "entry_views/entity_card.h"
#include "entry_views/entry_kind_view.h"
#include "entry_views/tag_group_grid.h"
#include "pages/app_drawer.h"
#include "pages/home_tabs.h"
#include "pages/home_view_page.h"
#include "pages/page_routes.h"
#include "pages/password_biometric_dialog.h"
#include "pages/sync_options_page.h"
#include "support/app_fixture.h"
#include "support/manual_time.h"
#include "ui/clipboard_service.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"
#include "widgets/app_dialog.h"
#include "widgets/bottom_nav_bar.h"
#include "widgets/icon_button.h"
#include "widgets/page_view.h"
#include <QPushButton>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QTest>

namespace {

using Part = EntityCardDelegate::Part;

// A seeded vault and the root view showing the home screen.
class HomeTest : public AppFixture {
protected:
  void SetUp() override {
    AppFixture::SetUp();
    createMasterKey();
    S::load(AppLocale{"es", {}, std::nullopt});
    // The clipboard's auto-clear runs on clipTime, so a test moves it forward with advance()
    // instead of waiting thirty real seconds.
    ClipboardService::instance().setTimer(clipTime.makeTimer());
  }
  void TearDown() override {
    AppFixture::TearDown();
    // The service is one shared instance that outlives each test, so it must not keep a timer made
    // from this fixture's clipTime.
    ClipboardService::instance().setTimer(nullptr);
  }

  // Inserts the record and links its tags; returns its id.
  template <class R> std::string add(R record, std::initializer_list<const char *> tags = {}) {
    // The helper records are built with an empty first argument, the id, so the id is taken from
    // the map after the insert rather than from the record.
    ColumnMap map = record.toMap();
    VaultDatabase::instance().entries<R>().insert(map);
    const std::string id = map["id"];
    for (const char *t : tags)
      VaultDatabase::instance().tags().addTagToEntity(id, tagId(t), R::info().entityType);
    return id;
  }
  static Credential credential(const std::string &service, bool fav = false,
                               const std::string &email = "e@x") {
    // The username and password are derived from the service, e.g. "GitHub-pw", which lets the
    // copy tests name the expected clipboard text.
    return Credential(std::nullopt, service, service + "-user", email, service + "-pw", std::nullopt, fav,
                      "2024-01-01T00:00:00.000", "2024-01-01T00:00:00.000", 0);
  }
  static Note note(const std::string &title, const std::string &content, bool fav = false) {
    return Note(std::nullopt, title, content, std::nullopt, fav, "2024-01-01", "2024-01-01", 0);
  }
  static ServerAccess server(const std::string &host, bool fav = false) {
    return ServerAccess(std::nullopt, host, "root", "ssh-key-" + host, "2222", "OVH", std::nullopt,
                        std::nullopt, fav, "2024-01-01", "2024-01-01", 0);
  }
  static DatabaseAccess database(const std::string &name, bool fav = false) {
    return DatabaseAccess(std::nullopt, "db.host", "5432", "pg", "pg-pw", name, "PostgreSQL", std::nullopt,
                          std::nullopt, fav, "2024-01-01", "2024-01-01", 0);
  }
  static Token token(const std::string &service, bool fav = false) {
    return Token(std::nullopt, service, "API key", "sk-" + service, std::nullopt, std::nullopt, std::nullopt,
                 fav, "2024-01-01", "2024-01-01", 0);
  }

  HomeViewPage *start() {
    AppFixture::start([] { return new HomeViewPage; });
    settle();
    return home();
  }
  HomeViewPage *home() const { return window->findChild<HomeViewPage *>(); }
  AppStores &stores() { return root->state()->stores(); }
  // The titles of the tab's rows; headings and empty texts in brackets.
  static QStringList rows(HomeTabView *tab) {
    QStringList out;
    for (const EntryRow &r : tab->model()->rows())
      out << (r.type == EntryRow::Type::Card ? r.title : "[" + r.title + "]");
    return out;
  }
  static int rowOf(HomeTabView *tab, const QString &title) {
    // The index counts headings too, so it is the row the list view draws and can be passed
    // straight to click() or partRect(); -1 means no card has that title.
    const auto &all = tab->model()->rows();
    for (size_t i = 0; i < all.size(); ++i)
      if (all[i].type == EntryRow::Type::Card && all[i].title == title)
        return static_cast<int>(i);
    return -1;
  }
  static void click(EntityCardList *list, int row, Part part) {
    // The row is scrolled into view and the layout settled before its part's rectangle is read, so
    // the click lands where the part is drawn in the viewport.
    list->scrollTo(list->model()->index(row, 0));
    settle();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->partRect(row, part).center());
  }
  static QMenu *openCardMenu(EntityCardList *list, int row) {
    QMenu *opened = nullptr;
    // The lambda writes into a local, so the connection is dropped as soon as the click returns;
    // nullptr comes back when the click opened no menu.
    auto c = QObject::connect(list, &EntityCardList::menuOpened, [&](QMenu *m) { opened = m; });
    click(list, row, Part::Menu);
    QObject::disconnect(c);
    return opened;
  }
  static QStringList menuRows(QMenu *menu) {
    QStringList out;
    for (QAction *a : menu->actions())
      out << (a->isSeparator() ? "|" : a->data().toString() + "=" + a->text());
    return out;
  }
  static void choose(QMenu *menu, const QString &value) {
    for (QAction *a : menu->actions())
      if (a->data().toString() == value) {
        a->trigger();
        menu->close();
        settle();
        return;
      }
    // A missing row records a failure but lets the test carry on.
    ADD_FAILURE() << "no menu row " << value.toStdString();
  }
  static QString message() {
    // Empty when no snack bar is showing, so a test can tell "no message" from any text.
    return SnackBar::instance()->isShowing() ? SnackBar::instance()->text() : QString();
  }

  ManualTime clipTime;
};

} // namespace

TEST_F(HomeTest, TabsCountWhatTheyListAndFollowTheStores) {
  add(credential("GitHub", true));
  add(credential("Gmail"));
  add(note("Wifi", "clave", true));
  add(server("prod.example.com", true));
  add(database("orders"));
  add(token("OpenAI", true));
  add(token("Stripe"));
  HomeViewPage *page = start();

  // Opens on the favourites, loaded without any action.
  EXPECT_EQ(page->currentIndex(), kFavoritos);
  // Four favourites: GitHub, Wifi, prod.example.com and OpenAI.
  EXPECT_EQ(page->headerText(), "Favoritos (4)");
  // Sections credentials, servers, databases, tokens, notes last; empty ones left out.
  EXPECT_EQ(rows(page->tab(kFavoritos)),
            QStringList({"[Sesiones]", "GitHub", "[Servidor]", "prod.example.com", "[Token/API Key]",
                         "OpenAI", "[Notas]", "Wifi"}));
  const std::pair<int, QString> headers[] = {
      {kCredenciales, "Sesiones (2)"}, {kDev, "Dev (4)"}, {kNotas, "Notas (1)"}, {kTodos, "Todos (7)"}};
  for (const auto &[index, text] : headers) {
    page->onNavBarTap(index);
    EXPECT_EQ(page->headerText(), text);
  }
  // Notes right after the credentials on the all-entries tab.
  EXPECT_EQ(rows(page->tab(kTodos)),
            QStringList({"[Sesiones]", "GitHub", "Gmail", "[Notas]", "Wifi", "[Servidor]", "prod.example.com",
                         "[Base de Datos]", "orders", "[Token/API Key]", "OpenAI", "Stripe"}));
  // The credentials tab has no headings.
  EXPECT_EQ(rows(page->tab(kCredenciales)), QStringList({"GitHub", "Gmail"}));

  // Unmarking a favourite with its star takes it off the favourites at once.
  page->onNavBarTap(kFavoritos);
  EntityCardList *list = page->tab(kFavoritos)->list();
  // The star of a favourite offers to remove it.
  EXPECT_EQ(list->toolTipAt(list->partRect(rowOf(page->tab(kFavoritos), "GitHub"), Part::Star).center()),
            "Quitar de favoritos");
  click(list, rowOf(page->tab(kFavoritos), "GitHub"), Part::Star);
  settle();
  EXPECT_EQ(page->headerText(), "Favoritos (3)");
  EXPECT_EQ(rowOf(page->tab(kFavoritos), "GitHub"), -1);
  // Index 0 is GitHub, the first credential added.
  EXPECT_FALSE(stores().of<Credential>().entries()[0].isFavorite);

  // The menu's delete row asks first, in the confirmation of the detail
  // pages; only a confirmation deletes, and Enter confirms nothing.
  page->onNavBarTap(kTodos);
  struct Answer {
    const char *name;
    std::function<void(ConfirmDialog *)> give;
    bool deletes;
  };
  // Four ways to answer the confirmation; only the confirm button deletes, and it comes last so
  // Gmail is still there for the three before it.
  const Answer answers[] = {
      {"rejected", [](ConfirmDialog *d) { d->rejectButton()->click(); }, false},
      {"dismissed", [](ConfirmDialog *d) { d->done(AppDialog::kNoAnswer); }, false},
      {"Enter", [](ConfirmDialog *d) { QTest::keyClick(d, Qt::Key_Return); }, false},
      {"confirmed", [](ConfirmDialog *d) { d->confirmButton()->click(); }, true},
  };
  for (const Answer &a : answers) {
    SCOPED_TRACE(a.name);
    QMenu *menu = openCardMenu(page->tab(kTodos)->list(), rowOf(page->tab(kTodos), "Gmail"));
    ASSERT_TRUE(menu);
    choose(menu, "delete");
    const QList<AppDialog *> open = AppDialog::openDialogs(window.get());
    auto *dialog = open.isEmpty() ? nullptr : qobject_cast<ConfirmDialog *>(open.last());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->titleLabel()->text(), deleteRecordQuestion());
    EXPECT_EQ(stores().of<Credential>().entries().size(), 2u) << "nothing goes before the answer";
    // The QPointer becomes null if the dialog is deleted, so the check below does not touch a
    // freed dialog.
    QPointer<ConfirmDialog> shown(dialog); // an answered dialog is gone once the wait is over
    a.give(dialog);
    settle();
    // An answer that leaves the dialog open, as Enter does, is dismissed here so the next round
    // starts with no dialog showing.
    if (shown && !shown->isClosed())
      shown->done(AppDialog::kNoAnswer);
    settle();
    // The count drops from 7 to 6 only in the confirmed round.
    EXPECT_EQ(page->headerText(), a.deletes ? "Todos (6)" : "Todos (7)");
    EXPECT_EQ(stores().of<Credential>().entries().size(), a.deletes ? 1u : 2u);
  }
}

TEST_F(HomeTest, EmptyVaultShowsEachTabsOwnEmptyText) {
  HomeViewPage *page = start();
  // The favourites and all-entries tabs show one centred text; the Dev tab keeps its three
  // headings with an empty text under each.
  EXPECT_EQ(page->tab(kFavoritos)->centredText(), "No hay Favoritos.");
  page->onNavBarTap(kTodos);
  EXPECT_EQ(page->tab(kTodos)->centredText(), "No hay Todos.");
  page->onNavBarTap(kDev);
  EXPECT_EQ(rows(page->tab(kDev)),
            QStringList({"[Servidor]", "[No hay Servidor.]", "[Base de Datos]", "[No hay Base de Datos.]",
                         "[Token/API Key]", "[No hay Token/API Key.]"}));
  for (int i : {kCredenciales, kNotas}) {
    page->onNavBarTap(i);
    EXPECT_TRUE(rows(page->tab(i)).isEmpty());
    // The credentials and notes tabs show neither rows nor a centred text when empty.
    EXPECT_EQ(page->tab(i)->centredText(), "");
  }
  // Grouped, each tab's fixed word, the same in English.
  S::load(AppLocale{"en", {}, std::nullopt});
  page->onNavBarTap(kDev);
  page->toggleGrouping();
  EXPECT_EQ(page->tab(kDev)->grid()->messageText(), "No dev.");
  page->onNavBarTap(kFavoritos);
  EXPECT_EQ(page->tab(kFavoritos)->grid()->messageText(), "No favoritos.");
  EXPECT_EQ(page->groupButton()->toolTip(), "View by categories");
}

TEST_F(HomeTest, WhileTheStoresLoadNoTabSaysItIsEmpty) {
  // An empty vault and one with a favourite: neither says anything about
  // its entries before the load has landed, then each says what it holds.
  struct Case {
    bool withEntry;
    QString favourites, header;
  };
  // With no entry the favourites end on their empty text and a count of 0; with one favourite
  // there is no text and the header reads "Favoritos (1)".
  for (const Case &c : {Case{false, "No hay Favoritos.", "Favoritos (0)"}, Case{true, "", "Favoritos (1)"}}) {
    SCOPED_TRACE(c.withEntry);
    if (c.withEntry)
      add(credential("GitHub", true));
    HomeViewPage *page = start();
    // The first page has finished loading, so what follows only concerns the fresh page given a
    // preload.
    ASSERT_FALSE(page->isLoading());
    // As the sign-in does: the entries read on a worker, the page first.
    auto *fresh = new HomeViewPage(VaultPreload::start());
    Navigator::of(page)->replaceAll(fresh);
    // Every turn of the stores' notifications during the load sees the
    // loading state, never an empty text or a count.
    QStringList seenWhileLoading;
    // Records the index of any tab not showing its loading state or already showing a centred
    // text, and any header other than the bare section title, such as one with a count.
    auto watch = [&] {
      if (!fresh->isLoading())
        return;
      for (int i = 0; i < static_cast<int>(homeTabs().size()); ++i)
        if (!fresh->tab(i)->showsLoading() || !fresh->tab(i)->centredText().isEmpty())
          seenWhileLoading << QString::number(i);
      // A header with a count, e.g. "Favoritos (0)", differs from the bare title, so any count
      // shown during the load is caught.
      if (fresh->headerText() != HomeViewPage::sectionTitle(fresh->currentIndex()))
        seenWhileLoading << fresh->headerText();
    };
    watch();
    fresh->onNavBarTap(kTodos);
    watch();
    fresh->onNavBarTap(kFavoritos);
    // The connection uses fresh as its context, and watch() runs on each change of the credential
    // store while the load lands.
    const QMetaObject::Connection during =
        QObject::connect(&stores().of<Credential>(), &NotifyingStore::changed, fresh, [&] { watch(); });
    // The worker's load ends on its own thread, then lands through the event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fresh->isLoading(); }, 10000)) << "the load never landed";
    settle();
    QObject::disconnect(during);
    EXPECT_TRUE(seenWhileLoading.isEmpty()) << seenWhileLoading.join(", ").toStdString();
    EXPECT_FALSE(fresh->tab(kFavoritos)->showsLoading());
    EXPECT_EQ(fresh->tab(kFavoritos)->centredText(), c.favourites);
    EXPECT_EQ(fresh->headerText(), c.header);
    EXPECT_EQ(fresh->tab(kFavoritos)->model()->cardCount(), c.withEntry ? 1 : 0);
  }
}

TEST_F(HomeTest, SearchFiltersTheShownTabAndEndsWithATabChange) {
  add(credential("GitHub", false, "only.here@mail.com"));
  add(credential("Gmail"));
  add(note("Wifi", "the key is ONLY.HERE too"));
  add(server("prod.example.com"));
  add(token("OnlyToken"));
  HomeViewPage *page = start();
  page->onNavBarTap(kTodos);
  page->onSearchIconPressed();
  EXPECT_TRUE(page->isSearching());
  // The query matches case-insensitively: GitHub by its email and Wifi by its content; Gmail, the
  // server and the token do not match.
  QTest::keyClicks(page->searchField(), "Only.Here");
  EXPECT_EQ(page->searchQuery(), "Only.Here");
  EXPECT_EQ(rows(page->tab(kTodos)), QStringList({"[Sesiones]", "GitHub", "[Notas]", "Wifi"}));

  // Tapping the tab already shown keeps the search; another tab ends it.
  page->onNavBarTap(kTodos);
  EXPECT_EQ(page->searchQuery(), "Only.Here");
  page->onNavBarTap(kDev);
  EXPECT_FALSE(page->isSearching());
  EXPECT_EQ(page->searchField()->text(), "");
  // With the search ended, Dev counts its server and token again: 2.
  EXPECT_EQ(page->headerText(), "Dev (2)");

  // On the Dev tab a token-only match keeps the other two headings.
  page->onSearchIconPressed();
  QTest::keyClicks(page->searchField(), "onlytoken");
  // Only the token matches, but the Dev tab still lists the server and database headings, each
  // with its empty text.
  EXPECT_EQ(rows(page->tab(kDev)), QStringList({"[Servidor]", "[No hay Servidor.]", "[Base de Datos]",
                                                "[No hay Base de Datos.]", "[Token/API Key]", "OnlyToken"}));
  // A page change (as a swipe makes) closes it as well.
  page->pageView()->jumpToPage(kNotas);
  EXPECT_EQ(page->currentIndex(), kNotas);
  EXPECT_EQ(page->navBar()->currentIndex(), kNotas);
  EXPECT_FALSE(page->isSearching());
  EXPECT_EQ(page->searchQuery(), "");
}

TEST_F(HomeTest, SortMenuOrdersEveryTabAndTheGridInterleavesKinds) {
  add(credential("beta"));
  add(credential("Alpha"));
  add(credential("Zulu"));
  add(note("mango", "x"));
  add(server("apple.host"));
  HomeViewPage *page = start();
  page->onNavBarTap(kCredenciales);
  QMenu *menu = page->openSortMenu();
  // The menu's keys differ from the stored options: data_up ("Más Reciente") selects "Date Desc"
  // and data_down selects "Date Asc".
  EXPECT_EQ(menuRows(menu), QStringList({"alfa_up=Título (A-Z)", "alfa_down=Título (Z-A)",
                                         "data_up=Fecha (Más Reciente)", "data_down=Fecha (Más Antiguo)"}));
  choose(menu, "alfa_up");
  EXPECT_EQ(page->sortOption(), "Alfa Asc");
  // Upper case sorts before lower case here, so "beta" comes after "Zulu".
  EXPECT_EQ(rows(page->tab(kCredenciales)), QStringList({"Alpha", "Zulu", "beta"}));
  choose(page->openSortMenu(), "alfa_down");
  EXPECT_EQ(rows(page->tab(kCredenciales)), QStringList({"beta", "Zulu", "Alpha"}));
  choose(page->openSortMenu(), "data_up");
  EXPECT_EQ(page->sortOption(), "Date Desc");
  choose(page->openSortMenu(), "data_down");
  EXPECT_EQ(page->sortOption(), "Date Asc");

  // Sorted together on the all-entries tab: sections each in order, the grid's
  // items in one alphabetical order across kinds.
  page->sortItems("Alfa", true);
  page->onNavBarTap(kTodos);
  EXPECT_EQ(page->sortOption(), "Alfa Asc"); // stays across tabs
  EXPECT_EQ(rows(page->tab(kTodos)), QStringList({"[Sesiones]", "Alpha", "Zulu", "beta", "[Notas]", "mango",
                                                  "[Servidor]", "apple.host"}));
  // The grid's entries come from tabEntries with the same option, one list across kinds:
  // apple.host falls between Zulu and beta, mango last.
  const auto entries = tabEntries(homeTabs()[kTodos], stores(), "", "Alfa Asc");
  QStringList grid;
  for (const EntryRef &e : entries)
    grid << e.view->title(*e.entry);
  EXPECT_EQ(grid, QStringList({"Alpha", "Zulu", "apple.host", "beta", "mango"}));

  // A new page starts over: unsorted, ungrouped, unfiltered.
  auto *fresh = new HomeViewPage;
  Navigator::of(page)->replaceAll(fresh);
  settle();
  EXPECT_EQ(fresh->sortOption(), "None");
  EXPECT_FALSE(fresh->groupByTags());
  EXPECT_EQ(fresh->headerText(), "Favoritos (0)");
}

TEST_F(HomeTest, GroupingByTagsAndTheSheetFollowingTheStores) {
  // The first record added is an untagged note, yet the groups start from the credentials, which
  // come first in the mixed list.
  add(note("untagged first", "x"));
  const std::string both = add(credential("Both"), {"work", "home"});
  add(credential("WorkOnly"), {"work"});
  // A tag named like the untagged group joins it: "Sin Etiquetas" holds SharesUntagged and the
  // untagged note, 2 in all.
  add(credential("SharesUntagged"), {"Sin Etiquetas"});
  const std::string token = add(Token(std::nullopt, "Tok", "API key", "v", std::nullopt, std::nullopt,
                                      std::nullopt, false, "2024-01-01", "2024-01-01", 0),
                                {"work"});
  HomeViewPage *page = start();
  page->onNavBarTap(kTodos);
  page->toggleGrouping();
  EXPECT_TRUE(page->groupByTags());
  EXPECT_EQ(page->groupButton()->toolTip(), "Ver por categorías");
  TagGroupGrid *grid = page->tab(kTodos)->grid();
  ASSERT_TRUE(page->tab(kTodos)->showsGrid());
  std::vector<std::pair<QString, size_t>> groups;
  for (const auto &[name, entries] : grid->groups())
    groups.emplace_back(name, entries.size());
  // Credentials come first in the mixed list, notes after them.
  EXPECT_EQ(groups,
            (std::vector<std::pair<QString, size_t>>{{"work", 3}, {"home", 1}, {"Sin Etiquetas", 2}}));
  EXPECT_EQ(grid->tiles().size(), 3);

  // The sheet of "work": its cards, a deletion and a star from elsewhere show.
  GroupSheet *sheet = grid->openGroup(0);
  ASSERT_TRUE(sheet);
  // The sheet opens at 0.70 of the height and keeps its extent between 0.30 and 0.95: 0.1 becomes
  // 0.30, 1.0 becomes 0.95.
  EXPECT_DOUBLE_EQ(sheet->extent(), 0.70);
  sheet->setExtent(0.1);
  EXPECT_DOUBLE_EQ(sheet->extent(), 0.30);
  sheet->setExtent(1.0);
  EXPECT_DOUBLE_EQ(sheet->extent(), 0.95);
  auto sheetRows = [&] {
    QStringList out;
    for (const EntryRow &r : sheet->list()->entryModel()->rows())
      out << r.title + (r.isFavorite ? "*" : "");
    return out;
  };
  EXPECT_EQ(sheetRows(), QStringList({"Both", "WorkOnly", "Tok"}));
  // Changes made through the stores, not the sheet: Both leaves the list and Tok gains its star.
  stores().of<Token>().toggleFavorite(token);
  stores().of<Credential>().remove(both);
  settle();
  EXPECT_EQ(sheetRows(), QStringList({"WorkOnly", "Tok*"}));
  // The sheet's cards act like the tab's: the star goes to the store.
  click(sheet->list(), 0, Part::Star);
  settle();
  EXPECT_TRUE(stores().of<Credential>().entries()[0].isFavorite);

  // The untagged group comes first when the first entry has no tags.
  page->onNavBarTap(kNotas);
  // The notes tab holds only the untagged note, so its first group is the untagged one.
  EXPECT_EQ(page->tab(kNotas)->grid()->groups().front().first, "Sin Etiquetas");
}

TEST_F(HomeTest, GroupingReadsLinksMadeInAnyOrder) {
  // The entries first, their links later and out of the entries' order (as
  // edits make them), kinds interleaved, one to an entry that is not there.
  const std::string a = add(credential("A"));
  add(credential("B"));
  const std::string c = add(credential("C"));
  const std::string n = add(note("N", "x"));
  VaultDatabase &db = VaultDatabase::instance();
  db.tags().addTagToEntity(c, tagId("red"), "credential");
  db.tags().addTagToEntity(n, tagId("blue"), "note");
  db.tags().addTagToEntity(a, tagId("blue"), "credential");
  // A link to an id no entry has; the expected groups show it adds no member.
  db.tags().addTagToEntity("gone", tagId("blue"), "credential");
  db.tags().addTagToEntity(c, tagId("blue"), "credential");
  db.tags().addTagToEntity(a, tagId("red"), "credential");
  HomeViewPage *page = start();
  page->onNavBarTap(kTodos);
  page->toggleGrouping();
  TagGroupGrid *grid = page->tab(kTodos)->grid();
  const auto members = [&] {
    std::vector<std::pair<QString, QStringList>> out;
    for (int i = 0; i < static_cast<int>(grid->groups().size()); ++i) {
      QStringList titles;
      for (const EntryRow &r : grid->openGroup(i)->list()->entryModel()->rows())
        titles << r.title;
      // Each sheet is dismissed before the next group is opened.
      grid->sheet()->dismiss();
      out.emplace_back(grid->groups()[size_t(i)].first, titles);
    }
    return out;
  };
  // Each entry's tags in the order they were linked.
  using Groups = std::vector<std::pair<QString, QStringList>>;
  // Group order follows the first entry's tags in link order: A was linked to blue before red, and
  // B, with no tags, comes after.
  EXPECT_EQ(members(), (Groups{{"blue", {"A", "C", "N"}}, {"red", {"A", "C"}}, {"Sin Etiquetas", {"B"}}}));

  // A store change reads the links again, over the lists as they are now.
  stores().of<Credential>().remove(a);
  settle();
  // With A gone, B leads, so the untagged group is first, then C's tags in the order they were
  // linked: red, then blue.
  EXPECT_EQ(members(), (Groups{{"Sin Etiquetas", {"B"}}, {"red", {"C"}}, {"blue", {"C", "N"}}}));
}

TEST_F(HomeTest, CopiesPutTheRightFieldOnTheClipboardAndSecretsClearThemselves) {
  add(credential("GitHub"));
  add(note("Wifi", "first line that is long enough\nsecond"));
  add(server("prod"));
  add(database("orders"));
  add(token("OpenAI"));
  HomeViewPage *page = start();
  page->onNavBarTap(kTodos);
  HomeTabView *tab = page->tab(kTodos);
  EntityCardList *list = tab->list();
  QClipboard *clipboard = QGuiApplication::clipboard();
  // The subtitle keeps the first 17 characters of the content, "first line that i", then adds
  // "...".
  EXPECT_EQ(tab->model()->rows()[size_t(rowOf(tab, "Wifi"))].subtitle, "first line that i...");

  // Quick copies: the password and a note's content (recovery codes, keys)
  // both through the auto-clear, marked for clipboard managers.
  click(list, rowOf(tab, "GitHub"), Part::Copy);
  EXPECT_EQ(clipboard->text(), "GitHub-pw");
  EXPECT_EQ(message(), "Contraseña copiada al portapapeles");
  EXPECT_EQ(SnackBar::instance()->durationMs(), 2000);
  EXPECT_TRUE(ClipboardService::instance().isClearPending());
  click(list, rowOf(tab, "Wifi"), Part::Copy);
  EXPECT_EQ(clipboard->text(), "first line that is long enough\nsecond");
  EXPECT_EQ(message(), "Contenido copiado al portapapeles");
  // The note's content carries the password-hint MIME format, the same marking as a password.
  EXPECT_TRUE(clipboard->mimeData()->hasFormat(ClipboardService::kPasswordHintMime));
  // Thirty seconds on the manual clock empties the clipboard.
  clipTime.advance(30'000);
  EXPECT_EQ(clipboard->text(), "") << "a note's content is cleared like a password";

  struct Case {
    const char *title, *value;
    QStringList menu;
    // An empty menu list skips the menu check; ms is the snack bar's duration, and secret means
    // the copy is cleared after thirty seconds.
    const char *clip, *confirmation;
    int ms;
    bool secret;
  };
  const Case cases[] = {
      {"GitHub",
       "copy_email",
       {"copy_pass=Copiar Contraseña", "copy_user=Copiar Usuario", "copy_email=Copiar Email", "|",
        "delete=Eliminar"},
       "e@x",
       "Email copiado al portapapeles",
       2000,
       false},
      {"GitHub", "copy_pass", {}, "GitHub-pw", "Contraseña copiada al portapapeles", 2000, true},
      {"Wifi",
       "copy_title",
       {"copy_title=Copiar Título", "copy_content=Copiar Contenido", "|", "delete=Eliminar"},
       "Wifi",
       "Título copiado al portapapeles",
       2000,
       false},
      {"Wifi",
       "copy_content",
       {},
       "first line that is long enough\nsecond",
       "Contenido copiado al portapapeles",
       2000,
       true},
      {"prod",
       "copy_pass",
       {"copy_host=Copiar Host", "copy_user=Copiar Usuario", "copy_pass=Copiar Contraseña/Llave",
        "copy_port=Copiar Puerto", "|", "delete=Eliminar"},
       "ssh-key-prod",
       "Contraseña/llave copiada",
       4000,
       true},
      {"prod", "copy_port", {}, "2222", "Puerto copiado", 4000, false},
      {"orders",
       "copy_name",
       {"copy_name=Copiar Nombre", "copy_host=Copiar Host", "copy_user=Copiar Usuario",
        "copy_pass=Copiar Contraseña", "copy_port=Copiar Puerto", "|", "delete=Eliminar"},
       "orders",
       "Nombre copiado",
       4000,
       false},
      {"orders", "copy_pass", {}, "pg-pw", "Contraseña copiada", 4000, true},
      {"OpenAI",
       "copy_token",
       {"copy_service=Copiar Servicio", "copy_token=Copiar Valor del Token", "|", "delete=Eliminar"},
       "sk-OpenAI",
       "Token copiado",
       4000,
       true},
  };
  for (const Case &c : cases) {
    // The clipboard is set to other text first, so a copy that wrote nothing would show as a wrong
    // value.
    clipboard->setText("other");
    QMenu *menu = openCardMenu(list, rowOf(tab, c.title));
    ASSERT_TRUE(menu) << c.title;
    if (!c.menu.isEmpty()) {
      EXPECT_EQ(menuRows(menu), c.menu) << c.title;
    }
    choose(menu, c.value);
    EXPECT_EQ(clipboard->text(), c.clip) << c.value;
    EXPECT_EQ(message(), c.confirmation) << c.value;
    EXPECT_EQ(SnackBar::instance()->durationMs(), c.ms) << c.value;
    clipTime.advance(30'000);
    // Plain fields such as the email, title, port and name stay on the clipboard after thirty
    // seconds.
    EXPECT_EQ(clipboard->text(), c.secret ? "" : c.clip) << c.value;
  }
  // Server, database and token cards have no quick copy.
  for (const char *title : {"prod", "orders", "OpenAI"})
    EXPECT_TRUE(list->partRect(rowOf(tab, title), Part::Copy).isEmpty()) << title;

  // The rows' own labels follow the language, and so do the confirmations.
  S::load(AppLocale{"en", {}, std::nullopt});
  QMenu *menu = openCardMenu(list, rowOf(tab, "GitHub"));
  ASSERT_TRUE(menu);
  // The third row is the email row, now labelled in English.
  EXPECT_EQ(menu->actions()[2]->text(), "Copy Email");
  choose(menu, "copy_email");
  EXPECT_EQ(message(), "Email copied to the clipboard");
}

TEST_F(HomeTest, AFailingDeleteOrStarSaysSo) {
  add(credential("GitHub"));
  HomeViewPage *page = start();
  page->onNavBarTap(kCredenciales);
  // Dropping the table makes every later write to credentials fail.
  VaultDatabase::instance().database().exec("DROP TABLE credentials");
  EntityCardList *list = page->tab(kCredenciales)->list();
  click(list, 0, Part::Star);
  // The star's failure shows a message whose wording is not checked here.
  EXPECT_NE(message(), "");
  SnackBar::instance()->dismiss();
  choose(openCardMenu(list, 0), "delete");
  auto *dialog = qobject_cast<ConfirmDialog *>(AppDialog::openDialogs(window.get()).value(0));
  ASSERT_TRUE(dialog);
  dialog->confirmButton()->click();
  settle();
  // The failed delete shows the vault-not-written text.
  EXPECT_EQ(message(), OwnTexts::of().bovedaNoEscrita());
  EXPECT_EQ(rows(page->tab(kCredenciales)), QStringList({"GitHub"})); // nothing lost from the list
}

TEST_F(HomeTest, DrawerRowsRunTheirActionsAndThoseOpeningAPageCloseIt) {
  HomeViewPage *page = start();
  page->openDrawer();
  EXPECT_TRUE(page->drawerHost()->isOpen());
  AppDrawer *drawer = page->drawer();
  QStringList labels;
  for (QAbstractButton *row : drawer->rows())
    labels << row->text();
  EXPECT_EQ(labels, QStringList({"Importar Base de Datos", "Exportar Base de Datos", "Sincronizar", "Ajustes",
                                 "Gestionar Etiquetas", "Acerca de", "Cerrar Sesión"}));
  // Logout has its own confirmation.
  QList<QAbstractButton *> waiting = drawer->rows();
  QAbstractButton *logout = waiting.takeLast();
  // Import and export close the drawer and ask for the master password.
  for (int i = 0; i < 2; ++i) {
    // The first two rows are import and export; each must close the drawer before its password
    // prompt appears.
    QTest::mouseClick(waiting.takeFirst(), Qt::LeftButton);
    auto open = AppDialog::openDialogs(page->window());
    ASSERT_EQ(open.size(), 1);
    auto *prompt = qobject_cast<PasswordBiometricDialog *>(open.first());
    ASSERT_TRUE(prompt);
    EXPECT_FALSE(page->drawerHost()->isOpen()) << "closed before the prompt";
    prompt->cancelButton()->click();
    EXPECT_TRUE(AppDialog::openDialogs(page->window()).isEmpty());
    page->openDrawer();
  }
  // Sync, settings, tags and about open their pages over the home screen and
  // close the drawer; back from one, the home screen shows without it.
  const QStringList pageNames = {"syncOptionsPage", "settingsPage", "tagManagementPage", "aboutPage"};
  for (const QString &name : pageNames) {
    QAbstractButton *row = waiting.takeFirst();
    QTest::mouseClick(row, Qt::LeftButton);
    Navigator *nav = Navigator::of(page);
    // Depth 2 means the page was pushed over the home screen, and its object name tells which page
    // opened.
    ASSERT_EQ(nav->depth(), 2) << name.toStdString();
    EXPECT_EQ(nav->top()->objectName(), name);
    EXPECT_FALSE(page->drawerHost()->isOpen()) << name.toStdString();
    nav->pop();
    EXPECT_FALSE(page->drawerHost()->isOpen()) << name.toStdString();
    page->openDrawer();
  }
  // The four page rows use up the list, leaving only logout.
  EXPECT_TRUE(waiting.isEmpty()) << "every row opens a page of its own";
  EXPECT_EQ(Navigator::of(page)->depth(), 1);
  QTest::mouseClick(logout, Qt::LeftButton);
  EXPECT_EQ(AppDialog::openDialogs(page->window()).size(), 1);
  // The logout dialog's checkbox writes remember_password to the preferences and updates the
  // drawer.
  page->toggleCheckbox(true);
  EXPECT_TRUE(drawer->rememberPassword());
  EXPECT_EQ(Preferences::getBool("remember_password"), true);
  QTest::mouseClick(drawer->closeButton(), Qt::LeftButton);
  EXPECT_FALSE(page->drawerHost()->isOpen());
}

TEST(AppDrawerTest, EachRowRunsItsActionOncePerTap) {
  std::map<std::string, int> calls;
  AppDrawer drawer({.onImport = [&] { ++calls["import"]; },
                    .onExport = [&] { ++calls["export"]; },
                    .onLogout = [&] { ++calls["logout"]; },
                    .onSync = [&] { ++calls["sync"]; },
                    .onSettings = [&] { ++calls["settings"]; },
                    .onTagManagement = [&] { ++calls["tags"]; },
                    .onAbout = [&] { ++calls["about"]; },
                    .rememberPassword = false});
  // Rows are looked up by their text keys, one tap each, in the drawer's order.
  for (const char *key : {"importarBD", "exportarBD", "syncTitle", "ajustes", "gestionarEtiquetas",
                          "aboutTitle", "cerrarSesion"})
    drawer.row(key)->click();
  // The std::map compares in key order, so each of the seven actions has to have run exactly once,
  // whatever the tap order.
  EXPECT_EQ(calls, (std::map<std::string, int>{{"about", 1},
                                               {"export", 1},
                                               {"import", 1},
                                               {"logout", 1},
                                               {"settings", 1},
                                               {"sync", 1},
                                               {"tags", 1}}));
  EXPECT_EQ(drawer.closeButton()->toolTip(), "Cerrar menú");
}
