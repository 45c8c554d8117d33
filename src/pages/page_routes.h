#pragma once

#include "core/model/entry_model.h"

#include <QString>
#include <functional>
#include <optional>

class QWidget;
class VaultPreload;

// The pages the home screen and the detail pages open, one factory each, so
// that callers and tests reach a page without knowing its class. Made in the
// application (app/page_routes.cpp), the one place that knows every page, so
// that no page includes the pages it opens.
namespace PageRoutes {

// The pages of signing in and out: the splash page, the first start, the
// sign-in page and the home screen (with the vault read ahead during sign-in, when there is one).
QWidget *splashScreen();
// The first start: the master password is made here.
QWidget *createKeyPage();
QWidget *loginPage();
QWidget *homePage(VaultPreload *preload = nullptr);

QWidget *entryDetailPage(EntryKind kind, const QString &id);
// Adds an entry of `kind`, or edits `entry` (the record's column map) when
// given. The page closes itself once it has stored the entry.
QWidget *addEditPage(EntryKind kind, const std::optional<ColumnMap> &entry = std::nullopt);
QWidget *settingsPage(bool rememberPassword, std::function<void(bool)> onRememberPasswordChanged);
QWidget *tagManagementPage();
QWidget *aboutPage();
QWidget *syncOptionsPage();

// Pushes `page` on the stack of `context` with the platform's transition,
// or the fast one; a null page is ignored.
void open(QWidget *context, QWidget *page);
void openFast(QWidget *context, QWidget *page);
} // namespace PageRoutes
