/*
 * Keeps a static list of live shells. The constructor adds a shell and the destructor removes it.
 * of() walks up to the topmost parent widget and matches that widget by identity against each
 * shell's window.
 */
#include "ui/app_shell.h"

#include <QList>
#include <QWidget>

namespace {
QList<AppShell *> &liveShells() {
  static QList<AppShell *> shells;
  return shells;
}
} // namespace

AppShell::AppShell(const QWidget &window) : window_(window) {
  liveShells().append(this);
}

AppShell::~AppShell() {
  liveShells().removeAll(this);
}

AppShell *AppShell::of(const QWidget *widget) {
  const QWidget *top = widget;
  while (top && top->parentWidget())
    top = top->parentWidget();
  for (AppShell *shell : liveShells()) {
    if (top == &shell->window_)
      return shell;
  }
  return nullptr;
}

AppStores *storesOf(const QWidget *widget) {
  AppShell *shell = AppShell::of(widget);
  // Null both outside a shell and before the shell's stores are made.
  return shell ? shell->storesIfMade() : nullptr;
}
