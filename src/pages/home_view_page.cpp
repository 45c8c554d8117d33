/*
 * Runs the home screen: an app bar, a header that swaps the current tab's title and count for a
 * search field, a paged set of one HomeTabView per home tab with a bottom bar, and a side drawer
 * for import, export, sync, settings and logout. The page holds the search text, sort option,
 * grouping flag and current tab, plus a tag index and sort order that each tab's rebuild reuses.
 * Stores load after the first frame, from a preload when one was given. Store changes fold into
 * one rebuild, which refreshes only the shown tab and marks the rest to refresh when revealed.
 * Export and import chain a password prompt, background work through VaultWork, file dialogs and
 * snack bar messages.
 */
#include "pages/home_view_page.h"

#include "core/i18n/l10n.h"
#include "core/i18n/own_texts.h"
#include "core/platform/heap_pages.h"
#include "core/providers/vault_service.h"
#include "core/session/app_lock_service.h"
#include "core/session/auth_service.h"
#include "core/session/preferences.h"
#include "core/util/background_task.h"
#include "core/util/file_dialogs.h"
#include "entry_views/entity_card.h"
#include "entry_views/entry_kind_view.h"
#include "entry_views/tag_group_grid.h"
#include "pages/app_drawer.h"
#include "pages/export_unreadable_prompt.h"
#include "pages/home_tabs.h"
#include "pages/import_flow.h"
#include "pages/page_routes.h"
#include "pages/password_biometric_dialog.h"
#include "pages/vault_work.h"
#include "ui/app_shell.h"
#include "ui/app_style.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"
#include "ui/user_error.h"
#include "widgets/app_dialog.h"
#include "widgets/bottom_nav_bar.h"
#include "widgets/custom_app_bar.h"
#include "widgets/icon_button.h"
#include "widgets/logout_dialog.h"
#include "widgets/page_view.h"
#include "widgets/popup_menu.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPropertyAnimation>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using Icon = AppIcons::Icon;

