#pragma once

#include "database/entry_model.h"

#include <QString>
#include <functional>

class QWidget;

// The pages the home screen opens, one factory each, so that a page arrives
// in one line. A factory gives null while its page is not in the program;
// opening it then shows kNotYet instead.
namespace PageRoutes {
extern const QString kNotYet;

QWidget *entryDetailPage(EntityKind kind, const QString &id);
QWidget *addEditPage(EntityKind kind);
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
