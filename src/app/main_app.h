#pragma once

#include "core/providers/app_stores.h"
#include "ui/app_shell.h"

#include "core/session/app_settings.h"
#include "ui/activity_detector.h"
#include "ui/app_style.h"

#include <QColor>
#include <QLocale>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class Navigator;
class QMenu;
class QScreen;
class QSystemTrayIcon;
class SnackBar;

// The fixed 400 x 800 window: title, size, no maximise, no resize.
void prepareMainWindow(QWidget &window);
// On a screen whose available height is under 800 the window takes that
// height (frame included; pages scroll inside), and it lies inside the
// available area. `frameExtra`: the frame's height above and below.
void fitMainWindow(QWidget &window, const QRect &available, int frameExtra = 0);
// The same once the window manager's frame is known: the window takes at most
// the available height less the frame, and when the framed window reaches
// outside the available area it is moved inside.
void fitFramedWindow(QWidget &window, const QRect &available, const QMargins &frame);

// Keeps the framed window inside its screen's available area: fits it again
// when the frame becomes known or changes, and when the area changes. A move
// by the user is left alone.
class WindowFit : public QObject {
  Q_OBJECT
public:
  explicit WindowFit(QWidget &window);
  // Fits the window now if its frame or its screen's area changed.
  void refit();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void followScreen();
  QWidget &window_;
  QMargins frame_{-1, -1, -1, -1};
  QRect available_;
  QPointer<QScreen> screen_;
};

// Whether the lock closes this top-level widget: dialogs, menus, popups and
// tool windows do; the main window and plain windows (the tray icon's, on an
// XEmbed tray) do not.
bool closesAtLock(const QWidget &topLevel);
// Shows, raises and focuses the window (also from the tray).
void activateWindow(QWidget &window);

// Loads the language the window will show (the stored one, else the system's),
// so that what start-up says before the window exists is in it too.
void loadStartupLanguage();

// What the root view takes from its surroundings; tests replace them.
struct MainAppOptions {
  // Whether there is a system tray; unset asks QSystemTrayIcon.
  std::optional<bool> trayAvailable{};
  // Ends the process with a code; unset ends the event loop.
  std::function<void(int code)> exitProcess{};
  // The clock of the activity detector and of the window's settling after
  // it is shown again; unset is a steady clock.
  ActivityDetector::Clock clock{};
  // The first page; unset is the splash page.
  std::function<QWidget *()> firstPage{};
  // Shows a message of the tray icon; unset is QSystemTrayIcon::showMessage.
  std::function<void(const QString &message, int msecs)> trayMessage{};
};

// The root view's state: appearance and language, the tray, the window's
// close and minimise, the lock action, the page stack and the message area.
class MainAppState : public QObject, public AppShell {
  Q_OBJECT
public:
  static const QString kTrayToolTip;
  static QString trayNotice();

  MainAppState(QWidget &window, MainAppOptions options);
  ~MainAppState() override;

  // The state of the root view `widget` lies under (dialogs included).
  static MainAppState *of(const QWidget *widget);

  // The settings page's three setters. A preferences store that cannot be
  // written throws before anything changes.
  void setAccentColor(const QColor &accent) override;
  void setThemeMode(const QString &mode) override;
  void setLocale(const QLocale &locale) override;

  // Empties the six stores, forgets the cached keys and takes a secret still
  // on the clipboard off it (at the lock and at logout).
  void wipeSecrets() override;

  // Tray events.
  void onTrayIconMouseDown();
  void onTrayIconRightMouseDown();
  void onTrayMenuItemClick(const QString &key);
  // The tray or a second start shows the window again: a close from the
  // window system in the next moments is not obeyed.
  void noteShownAgain();
  static constexpr int kShowSettleMs = 500;
  bool settlingAfterShow() const;

  QWidget &window() const { return window_; }
  Navigator *navigator() const { return navigator_; }
  SnackBar *messages() const { return snackBar_; }
  AppStores &stores() { return *stores_; }
  AppStores *storesIfMade() override { return stores_.get(); }
  QSystemTrayIcon *tray() const { return tray_; }
  QMenu *trayMenu() const { return trayMenu_; }

  AppSettings::ThemeMode themeMode() const { return themeMode_; }
  QColor accentColor() const { return accent_; }
  // "es" or "en": what the catalogue is loaded for.
  QString language() const { return language_; }
  bool showsDarkTheme() const;
  // A home screen lies in the page stack: the user has signed in.
  bool signedIn() const;
  const std::optional<ThemeData> &cachedLightTheme() const { return cachedLight_; }
  const std::optional<ThemeData> &cachedDarkTheme() const { return cachedDark_; }

signals:
  void rebuilt();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void loadLocale();
  void loadThemeMode();
  void loadAccentColor();
  void initTray();
  void setupWindowCloseHandler();
  void installLockAction();
  void build();
  void rebuild();
  void applyTheme(bool animate);
  void applyLanguage();
  void hideToTray();
  void showTrayNotification();
  void lockApp();
  qint64 nowMs() const;

  friend struct AppStores;
  QWidget &window_;
  MainAppOptions options_;
  std::optional<QString> localeCode_;
  AppSettings::ThemeMode themeMode_ = AppSettings::ThemeMode::System;
  QColor accent_ = QColor::fromRgba(AppSettings::kDefaultAccent);
  bool trayNoticeShown_ = false;
  std::optional<ThemeData> cachedLight_, cachedDark_;
  QString appliedSheet_;
  QString language_;

  std::unique_ptr<AppStores> stores_;
  Navigator *navigator_ = nullptr;
  SnackBar *snackBar_ = nullptr;
  ActivityDetector *detector_ = nullptr;
  QSystemTrayIcon *tray_ = nullptr;
  QMenu *trayMenu_ = nullptr;
  bool trayAvailable_ = false;
  // When the window was last shown again, or a close in its burst refused,
  // by the options' clock.
  std::optional<qint64> shownAgainAt_;
};

// The root view that start-up runs.
class MainApp {
public:
  explicit MainApp(QWidget &window, MainAppOptions options = {});
  ~MainApp();
  // Builds the root view and shows the window.
  void start();
  MainAppState *state() const { return state_.get(); }

private:
  QWidget &window_;
  MainAppOptions options_;
  std::unique_ptr<MainAppState> state_;
};
