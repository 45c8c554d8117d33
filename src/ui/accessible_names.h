#pragma once

#include <QAccessible>

class QWidget;

// What the accessibility tree says for widgets whose default interface says
// the wrong thing. Under Linux a combo box is named by its current value;
// here it is named by its accessible name (the list's label), keeps its
// value as the value and has its list as its child, the current item
// selected. An open popup menu is a child of the application, beside the
// windows. Installed once, before any window is shown.
namespace AccessibleNames {
void install();

// `widget` meets a screen reader in `role` instead of its class's own, named
// by its accessible name. A checkable button keeps its checked state and its
// press; as a tab it is also selected while checked. Set before the widget is
// first asked for; the role may change later.
void setRole(QWidget *widget, QAccessible::Role role);
// While `widget` is shown, what lies behind it is not to be reached (a
// dialog over its page): its modal state.
void setModal(QWidget *widget, bool modal);
} // namespace AccessibleNames
