/*
 * Makes, fills and opens styled popup menus. Each menu deletes itself when closed, and each row
 * carries an icon in the accent-mark colour, a label, a value in its data and an optional tap
 * callback. Opening makes the first usable row active.
 */
#include "widgets/popup_menu.h"

#include "ui/app_style.h"

#include <QAction>
#include <QMenu>

QMenu *makePopupMenu(QWidget *parent, const QString &name) {
  auto *menu = new QMenu(parent);
  menu->setObjectName("popupMenu");
  menu->setAccessibleName(name);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // 24 px icons and 12 px above and below make the 48 px row.
  menu->setStyleSheet(QStringLiteral("QMenu#popupMenu { padding: 6px 0px; }"
                                     "QMenu#popupMenu::item { padding: 14px 28px 14px 12px; }"
                                     "QMenu#popupMenu::icon { padding-left: 14px; }"));
  return menu;
}

QAction *addPopupMenuRow(QMenu *menu, AppIcons::Icon icon, std::function<void()> onTap, const QString &label,
                         const QString &value) {
  auto *action = new QAction(AppIcons::icon(icon, AppTheme::current().accentMark), label, menu);
  action->setData(value);
  // The callback is bound with the action as its context, so the connection ends when the action
  // is destroyed along with the menu.
  if (onTap)
    QObject::connect(action, &QAction::triggered, action, std::move(onTap));
  menu->addAction(action);
  return action;
}

void openPopupMenu(QMenu *menu, const QPoint &globalPos) {
  menu->popup(globalPos);
  for (QAction *action : menu->actions()) {
    // Separators, hidden rows and disabled rows are skipped; a menu with no other row opens with
    // nothing active.
    if (!action->isSeparator() && action->isVisible() && action->isEnabled()) {
      menu->setActiveAction(action);
      return;
    }
  }
}