// The old header fading out over the new one.
void crossFade(QWidget *area, QWidget *incoming) {
  // With animations off or the header not on screen there is no fade, and the switch happens at
  // once.
  if (!Navigator::animationsEnabled() || !area->isVisible())
    return;
  auto *old = new QLabel(area);
  // A snapshot of the old header is laid over it, so the real widget can switch straight away
  // underneath.
  old->setPixmap(area->grab());
  old->setGeometry(area->rect());
  // The snapshot lets clicks through to the new header while it fades.
  old->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto *fadeOut = new QGraphicsOpacityEffect(old);
  old->setGraphicsEffect(fadeOut);
  old->show();
  old->raise();
  // The animation is owned by the snapshot label, which is deleted when the fade finishes.
  auto *out = new QPropertyAnimation(fadeOut, "opacity", old);
  out->setDuration(300);
  out->setStartValue(1.0);
  out->setEndValue(0.0);
  QObject::connect(out, &QPropertyAnimation::finished, old, &QObject::deleteLater);
  out->start();
  auto *fadeIn = new QGraphicsOpacityEffect(incoming);
  incoming->setGraphicsEffect(fadeIn);
  // The new header fades in over the same 300 ms; its effect is removed at the end so it paints
  // normally afterwards.
  auto *in = new QPropertyAnimation(fadeIn, "opacity", incoming);
  in->setDuration(300);
  in->setStartValue(0.0);
  in->setEndValue(1.0);
  QObject::connect(in, &QPropertyAnimation::finished, incoming,
                   [incoming] { incoming->setGraphicsEffect(nullptr); });
  in->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

HomeViewPage::HomeViewPage(QWidget *parent) : HomeViewPage(nullptr, parent) {}

HomeViewPage::HomeViewPage(VaultPreload *preload, QWidget *parent) : QWidget(parent), preload_(preload) {
  // The preload is reparented so it is deleted with the page if it is never taken.
  if (preload_)
    preload_->setParent(this);
  setObjectName("homeViewPage");
  AppTheme::setSurface(this, "surface");
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // Title bar: the menu button, the title, grouping, sort and add.
  menuButton_ = new IconButton(Icon::Menu, QString(), this);
  menuButton_->setObjectName("homeMenuButton");
  connect(menuButton_, &QAbstractButton::clicked, this, &HomeViewPage::openDrawer);
  groupButton_ = new IconButton(Icon::Label, QString(), this);
  groupButton_->setObjectName("homeGroupButton");
  connect(groupButton_, &QAbstractButton::clicked, this, &HomeViewPage::toggleGrouping);
  sortButton_ = new IconButton(Icon::Sort, QString(), this);
  sortButton_->setObjectName("homeSortButton");
  connect(sortButton_, &QAbstractButton::clicked, this, &HomeViewPage::openSortMenu);
  addButton_ = new IconButton(Icon::Add, QString(), this);
  addButton_->setObjectName("homeAddButton");
  connect(addButton_, &QAbstractButton::clicked, this, &HomeViewPage::openAddMenu);
  appBar_ = new CustomAppBar(S::of().appTitle(), {groupButton_, sortButton_, addButton_}, menuButton_,
                             /*impliesBackControl=*/false, /*titleCentered=*/true, this);
  column->addWidget(appBar_);

  // Header: the tab's title and count, or the search field.
  header_ = new QStackedWidget(this);
  header_->setFixedHeight(64);
  sectionTitleRow_ = new QWidget(header_);
  sectionTitleRow_->setObjectName("sectionTitle");
  auto *titleRow = new QHBoxLayout(sectionTitleRow_);
  titleRow->setContentsMargins(20, 4, 10, 4);
  sectionTitle_ = new QLabel(sectionTitleRow_);
  sectionTitle_->setObjectName("sectionTitleText");
  sectionTitle_->setTextFormat(Qt::PlainText);
  titleRow->addWidget(sectionTitle_, 1);
  searchButton_ = new IconButton(Icon::Search, QString(), sectionTitleRow_);
  searchButton_->setObjectName("homeSearchButton");
  connect(searchButton_, &QAbstractButton::clicked, this, &HomeViewPage::onSearchIconPressed);
  titleRow->addWidget(searchButton_);
  header_->addWidget(sectionTitleRow_);

  searchBar_ = new QWidget(header_);
  searchBar_->setObjectName("searchBar");
  auto *barRow = new QHBoxLayout(searchBar_);
  barRow->setContentsMargins(14, 8, 14, 8);
  auto *pill = new QWidget(searchBar_);
  pill->setObjectName("searchPill");
  pill->setAttribute(Qt::WA_StyledBackground);
  auto *pillRow = new QHBoxLayout(pill);
  pillRow->setContentsMargins(8, 0, 4, 0);
  pillRow->setSpacing(2);
  auto *lens = new IconButton(Icon::Search, QString(), pill);
  lens->setAttribute(Qt::WA_TransparentForMouseEvents);
  lens->setFocusPolicy(Qt::NoFocus);
  lens->setAccessibleName(QStringLiteral(" ")); // a decoration, not a control
  lens->setColorFn([] {
    QColor c = AppTheme::current().onSurface;
    c.setAlphaF(0.7f);
    return c;
  });
  pillRow->addWidget(lens);
  searchController_ = new QLineEdit(pill);
  searchController_->setObjectName("homeSearchField");
  searchController_->setProperty("bare", true);
  pillRow->addWidget(searchController_, 1);
  closeSearchButton_ = new IconButton(Icon::Close, QString(), pill);
  closeSearchButton_->setObjectName("homeCloseSearch");
  connect(closeSearchButton_, &QAbstractButton::clicked, this, &HomeViewPage::onCloseSearch);
  pillRow->addWidget(closeSearchButton_);
  barRow->addWidget(pill);
  header_->addWidget(searchBar_);
  column->addWidget(header_);
  // Every keystroke stores the new text and rebuilds the current tab.
  connect(searchController_, &QLineEdit::textChanged, this, [this](const QString &text) {
    searchQuery_ = text;
    rebuild();
  });

  // The paged tabs and the bottom navigation bar.
  pageController_ = new PageView(this);
  for (const HomeTab &tab : homeTabs()) {
    auto *view = new HomeTabView(tab, pageController_);
    pageController_->addPage(view);
    tabs_.append(view);
    // Every tab starts dirty, so it is built when first shown.
    dirty_.append(true);
  }
  column->addWidget(pageController_, 1);
  connect(pageController_, &PageView::pageChanged, this, &HomeViewPage::onPageChanged);
  // A revealed tab that missed rebuilds while it was hidden is rebuilt now.
  connect(pageController_, &PageView::pageRevealed, this, [this](int index) {
    if (dirty_.value(index))
      refreshTab(index);
  });
  navBar_ = new BottomNavBar(this);
  connect(navBar_, &BottomNavBar::tapped, this, &HomeViewPage::onNavBarTap);
  column->addWidget(navBar_);

  // The drawer of the page frame.
  auto *drawer = new AppDrawer(
      {.onImport = [this] { importDatabase(); },
       .onExport = [this] { exportDatabase(); },
       .onLogout = [this] { handleLogout(); },
       .onSync = [this] { openSync(); },
       .onSettings =
           [this] {
             // The settings page gets the drawer's current remember-password state and reports
             // changes back through toggleCheckbox.
             PageRoutes::open(this, PageRoutes::settingsPage(this->drawer()->rememberPassword(),
                                                             [this](bool v) { toggleCheckbox(v); }));
           },
       .onTagManagement = [this] { PageRoutes::open(this, PageRoutes::tagManagementPage()); },
       .onAbout = [this] { PageRoutes::open(this, PageRoutes::aboutPage()); },
       .rememberPassword = rememberPassword_});
  drawerHost_ = new DrawerHost(drawer, this);

  // Set-up: load the entry stores after the first frame, read the
  // remember-password preference, re-arm the lock.
  QTimer::singleShot(0, this, [this] {
    loadStores();
    initializeRememberPassword();
  });
  AppLockService::instance().reinitialize();

  // Language and theme changes both run retranslate, which ends in a rebuild.
  connect(&LanguageNotifier::instance(), &LanguageNotifier::languageChanged, this,
          &HomeViewPage::retranslate);
  connect(&AppTheme::notifier(), &ThemeNotifier::changed, this, &HomeViewPage::retranslate);
  retranslate();
  // The title row is shown first, without animation.
  showHeader(false);
  installKeys();
  setTabOrder();
}

void HomeViewPage::installKeys() {
  // The page's keys, while the focus is in it and no dialog or drawer covers it.
  const auto key = [this](const QKeySequence &sequence, std::function<void()> action) {
    auto *shortcut = new QShortcut(sequence, this);
    // WidgetWithChildrenShortcut makes each key work only while the focus is inside this page.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, [this, action = std::move(action)] {
      // Keys are ignored while any app dialog is open in the window or the drawer is visible.
      if (!AppDialog::openDialogs(window()).isEmpty() || (drawerHost_ && drawerHost_->isVisible()))
        return;
      action();
    });
  };
  key(QKeySequence(Qt::CTRL | Qt::Key_F), [this] {
    onSearchIconPressed();
    // The explicit focus covers a search that was already open, where showHeader returns early
    // without focusing.
    searchController_->setFocus(Qt::ShortcutFocusReason);
  });
  key(QKeySequence(Qt::CTRL | Qt::Key_N), [this] { openAddMenu(); });
  const Qt::Key digits[] = {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5};
  // Ctrl+1 to Ctrl+5 jump to tabs; the digit table caps this at five.
  for (int i = 0; i < tabs_.size() && i < 5; ++i) {
    key(QKeySequence(Qt::CTRL | digits[i]), [this, i] {
      onNavBarTap(i);
      focusList();
    });
  }
  // The filter catches Escape in the search field; see eventFilter.
  searchController_->installEventFilter(this);
}

