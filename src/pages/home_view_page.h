#pragma once

#include "core/session/auth_service.h"
#include "pages/entry_sort_order.h"
#include "pages/home_tabs.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

class AppDrawer;
class BottomNavBar;
class CustomAppBar;
class DrawerHost;
class HomeTabView;
class IconButton;
class PageView;
class QLabel;
class QLineEdit;
class QMenu;
class QStackedWidget;
class VaultImport;
class VaultPreload;
struct VaultLoad;

// The home screen: the vault's entries in five tabs, with search, sort,
// grouping by tags, the add menu and the drawer. Sort, grouping and search
// live only here: each new page starts unsorted, ungrouped and unfiltered.
class HomeViewPage : public QWidget {
  Q_OBJECT
public:
  // The export's and the import's fixed texts.
  static QString exportTitle();
  static QString exportMessage();
  static QString exportDone();
  static QString exportFailed();
  static QString exportDialogTitle(); // the save dialog's
  static QString importTitle();
  static QString importMessage();
  static QString importFileMessage(); // the second prompt, for the file's password
  static QString importFailed();
  static QString importDone();

  explicit HomeViewPage(QWidget *parent = nullptr);
  // With the entries already being read (the sign-in's worker): the stores
  // take them once they are in instead of loading themselves. The page owns
  // `preload`.
  explicit HomeViewPage(VaultPreload *preload, QWidget *parent = nullptr);
  ~HomeViewPage() override;

  int currentIndex() const { return currentIndex_; }
  const QString &sortOption() const { return sortOption_; }
  const QString &searchQuery() const { return searchQuery_; }
  bool isSearching() const { return isSearching_; }
  bool groupByTags() const { return groupByTags_; }
  bool rememberPassword() const { return rememberPassword_; }
  // The sign-in's load while it has not been handed to the stores.
  VaultPreload *preload() const { return preload_; }
  // Until the stores hold the vault's entries: every tab shows the loading
  // state, never its empty text, and the header no count.
  bool isLoading() const { return loading_; }

  // The tab's label key's text; the empty text for any other index.
  static QString sectionTitle(int index);
  // "Favoritos (3)": what the header shows while not searching; the label
  // alone while the stores load.
  QString headerText() const;

  void onNavBarTap(int index);
  void onPageChanged(int index);
  void onSearchIconPressed();
  void onCloseSearch();
  // "Alfa" or "Date", ascending or not: "Alfa Asc", "Date Desc", ...
  void sortItems(const QString &kind, bool ascending);
  void toggleGrouping();
  // The drawer's remember-password change, handed on to the settings page.
  void toggleCheckbox(bool value);
  // The drawer's actions. Export and import ask for the master password;
  // an import of a file made under another password asks for that one next.
  // Their long work runs off the UI thread (VaultWork); cancelling the save
  // or open dialog ends them quietly.
  void exportDatabase();
  void importDatabase();
  // The export and the import once the prompt has handed over the password.
  void exportWithPassword(const std::string &password);
  void importWithPassword(const std::string &password);
  void handleLogout();
  void openSync();

  // The menus, open at their buttons; each deletes itself when closed.
  QMenu *openSortMenu();
  QMenu *openAddMenu();
  void openDrawer();

  HomeTabView *tab(int index) const { return tabs_.value(index); }
  PageView *pageView() const { return pageController_; }
  BottomNavBar *navBar() const { return navBar_; }
  QLineEdit *searchField() const { return searchController_; }
  CustomAppBar *appBar() const { return appBar_; }
  DrawerHost *drawerHost() const { return drawerHost_; }
  AppDrawer *drawer() const;
  IconButton *groupButton() const { return groupButton_; }
  // Puts the focus on the current tab's list (or its tag grid).
  void focusList();

protected:
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void openImportFile(std::shared_ptr<VaultImport> import, const std::string &password);
  void askFilePassword(std::shared_ptr<VaultImport> import);
  void runImport(std::shared_ptr<VaultImport> import);
  void initializeRememberPassword();
  void loadStores();
  void takePreload();
  // The stores take their parts in the order they load in.
  void applyLoad(VaultLoad &load);
  void scheduleRebuild();
  void rebuild();
  void refreshTab(int index);
  void showHeader(bool animate);
  void retranslate();
  void installKeys();
  void setTabOrder();

  int currentIndex_ = 0;
  PageView *pageController_ = nullptr;
  AuthService authService_;
  bool rememberPassword_ = false;
  QLineEdit *searchController_ = nullptr;
  QString sortOption_ = QStringLiteral("None");
  QString searchQuery_;
  bool isSearching_ = false;
  DrawerHost *drawerHost_ = nullptr; // the page frame's drawer
  bool groupByTags_ = false;

  CustomAppBar *appBar_ = nullptr;
  IconButton *menuButton_ = nullptr;
  IconButton *groupButton_ = nullptr;
  IconButton *sortButton_ = nullptr;
  IconButton *addButton_ = nullptr;
  IconButton *searchButton_ = nullptr;
  IconButton *closeSearchButton_ = nullptr;
  QStackedWidget *header_ = nullptr;
  QWidget *sectionTitleRow_ = nullptr;
  QLabel *sectionTitle_ = nullptr;
  QWidget *searchBar_ = nullptr;
  BottomNavBar *navBar_ = nullptr;
  QList<HomeTabView *> tabs_;
  QList<bool> dirty_;
  bool rebuildPending_ = false;
  bool storesFollowed_ = false;
  bool loading_ = true;
  VaultPreload *preload_ = nullptr;
  std::optional<EntryTagIndex> tagIndex_; // made again when the links or the lists' positions change
  EntrySortOrder sortOrder_;              // forgotten after any store change
};
