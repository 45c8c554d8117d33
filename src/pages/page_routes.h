#pragma once

#include "database/entry_model.h"

#include <QString>
#include <functional>
#include <optional>

class QWidget;

// The pages the home screen opens, one factory each, so that a page arrives
// in one line. A factory gives null while its page is not in the program;
// opening it then shows kNotYet instead.
namespace PageRoutes {
extern const QString kNotYet;

QWidget *entryDetailPage(EntityKind kind, const QString &id);
// Adds an entry of `kind`, or edits `entry` (the record's column map) when
// given. The page closes itself once it has stored the entry.
QWidget *addEditPage(EntityKind kind, const std::optional<ColumnMap> &entry = std::nullopt);
QWidget *settingsPage(bool rememberPassword, std::function<void(bool)> onRememberPasswordChanged);
QWidget *tagManagementPage();
QWidget *aboutPage();
QWidget *syncOptionsPage();

// Pushes `page` on the stack of `context` with the platform's transition,
// or the fast one; a null page shows kNotYet.
void open(QWidget *context, QWidget *page);
void openFast(QWidget *context, QWidget *page);
void notYet();
} // namespace PageRoutes
