#pragma once

#include "widgets/app_icons.h"

#include <QString>
#include <functional>

class QAction;
class QMenu;
class QPoint;
class QWidget;

// A popup menu in the look of the entry screens: 48 px rows, the icon in
// the primary colour, a gap, then the label. `name` is what a screen reader
// calls it.
QMenu *makePopupMenu(QWidget *parent, const QString &name);

// One row of `menu` carrying `value` as its menu value (the action's data)
// and `onTap` as its own tap action.
QAction *addPopupMenuRow(QMenu *menu, AppIcons::Icon icon, std::function<void()> onTap, const QString &label,
                         const QString &value);

// Opens `menu` at `globalPos` with its first row current: a screen reader
// hears the menu and that row as it opens, and the arrows go on from there.
void openPopupMenu(QMenu *menu, const QPoint &globalPos);
