#pragma once

#include "core/providers/app_stores.h"

class QColor;
class QLocale;
class QString;
class QWidget;

// What pages ask of the application shell whose window they lie under: its
// stores, the appearance and language, and forgetting the secrets at logout.
// The shell below the pages, so that pages need not know the application.
class AppShell {
public:
  AppShell(const AppShell &) = delete;
  AppShell &operator=(const AppShell &) = delete;

  // The shell of the window `widget` lies under (dialogs included); null
  // outside one.
  static AppShell *of(const QWidget *widget);

  // Null until the stores are made.
  virtual AppStores *storesIfMade() = 0;
  // A preferences store that cannot be written throws before anything changes.
  virtual void setAccentColor(const QColor &accent) = 0;
  virtual void setThemeMode(const QString &mode) = 0;
  virtual void setLocale(const QLocale &locale) = 0;
  // Empties the stores, forgets the cached keys and takes a secret still on
  // the clipboard off it.
  virtual void wipeSecrets() = 0;

protected:
  explicit AppShell(const QWidget &window);
  virtual ~AppShell();

private:
  const QWidget &window_;
};

// The stores of the shell `widget` lies under; null outside one.
AppStores *storesOf(const QWidget *widget);
