#pragma once

#include "core/model/entry_model.h"

#include <QString>
#include <functional>
#include <optional>

class QWidget;

// The pages the home screen and the detail pages open, one factory each, so
// that callers and tests reach a page without knowing its class.
namespace PageRoutes {

QWidget *entryDetailPage(EntityKind kind, const QString &id);
// Adds an entry of `kind`, or edits `entry` (the record's column map) when
// given. The page closes itself once it has stored the entry.
QWidget *addEditPage(EntityKind kind, const std::optional<ColumnMap> &entry = std::nullopt);
QWidget *settingsPage(bool rememberPassword, std::function<void(bool)> onRememberPasswordChanged);
QWidget *tagManagementPage();
QWidget *aboutPage();
QWidget *syncOptionsPage();

// Pushes `page` on the stack of `context` with the platform's transition,
// or the fast one; a null page is ignored.
void open(QWidget *context, QWidget *page);
void openFast(QWidget *context, QWidget *page);
} // namespace PageRoutes
