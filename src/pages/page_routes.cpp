/*
 * Makes pages for the routes and pushes them: open() goes through the context's navigator and
 * openFast() through NavigationHelper, and both turn a null page into a short notice instead of
 * navigating.
 */
#include "pages/page_routes.h"

#include "pages/sync_options_page.h"
#include "utils/navigation_helper.h"
#include "utils/navigator.h"
#include "utils/snack_bar.h"

namespace PageRoutes {

const QString kNotYet = QStringLiteral("Esta función aún no está disponible.");

QWidget *entryDetailPage(EntityKind, const QString &) {
  return nullptr;
}

QWidget *addEditPage(EntityKind, const std::optional<ColumnMap> &) {
  return nullptr;
}

QWidget *settingsPage(bool, std::function<void(bool)>) {
  return nullptr;
}

QWidget *tagManagementPage() {
  return nullptr;
}

QWidget *aboutPage() {
  return nullptr;
}

QWidget *syncOptionsPage() {
  return new SyncOptionsPage;
}

void notYet() {
  SnackBar::show(kNotYet);
}

void open(QWidget *context, QWidget *page) {
  if (!page)
    return notYet();
  // With no navigator above context, nothing would own the page, so it is deleted here rather than
  // left parentless.
  if (Navigator *nav = Navigator::of(context))
    nav->push(page);
  else
    delete page;
}

void openFast(QWidget *context, QWidget *page) {
  if (!page)
    return notYet();
  NavigationHelper::pushFast(context, page);
}

} // namespace PageRoutes