void HomeViewPage::setTabOrder() {
  // Screen order: the title bar, the header, the list, the bottom bar.
  QList<QWidget *> order = {menuButton_,   groupButton_,      sortButton_,       addButton_,
                            searchButton_, searchController_, closeSearchButton_};
  // Each tab's list and grid both join the chain; Qt skips whichever is hidden when tabbing.
  for (HomeTabView *t : tabs_) {
    order.append(t->list());
    order.append(t->grid());
  }
  // Nav bar items are appended until item(i) returns null.
  for (int i = 0; navBar_->item(i); ++i)
    order.append(navBar_->item(i));
  // Each widget is linked to the next, forming one chain in screen order.
  for (int i = 1; i < order.size(); ++i)
    QWidget::setTabOrder(order[i - 1], order[i]);
}

void HomeViewPage::focusList() {
  HomeTabView *t = tabs_.value(currentIndex_);
  if (!t)
    return;
  if (t->showsGrid())
    t->grid()->setFocus(Qt::OtherFocusReason);
  else
    t->list()->setFocus(Qt::OtherFocusReason);
}

void HomeViewPage::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // Once the tabs are laid out (a hidden list cannot take the focus).
  QTimer::singleShot(0, this, [this] {
    QWidget *focus = QApplication::focusWidget();
    // The list takes the focus only when nothing inside the page already holds it, so a field the
    // user focused keeps it.
    if (isVisible() && (!focus || !isAncestorOf(focus)))
      focusList();
  });
}

