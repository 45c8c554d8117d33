/*
 * Factory functions that each allocate one page widget for the navigation stack, plus two ways to
 * push a page. open takes ownership either way: it hands the page to the Navigator found from
 * context, or deletes it when there is none. openFast passes the page to
 * NavigationHelper::pushFast.
 */
#include "pages/page_routes.h"

#include "pages/about_page.h"
#include "pages/create_password_screen.h"
#include "pages/home_view_page.h"
#include "pages/login_page.h"
#include "pages/settings_page.h"
#include "pages/splash_screen.h"
#include "pages/tag_management_page.h"

#include "pages/add_edit_page.h"
#include "pages/entry_detail_page.h"
#include "pages/sync_options_page.h"
#include "ui/navigation_helper.h"
#include "ui/navigator.h"

namespace PageRoutes {

QWidget *splashScreen() {
  return new SplashScreen;
}

QWidget *createKeyPage() {
  return new CreatePasswordScreen;
}

QWidget *loginPage() {
  return new LoginPage;
}

QWidget *homePage(VaultPreload *preload) {
  // A null preload builds the page with its default constructor.
  return preload ? new HomeViewPage(preload) : new HomeViewPage;
}

QWidget *entryDetailPage(EntryKind kind, const QString &id) {
  return new EntryDetailPage(kind, id);
}

QWidget *addEditPage(EntryKind kind, const std::optional<ColumnMap> &entry) {
  return new AddEditPage(kind, entry);
}

QWidget *settingsPage(bool rememberPassword, std::function<void(bool)> onRememberPasswordChanged) {
  return new SettingsPage(rememberPassword, std::move(onRememberPasswordChanged));
}

QWidget *tagManagementPage() {
  return new TagManagementPage;
}

QWidget *aboutPage() {
  return new AboutPage;
}

QWidget *syncOptionsPage() {
  return new SyncOptionsPage;
}

void open(QWidget *context, QWidget *page) {
  if (!page)
    return;
  // With no Navigator for context the page is deleted so it is not left without an owner; the
  // caller must not use the pointer after open returns.
  if (Navigator *nav = Navigator::of(context))
    nav->push(page);
  else
    delete page;
}

void openFast(QWidget *context, QWidget *page) {
  if (!page)
    return;
  NavigationHelper::pushFast(context, page);
}

} // namespace PageRoutes
