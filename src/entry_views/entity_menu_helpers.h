#pragma once

#include "core/model/entry_model.h"
#include "widgets/app_icons.h"

#include <QString>
#include <functional>
#include <vector>

class QWidget;
struct CopyDef;
struct EntryKindView;

// One copy action of a card's menu.
struct EntityMenuItem {
  AppIcons::Icon icon;
  QString label;
  QString id; // the menu value; never "delete"
  std::function<void(QWidget *context)> onTap;
};

// Copies `value` as `def` says: secrets through the auto-clear, the
// credential and note fields as plain copies with their field name, the
// other kinds' fields with their fixed confirmation.
void runCopy(const CopyDef &def, const QString &value, QWidget *context);

// The copy rows of `entry`, labels read from the catalogue now.
std::vector<EntityMenuItem> menuItemsFor(const EntryKindView &view, const EntryCommon &entry);