bool HomeViewPage::eventFilter(QObject *watched, QEvent *event) {
  // Escape in the search closes it as its close button does.
  if (watched == searchController_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && isSearching_) {
    onCloseSearch();
    focusList();
    // Returning true keeps the Escape from reaching the line edit; outside search it passes
    // through as usual.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

HomeViewPage::~HomeViewPage() = default;

AppDrawer *HomeViewPage::drawer() const {
  return drawerHost_->drawer();
}

void HomeViewPage::loadStores() {
  AppStores *stores = storesOf(this);
  if (!stores)
    return;
  // The connections are made only once, even if loadStores runs again.
  if (!storesFollowed_) {
    storesFollowed_ = true;
    for (EntryKind kind : kAllKinds)
      connect(&entryKindView(kind).store(*stores), &NotifyingStore::changed, this, [this] {
        // The link index follows the lists' positions and stays while they
        // do (a star, an edit); the sort keys may have changed.
        sortOrder_.clear();
        scheduleRebuild();
      });
    // A tag change only drops the shared tag index, so the next grouped rebuild reads it again; it
    // schedules no rebuild itself.
    connect(&stores->tags, &NotifyingStore::changed, this, [this] { tagIndex_.reset(); });
  }
  if (preload_) {
    // A finished preload is taken now; otherwise it is taken when it reports finished, with
    // UniqueConnection keeping a single connection.
    if (preload_->isFinished())
      takePreload();
    else
      connect(preload_, &VaultPreload::finished, this, &HomeViewPage::takePreload, Qt::UniqueConnection);
    return;
  }
  // Without a preload, the stores load here on the UI thread.
  VaultLoad load = VaultService::loadAllOrFailures();
  applyLoad(load);
}

void HomeViewPage::takePreload() {
  // Guards against a second call after the preload was taken, or before it has finished.
  if (!preload_ || !preload_->isFinished())
    return;
  VaultLoad load = preload_->take();
  // The preload is deleted later and the pointer cleared, so it is taken only once.
  preload_->deleteLater();
  preload_ = nullptr;
  applyLoad(load);
}

void HomeViewPage::applyLoad(VaultLoad &load) {
  AppStores *stores = storesOf(this);
  if (!stores)
    return;
  // A kind that fails says so, and so do rows left out of their lists.
  applyVaultLoad(*stores, load, [](const std::exception &e) { SnackBar::show(userErrorText(e)); });
  // Cleared before the rebuild so tabs show their entries and the header shows its count.
  loading_ = false;
  rebuild(); // the counts and rows together
  // Rows that could not be read get one message for the whole load.
  if (load.unreadRows() > 0)
    SnackBar::show(OwnTexts::of().entradasNoLeidas());
}

void HomeViewPage::initializeRememberPassword() {
  rememberPassword_ = authService_.shouldRememberPassword();
  drawer()->setRememberPassword(rememberPassword_); // the lists are not touched
}

QString HomeViewPage::sectionTitle(int index) {
  // An index outside the tab table gives an empty title.
  if (index < 0 || index >= static_cast<int>(homeTabs().size()))
    return QString();
  return homeTabs()[size_t(index)].labelText();
}

QString HomeViewPage::headerText() const {
  const HomeTabView *t = tabs_.value(currentIndex_);
  // While loading, the title has no count; afterwards it reads like "Title (12)", with 0 when
  // there is no current tab view.
  if (loading_)
    return sectionTitle(currentIndex_);
  return sectionTitle(currentIndex_) + QStringLiteral(" (") + QString::number(t ? t->count() : 0) +
         QStringLiteral(")");
}

void HomeViewPage::scheduleRebuild() {
  // Store changes within one turn of the event loop fold into a single rebuild.
  if (rebuildPending_)
    return;
  rebuildPending_ = true;
  QTimer::singleShot(0, this, [this] {
    // A direct rebuild in the meantime clears the flag, and this one is skipped.
    if (rebuildPending_)
      rebuild();
  });
}

void HomeViewPage::rebuild() {
  rebuildPending_ = false; // a rebuild asked for meanwhile is this one
  // Every tab is marked dirty but only the current one is rebuilt; the others follow through
  // pageRevealed.
  for (auto &d : dirty_)
    d = true;
  refreshTab(currentIndex_);
  // The header is set after refreshTab, since its count comes from the tab just rebuilt.
  sectionTitle_->setText(headerText());
  drawer()->setRememberPassword(rememberPassword_);
  // Icon and tooltip follow groupByTags_: Grid and verPorCategorias while grouped, Label and
  // agruparPorEtiquetas otherwise.
  groupButton_->setIconShape(groupByTags_ ? Icon::Grid : Icon::Label);
  groupButton_->setToolTip(groupByTags_ ? S::of().verPorCategorias() : S::of().agruparPorEtiquetas());
  // Entries that arrive while the page fades in show in the fade itself.
  if (Navigator *nav = Navigator::of(this))
    nav->refreshEntering(this);
}

void HomeViewPage::refreshTab(int index) {
  AppStores *stores = storesOf(this);
  HomeTabView *t = tabs_.value(index);
  if (!stores || !t)
    return;
  // While loading, the tab shows its loading page and counts as clean; the rebuild after the load
  // marks every tab dirty again.
  if (loading_) {
    t->showLoading();
    dirty_[index] = false;
    return;
  }
  // The tag index and sort order are members, so they outlast each call and later tabs can reuse
  // them.
  t->rebuild(*stores, searchQuery_, sortOption_, groupByTags_, &tagIndex_, &sortOrder_);
  t->grid()->setSheetHost(this);
  dirty_[index] = false;
}

void HomeViewPage::showHeader(bool animate) {
  QWidget *incoming = isSearching_ ? searchBar_ : sectionTitleRow_;
  // Nothing happens when the wanted header is already shown, so a repeated call does not fade
  // again.
  if (header_->currentWidget() == incoming)
    return;
  // The fade grabs the old header, so it has to run before the switch.
  if (animate)
    crossFade(header_, incoming);
  header_->setCurrentWidget(incoming);
  if (isSearching_)
    searchController_->setFocus();
}

void HomeViewPage::onSearchIconPressed() {
  isSearching_ = true;
  showHeader(true);
}

void HomeViewPage::onCloseSearch() {
  isSearching_ = false;
  searchQuery_.clear();
  {
    // Signals are blocked so clearing the field fires no textChanged and no extra rebuild; one
    // rebuild follows below.
    const QSignalBlocker quiet(searchController_);
    searchController_->clear();
  }
  showHeader(true);
  rebuild();
}

void HomeViewPage::onPageChanged(int index) {
  currentIndex_ = index;
  navBar_->setCurrentIndex(index);
  // Changing page always closes search, which also rebuilds for the new tab.
  onCloseSearch();
}

void HomeViewPage::onNavBarTap(int index) {
  // Tapping the current tab does nothing.
  if (index == currentIndex_)
    return;
  pageController_->jumpToPage(index); // reports the change of page
  currentIndex_ = index;
  navBar_->setCurrentIndex(index);
  if (isSearching_)
    onCloseSearch();
}

void HomeViewPage::sortItems(const QString &kind, bool ascending) {
  // Builds the strings sortEntries reads, such as "Alfa Asc" or "Date Desc".
  sortOption_ = kind + QStringLiteral(" ") + (ascending ? QStringLiteral("Asc") : QStringLiteral("Desc"));
  rebuild();
}

void HomeViewPage::toggleGrouping() {
  // The rebuild also swaps the group button's icon and tooltip.
  groupByTags_ = !groupByTags_;
  rebuild();
}

void HomeViewPage::toggleCheckbox(bool value) {
  rememberPassword_ = value;
  // The rebuild pushes the new value into the drawer.
  rebuild();
  try {
    Preferences::setBool("remember_password", rememberPassword_);
  } catch (const std::exception &) {
    // Nothing is reported here: the choice holds for this run.
  }
}

QString HomeViewPage::exportTitle() {
  return OwnTexts::of().exportarTitulo();
}
QString HomeViewPage::exportMessage() {
  return OwnTexts::of().exportarAutenticate();
}
QString HomeViewPage::exportDone() {
  return OwnTexts::of().exportarHecho();
}
QString HomeViewPage::exportFailed() {
  return OwnTexts::of().exportarError();
}
QString HomeViewPage::importTitle() {
  return OwnTexts::of().importarTitulo();
}
QString HomeViewPage::importMessage() {
  return OwnTexts::of().importarAutenticate();
}
QString HomeViewPage::importFileMessage() {
  return OwnTexts::of().importarOtraContrasena();
}
QString HomeViewPage::importFailed() {
  return OwnTexts::of().importarError();
}
QString HomeViewPage::importDone() {
  return OwnTexts::of().importarHecho();
}

QString HomeViewPage::exportDialogTitle() {
  return OwnTexts::of().guardarExportada();
}

namespace {

// The save dialog for the built file, then its write.
void saveExport(QPointer<HomeViewPage> self, std::shared_ptr<std::string> file) {
  std::optional<QString> path;
  try {
    // A failing dialog reports the export as failed, while a cancel says nothing.
    path = fileDialogs().askSaveFile(HomeViewPage::exportDialogTitle(), QStringLiteral("exported_data.json"));
  } catch (const std::exception &) {
    SnackBar::show(HomeViewPage::exportFailed());
    return;
  }
  if (!path || path->isEmpty())
    return; // cancelled: nothing to say
  // Answered: the file is written and its end is told, even when the lock
  // came meanwhile (then once the user has signed in again). The write
  // touches no vault, so it needs no page.
  VaultWork::runToEnd(
      self,
      [file, target = *path] {
        // Runs off the UI thread, and writeFile's result becomes the outcome.
        const bool written = VaultTransfer::writeFile(target, *file);
        // Swapping with an empty string releases the buffer's memory, which clear() need not do.
        std::string().swap(*file); // let go of the copy at once
        return written;
      },
      [](BackgroundResult<bool> &written, bool lockCame) {
        // The export's copies and texts are freed: their pages go back.
        releaseFreedMemoryLater();
        const QString message =
            written.valueOr(false) ? HomeViewPage::exportDone() : HomeViewPage::exportFailed();
        auto show = [message] { SnackBar::show(message); };
        AppLockService &lock = AppLockService::instance();
        // If the lock came during the write, the message waits for the next sign-in; otherwise it
        // goes through afterUnlock.
        if (lockCame)
          lock.holdUntilUnlock(show);
        else
          lock.afterUnlock(show);
      });
}

} // namespace

void HomeViewPage::exportDatabase() {
  QPointer<HomeViewPage> self(this);
  PasswordBiometricDialog::show(
      this, true, exportMessage(),
      [self](const QString &password) {
        // After the prompt has closed: the save dialog must not open under it.
        QTimer::singleShot(0, [self, password = password.toStdString()] {
          if (self)
            self->exportWithPassword(password);
        });
      },
      exportTitle());
}

void HomeViewPage::exportWithPassword(const std::string &password) {
  // The keys too are read by the work (from the key store's cache, or from
  // the key store through the UI thread's event loop): a key store that
  // answers slowly does not hold up the window.
  QPointer<HomeViewPage> self(this);
  struct Built {
    std::optional<std::string> bytes;
    size_t unreadable = 0; // entries the file holds without all their fields
  };
  VaultWork::run(
      this,
      [password] {
        Built out;
        // The worker builds the export with the password and counts, in `unreadable`, the entries
        // written without all their fields.
        out.bytes = VaultService::transfer().exportDatabaseToBytes(password, &out.unreadable);
        return out;
      },
      [self](BackgroundResult<Built> &result) {
        // valueOr turns a throwing export into empty bytes, reported as a failure; the value is
        // taken before the page is checked.
        Built built = result.valueOr(Built{});
        if (!self)
          return;
        if (!built.bytes) {
          SnackBar::show(exportFailed());
          return;
        }
        auto file = std::make_shared<std::string>(std::move(*built.bytes));
        // The user confirms first if entries lost fields; with none, the answer comes at once.
        askExportUnreadable(self, built.unreadable, [self, file](bool goOn) {
          // Going on opens the save dialog; declining frees the built file's memory at once.
          if (goOn)
            saveExport(self, file);
          else
            std::string().swap(*file);
        });
      });
}

void HomeViewPage::importDatabase() {
  QPointer<HomeViewPage> self(this);
  PasswordBiometricDialog::show(
      this, true, importMessage(),
      [self](const QString &password) {
        QTimer::singleShot(0, [self, password = password.toStdString()] {
          if (self)
            self->importWithPassword(password);
        });
      },
      importTitle());
}

void HomeViewPage::importWithPassword(const std::string &password) {
  // The keys are read and the key is derived off the UI thread.
  auto import = std::make_shared<VaultImport>(VaultImport::Options::home());
  QPointer<HomeViewPage> self(this);
  VaultWork::run(
      this, [import, password] { return import->checkMasterPassword(password); },
      [self, import, password](BackgroundResult<bool> &result) {
        bool matches = false;
        try {
          // take rethrows a failure from the worker, which is shown as a user error.
          matches = result.take();
        } catch (const std::exception &e) {
          SnackBar::show(userErrorText(e));
          return;
        }
        if (!matches) {
          SnackBar::show(S::of().contrasenaIncorrecta());
          return;
        }
        // The page is checked only before the file dialog; the messages above show either way.
        if (self)
          self->openImportFile(import, password);
      });
}

void HomeViewPage::openImportFile(std::shared_ptr<VaultImport> import, const std::string &password) {
  std::optional<QString> path;
  try {
    // Asks for a file with the json filter.
    path = fileDialogs().askOpenFile(QStringLiteral("json"));
  } catch (const std::exception &) {
    SnackBar::show(importFailed());
    return;
  }
  if (!path || path->isEmpty())
    return; // cancelled: not an error
  // The vault's own entries are read while the file's key is derived and
  // the file is read.
  import->startLocalRead();
  QPointer<HomeViewPage> self(this);
  // The file is opened in the background with the master password, and the outcome picks the next
  // step.
  VaultWork::run(
      this, [import, target = *path, password] { return import->open(target, password); },
      [self, import](BackgroundResult<VaultImport::Opened> &result) {
        // A throwing open counts as Failed through valueOr.
        switch (result.valueOr(VaultImport::Opened::Failed)) {
        case VaultImport::Opened::File:
          self->runImport(import);
          return;
        case VaultImport::Opened::NeedsFilePassword:
          self->askFilePassword(import);
          return;
        case VaultImport::Opened::Failed:
          SnackBar::show(importFailed());
          return;
        }
      });
}

void HomeViewPage::askFilePassword(std::shared_ptr<VaultImport> import) {
  // A file exported under another master password: ask for that one.
  QPointer<HomeViewPage> self(this);
  PasswordBiometricDialog::show(
      this, false, importFileMessage(),
      [self, import](const QString &filePassword) {
        // Deferred past the closing prompt, as with the master password.
        QTimer::singleShot(0, [self, import, filePassword = filePassword.toStdString()] {
          if (!self)
            return;
          QPointer<HomeViewPage> page(self);
          VaultWork::run(
              self, [import, filePassword] { return import->tryFilePassword(filePassword); },
              [page, import](BackgroundResult<bool> &result) {
                // A wrong file password and a failing attempt both report the import as failed.
                if (!result.valueOr(false)) {
                  SnackBar::show(importFailed());
                  return;
                }
                page->runImport(import);
              });
        });
      },
      importTitle());
}

void HomeViewPage::runImport(std::shared_ptr<VaultImport> import) {
  // ImportFlow drives the import; onDone and onFailure show the outcome, and afterLock holds the
  // outcome's message until the user unlocks again.
  ImportFlow::run(this, std::move(import),
                  {.onDone = [] { SnackBar::show(importDone()); },
                   .onLeft = {},
                   .onFailure = [](const QString &) { SnackBar::show(importFailed()); },
                   .afterLock =
                       [](const std::optional<QString> &failure) {
                         const QString message = failure ? importFailed() : importDone();
                         AppLockService::instance().holdUntilUnlock([message] { SnackBar::show(message); });
                       }});
}

void HomeViewPage::handleLogout() {
  QPointer<HomeViewPage> self(this);
  LogoutDialog::show(this, [self] {
    try {
      // A failing logout shows its error and leaves the user on this page.
      AuthService().logout();
    } catch (const std::exception &e) {
      SnackBar::show(userErrorText(e));
      return;
    }
    if (!self)
      return;
    // The shell is looked up before the navigator replaces this page, and its secrets are wiped
    // after the splash screen is in place.
    AppShell *state = AppShell::of(self);
    if (Navigator *nav = Navigator::of(self))
      nav->replace(PageRoutes::splashScreen());
    // The next home screen reloads the stores.
    if (state)
      state->wipeSecrets();
  });
}

void HomeViewPage::openSync() {
  PageRoutes::open(this, PageRoutes::syncOptionsPage());
}

void HomeViewPage::openDrawer() {
  if (drawerHost_)
    drawerHost_->open();
}

QMenu *HomeViewPage::openSortMenu() {
  QMenu *menu = makePopupMenu(this, OwnTexts::of().ordenar());
  const S &s = S::of();
  // Each row's data string is what the triggered handler matches on.
  addPopupMenuRow(menu, Icon::ArrowUp, {}, s.ordenarTituloAZ(), "alfa_up");
  addPopupMenuRow(menu, Icon::ArrowDown, {}, s.ordenarTituloZA(), "alfa_down");
  addPopupMenuRow(menu, Icon::ArrowUp, {}, s.ordenarFechaReciente(), "data_up");
  addPopupMenuRow(menu, Icon::ArrowDown, {}, s.ordenarFechaAntiguo(), "data_down");
  connect(menu, &QMenu::triggered, this, [this](QAction *action) {
    const QString value = action->data().toString();
    // data_up sorts by date with ascending false, giving "Date Desc", newest first; data_down
    // gives "Date Asc".
    if (value == QLatin1String("alfa_up"))
      sortItems("Alfa", true);
    else if (value == QLatin1String("alfa_down"))
      sortItems("Alfa", false);
    else if (value == QLatin1String("data_up"))
      sortItems("Date", false);
    else if (value == QLatin1String("data_down"))
      sortItems("Date", true);
  });
  // The menu opens just below the button with its right edge on the button's right edge: x is the
  // button width minus the menu width.
  openPopupMenu(menu, sortButton_->mapToGlobal(
                          QPoint(sortButton_->width() - menu->sizeHint().width(), sortButton_->height())));
  return menu;
}

QMenu *HomeViewPage::openAddMenu() {
  QMenu *menu = makePopupMenu(this, OwnTexts::of().agregar());
  // A row per kind, valued by its entity type.
  for (EntryKind kind : kindsInListOrder()) {
    const EntryKindView &view = entryKindView(kind);
    addPopupMenuRow(
        menu, view.icon, [this, kind] { PageRoutes::openFast(this, PageRoutes::addEditPage(kind)); },
        (S::of().*kindInfo(kind).entryName)(), view.entityType);
  }
  openPopupMenu(menu, addButton_->mapToGlobal(
                          QPoint(addButton_->width() - menu->sizeHint().width(), addButton_->height())));
  return menu;
}

void HomeViewPage::retranslate() {
  const S &s = S::of();
  const ThemeData &th = AppTheme::current();
  // The cards stand out of a plainer page: white in the light theme, the
  // darker container in the dark one.
  AppTheme::setSurface(this, th.dark ? "surfaceContainer" : "background");
  appBar_->setTitle(s.appTitle());
  searchController_->setPlaceholderText(s.buscar());
  // Names without tooltips: the title bar's and the header's buttons have none.
  menuButton_->setAccessibleName(s.menu());
  sortButton_->setAccessibleName(OwnTexts::of().ordenar());
  addButton_->setAccessibleName(OwnTexts::of().agregar());
  searchButton_->setAccessibleName(s.buscar());
  searchController_->setAccessibleName(s.buscar());
  closeSearchButton_->setAccessibleName(OwnTexts::of().cerrarBusqueda());
  // Colours are baked into style sheets here, so a theme change has to run this again.
  sectionTitle_->setStyleSheet(
      QStringLiteral("font-size: 18px; font-weight: 700; color: %1;").arg(AppTheme::cssColor(th.accentText)));
  QColor fill = th.primary;
  // The search pill's tint is stronger in the dark theme: 0.14 against 0.08.
  fill.setAlphaF(th.dark ? 0.14f : 0.08f);
  searchBar_->findChild<QWidget *>("searchPill")
      ->setStyleSheet(QStringLiteral("QWidget#searchPill { background-color: %1; border-radius: 24px; }"
                                     "QLineEdit { font-size: 15px; color: %2; }")
                          .arg(AppTheme::cssColor(fill), AppTheme::cssColor(th.onSurface)));
  QList<BottomNavBar::Destination> destinations;
  for (const HomeTab &tab : homeTabs())
    destinations.append({tab.icon == Icon::Star ? Icon::StarOutline : tab.icon, tab.labelText()});
  navBar_->setDestinations(destinations);
  // Each tab's list is named after its tab for accessibility.
  for (HomeTabView *t : tabs_)
    t->list()->setAccessibleName(t->tab().labelText());
  // The bar's highlight is set again after its destinations are replaced.
  navBar_->setCurrentIndex(currentIndex_);
  // The rebuild brings the new texts into headings, empty texts and the header.
  rebuild();
}
