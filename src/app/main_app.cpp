#include "app/main_app.h"

#include "core/i18n/l10n.h"
#include "core/i18n/own_texts.h"
#include "core/platform/heap_pages.h"
#include "core/providers/vault_service.h"
#include "core/session/app_lock_service.h"
#include "core/session/auth_service.h"
#include "core/session/preferences.h"
#include "pages/home_view_page.h"
#include "pages/login_page.h"
#include "pages/splash_screen.h"
#include "platform/color_scheme.h"
#include "ui/accessible_names.h"
#include "ui/app_sizes.h"
#include "ui/clipboard_service.h"
#include "ui/keyboard_focus.h"
#include "ui/lock_key.h"
#include "ui/navigator.h"
#include "ui/qt_translations.h"
#include "ui/snack_bar.h"
#include "ui/wheel_guard.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <chrono>
#include <exception>

void prepareMainWindow(QWidget &window) {
  window.setWindowTitle("quorv");
  window.setMinimumSize(AppSizes::kWindowWidth, AppSizes::kWindowHeight);
  window.setMaximumSize(AppSizes::kWindowWidth, AppSizes::kWindowHeight);
  window.resize(AppSizes::kWindowWidth, AppSizes::kWindowHeight);
  window.setWindowFlags((window.windowFlags() | Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint) &
                        ~Qt::WindowMaximizeButtonHint);
}

void fitMainWindow(QWidget &window, const QRect &available, int frameExtra) {
  const int height = available.isValid() ? qMin(AppSizes::kWindowHeight, available.height() - frameExtra)
                                         : AppSizes::kWindowHeight;
  const QSize size(AppSizes::kWindowWidth, qMax(1, height));
  window.setMinimumSize(size);
  window.setMaximumSize(size);
  window.resize(size);
  if (available.isValid() && available.height() - frameExtra < AppSizes::kWindowHeight) {
    const int x = available.x() + qMax(0, (available.width() - size.width()) / 2);
    window.move(x, available.y());
  }
}

void fitFramedWindow(QWidget &window, const QRect &available, const QMargins &frame) {
  if (!available.isValid())
    return;
  const int frameHeight = frame.top() + frame.bottom();
  const int frameWidth = frame.left() + frame.right();
  const QSize size(AppSizes::kWindowWidth,
                   qMax(1, qMin(AppSizes::kWindowHeight, available.height() - frameHeight)));
  if (window.size() != size || window.minimumSize() != size || window.maximumSize() != size) {
    window.setMinimumSize(size);
    window.setMaximumSize(size);
    window.resize(size);
  }
  // The frame's outer corner, where move() puts it.
  const QPoint corner = window.frameGeometry().topLeft();
  const QRect framed(corner, size.grownBy(QMargins(0, 0, frameWidth, frameHeight)));
  if (available.contains(framed))
    return;
  const int x =
      qBound(available.left(), corner.x(), qMax(available.left(), available.right() + 1 - framed.width()));
  const int y =
      qBound(available.top(), corner.y(), qMax(available.top(), available.bottom() + 1 - framed.height()));
  window.move(x, y);
}

WindowFit::WindowFit(QWidget &window) : QObject(&window), window_(window) {
  window_.installEventFilter(this);
  followScreen();
}

void WindowFit::followScreen() {
  QScreen *screen = window_.screen();
  if (screen == screen_)
    return;
  if (screen_)
    disconnect(screen_, nullptr, this, nullptr);
  screen_ = screen;
  if (screen_)
    connect(screen_, &QScreen::availableGeometryChanged, this, &WindowFit::refit);
}

void WindowFit::refit() {
  followScreen();
  if (!screen_ || !window_.isVisible())
    return;
  const QRect frameRect = window_.frameGeometry();
  const QRect inner = window_.geometry();
  const QMargins frame(inner.left() - frameRect.left(), inner.top() - frameRect.top(),
                       frameRect.right() - inner.right(), frameRect.bottom() - inner.bottom());
  const QRect available = screen_->availableGeometry();
  if (frame == frame_ && available == available_)
    return;
  frame_ = frame;
  available_ = available;
  fitFramedWindow(window_, available, frame);
}

bool WindowFit::eventFilter(QObject *watched, QEvent *event) {
  if (watched == &window_) {
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ScreenChangeInternal:
      // After the event is handled: the frame is read from the window then.
      QMetaObject::invokeMethod(this, &WindowFit::refit, Qt::QueuedConnection);
      break;
    default:
      break;
    }
  }
  return QObject::eventFilter(watched, event);
}

void activateWindow(QWidget &window) {
  if (auto *state = MainAppState::of(&window))
    state->noteShownAgain();
  // Clears a minimised state left from before it was hidden.
  window.showNormal();
  window.raise();
  window.activateWindow();
  // Where the keys went before it was hidden, else the window itself.
  if (!window.focusWidget())
    window.setFocus();
}

namespace {

// The old look fading out over the new one when the theme changes.
class ThemeFade : public QWidget {
public:
  ThemeFade(QWidget &window, QPixmap before) : QWidget(&window), before_(std::move(before)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(window.rect());
    auto *anim = new QVariantAnimation(this);
    anim->setStartValue(1.0);
    anim->setEndValue(0.0);
    anim->setDuration(200);
    connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
      opacity_ = v.toDouble();
      update();
    });
    connect(anim, &QVariantAnimation::finished, this, &QObject::deleteLater);
    show();
    raise();
    anim->start();
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setOpacity(opacity_);
    p.drawPixmap(rect(), before_);
  }

private:
  QPixmap before_;
  double opacity_ = 1.0;
};

} // namespace

bool closesAtLock(const QWidget &topLevel) {
  if (qobject_cast<const QDialog *>(&topLevel) || qobject_cast<const QMenu *>(&topLevel))
    return true;
  switch (topLevel.windowType()) {
  case Qt::Dialog:
  case Qt::Sheet:
  case Qt::Popup:
  case Qt::Tool:
  case Qt::ToolTip:
    return true;
  default:
    return false;
  }
}

const QString MainAppState::kTrayToolTip = QStringLiteral("quorv - Password Manager");
QString MainAppState::trayNotice() {
  return OwnTexts::of().bandejaSigue();
}

MainAppState::MainAppState(QWidget &window, MainAppOptions options)
    : AppShell(window), window_(window), options_(std::move(options)) {
  WheelGuard::install();
  installEnterPressesButtons();
  AccessibleNames::install();
  if (!options_.exitProcess)
    options_.exitProcess = [](int code) { QCoreApplication::exit(code); };
  trayAvailable_ = options_.trayAvailable.value_or(QSystemTrayIcon::isSystemTrayAvailable());

  loadLocale();
  loadThemeMode();
  loadAccentColor();
  initTray();
  setupWindowCloseHandler();
  installLockAction();
  build();
  // The stored values have arrived: the rebuild that shows them re-arms the lock.
  rebuild();

  connect(&SystemColorScheme::instance(), &SystemColorScheme::changed, this, [this] {
    if (themeMode_ == AppSettings::ThemeMode::System)
      applyTheme(true);
  });
}

MainAppState::~MainAppState() {
  auto &lock = AppLockService::instance();
  lock.onLock = nullptr;
  window_.removeEventFilter(this);
  delete detector_;
  if (tray_)
    tray_->hide();
  delete tray_;
  delete trayMenu_;
  VaultService::close();
}

namespace {

// The language the window shows for a stored choice: that one, else the system's.
QString languageFor(const std::optional<QString> &stored) {
  return AppSettings::resolveLanguage(stored, QLocale::system().uiLanguages());
}

} // namespace

void loadStartupLanguage() {
  std::optional<QString> stored;
  try {
    stored = AppSettings::storedLocale();
  } catch (const std::exception &) {
    // Unreadable preferences leave the system's language; the window meets the failure itself.
  }
  S::load(AppLocale{languageFor(stored), {}, std::nullopt});
  // Qt's own dialogs and buttons follow it from now on.
  QtTranslations::follow();
}

MainAppState *MainAppState::of(const QWidget *widget) {
  return dynamic_cast<MainAppState *>(AppShell::of(widget));
}

void MainAppState::loadLocale() {
  localeCode_ = AppSettings::storedLocale();
}

void MainAppState::loadThemeMode() {
  themeMode_ = AppSettings::storedThemeMode();
}

void MainAppState::loadAccentColor() {
  accent_ = QColor::fromRgba(AppSettings::storedAccent());
  cachedLight_.reset();
  cachedDark_.reset();
}

void MainAppState::initTray() {
  if (!trayAvailable_)
    return;
  tray_ = new QSystemTrayIcon(this);
  QIcon icon(QStringLiteral(":/assets/favicon.ico"));
  tray_->setIcon(icon);
  tray_->setToolTip(kTrayToolTip);

  trayMenu_ = new QMenu();
  trayMenu_->setAccessibleName(QStringLiteral("quorv"));
  QAction *show = trayMenu_->addAction(OwnTexts::of().bandejaMostrarVentana());
  show->setData(QStringLiteral("show_window"));
  trayMenu_->addSeparator();
  QAction *exit = trayMenu_->addAction(OwnTexts::of().bandejaSalir());
  exit->setData(QStringLiteral("exit_app"));
  // The language may arrive after the menu is made.
  connect(&LanguageNotifier::instance(), &LanguageNotifier::languageChanged, trayMenu_, [show, exit] {
    show->setText(OwnTexts::of().bandejaMostrarVentana());
    exit->setText(OwnTexts::of().bandejaSalir());
  });
  tray_->setContextMenu(trayMenu_);
  connect(trayMenu_, &QMenu::triggered, this,
          [this](QAction *action) { onTrayMenuItemClick(action->data().toString()); });

  connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger)
      onTrayIconMouseDown();
    else if (reason == QSystemTrayIcon::Context)
      onTrayIconRightMouseDown();
  });
  tray_->show();
}

qint64 MainAppState::nowMs() const {
  if (options_.clock)
    return options_.clock();
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void MainAppState::noteShownAgain() {
  shownAgainAt_ = nowMs();
}

bool MainAppState::settlingAfterShow() const {
  return shownAgainAt_ && nowMs() - *shownAgainAt_ < kShowSettleMs;
}

void MainAppState::onTrayIconMouseDown() {
  // A minimised window is not on screen: the click brings it back.
  if (window_.isVisible() && !window_.isMinimized())
    window_.hide();
  else
    activateWindow(window_);
}

// The tray pops up its context menu itself, without raising the window.
void MainAppState::onTrayIconRightMouseDown() {}

void MainAppState::onTrayMenuItemClick(const QString &key) {
  if (key == QLatin1String("show_window")) {
    activateWindow(window_);
  } else if (key == QLatin1String("exit_app")) {
    if (tray_)
      tray_->hide();
    QTimer::singleShot(300, this, [this] { options_.exitProcess(0); });
  }
}

void MainAppState::setupWindowCloseHandler() {
  window_.installEventFilter(this);
}

bool MainAppState::eventFilter(QObject *watched, QEvent *event) {
  if (watched != &window_)
    return QObject::eventFilter(watched, event);
  if (event->type() == QEvent::Close) {
    // A close key the X server still counts as held repeats (every 40 ms):
    // the window manager closes each window it focuses, also the one the tray
    // just showed. Closes in such a burst are not obeyed; the user's own
    // close, a moment later, is.
    if (settlingAfterShow()) {
      shownAgainAt_ = nowMs();
      event->ignore();
      return true;
    }
    if (!trayAvailable_) {
      // Hidden without a tray the window could never come back: quit instead.
      options_.exitProcess(0);
      return false;
    }
    event->ignore();
    hideToTray();
    return true;
  }
  if (event->type() == QEvent::WindowStateChange && trayAvailable_ && window_.isMinimized()) {
    // Hide once the minimise has been handled by the window system.
    QTimer::singleShot(0, this, [this] {
      if (window_.isMinimized())
        hideToTray();
    });
  }
  return QObject::eventFilter(watched, event);
}

void MainAppState::hideToTray() {
  window_.hide();
  showTrayNotification();
}

void MainAppState::showTrayNotification() {
  if (trayNoticeShown_ || !navigator_)
    return;
  trayNoticeShown_ = true;
  // The tray's own message: the window it would be shown in is hidden now.
  if (options_.trayMessage)
    options_.trayMessage(trayNotice(), SnackBar::kTrayNoticeMs);
  else if (tray_)
    tray_->showMessage(QStringLiteral("quorv"), trayNotice(), QSystemTrayIcon::Information,
                       SnackBar::kTrayNoticeMs);
}

void MainAppState::installLockAction() {
  AppLockService::instance().onLock = [this] { lockApp(); };
  // Ctrl+L locks through the same lock wherever the user is signed in (a
  // home screen lies in the stack), whatever holds the keyboard; while a
  // long work runs the lock waits for it as the inactivity lock does.
  // Elsewhere the key goes on.
  new LockKey(this, [this] {
    if (!signedIn())
      return false;
    AppLockService::instance().lockNow();
    return true;
  });
}

bool MainAppState::signedIn() const {
  if (!navigator_)
    return false;
  const QList<QWidget *> pages = navigator_->pages();
  return std::any_of(pages.begin(), pages.end(),
                     [](QWidget *page) { return qobject_cast<HomeViewPage *>(page) != nullptr; });
}

void MainAppState::lockApp() {
  if (!navigator_)
    return;
  // Nothing opened above the pages may stay reachable: dialogs, menus, popups.
  // Other top-level windows stay, among them the tray icon's own (XEmbed).
  QList<QPointer<QWidget>> open;
  for (QWidget *w : QApplication::topLevelWidgets()) {
    if (w != &window_ && w->isVisible() && closesAtLock(*w))
      open.append(w);
  }
  for (const auto &w : open) {
    if (!w)
      continue;
    if (auto *dialog = qobject_cast<QDialog *>(w.data()))
      dialog->reject();
    else
      w->close();
  }
  for (int guard = 0; guard < 16 && QApplication::activePopupWidget(); ++guard)
    QApplication::activePopupWidget()->close();
  // The sign-in page becomes the only page: after unlocking nothing piles up.
  navigator_->replaceAll(new LoginPage);
  wipeSecrets();
}

void MainAppState::wipeSecrets() {
  // Nothing decrypted and no key stays in memory behind a locked screen;
  // the next home screen loads everything again.
  if (stores_)
    stores_->clearAll();
  AuthService::forgetKeysInMemory();
  ClipboardService::instance().clearIfStillHeld();
  releaseFreedMemoryLater(); // the lists just freed, already wiped
}

void MainAppState::build() {
  auto *layout = window_.layout();
  if (!layout) {
    layout = new QVBoxLayout(&window_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
  }
  stores_ = std::make_unique<AppStores>();
  navigator_ = new Navigator(&window_);
  navigator_->setObjectName("rootNavigator");
  layout->addWidget(navigator_);
  navigator_->push(options_.firstPage ? options_.firstPage() : new SplashScreen);
  detector_ = new ActivityDetector(navigator_, options_.clock);
  snackBar_ = new SnackBar(&window_);
  applyTheme(false);
  applyLanguage();
}

void MainAppState::rebuild() {
  if (!navigator_)
    return;
  applyTheme(true);
  applyLanguage();
  detector_->rebuilt();
  emit rebuilt();
}

bool MainAppState::showsDarkTheme() const {
  switch (themeMode_) {
  case AppSettings::ThemeMode::Dark:
    return true;
  case AppSettings::ThemeMode::Light:
    return false;
  case AppSettings::ThemeMode::System:
    break;
  }
  return SystemColorScheme::instance().prefersDark();
}

void MainAppState::applyTheme(bool animate) {
  if (!cachedLight_ || !cachedDark_) {
    cachedLight_ = AppTheme::lightTheme(accent_);
    cachedDark_ = AppTheme::darkTheme(accent_);
  }
  const ThemeData &theme = showsDarkTheme() ? *cachedDark_ : *cachedLight_;
  const QString sheet = theme.styleSheet();
  if (sheet == appliedSheet_)
    return;
  if (animate && window_.isVisible() && !appliedSheet_.isEmpty())
    new ThemeFade(window_, window_.grab());
  appliedSheet_ = sheet;
  AppTheme::apply(theme);
}

void MainAppState::applyLanguage() {
  const QString language = languageFor(localeCode_);
  if (language == language_)
    return;
  language_ = language;
  // Loading tells every screen to read its texts again.
  S::load(AppLocale{language, {}, std::nullopt});
  // Widgets keep the locale they were made with: the window, and every
  // control in it (day and month names), follows the new one.
  window_.setLocale(QLocale());
}

void MainAppState::setAccentColor(const QColor &accent) {
  Preferences::setInt(AppSettings::kAccentColor, AppSettings::accentToStored(accent.rgba()));
  accent_ = accent;
  cachedLight_.reset();
  cachedDark_.reset();
  rebuild();
}

void MainAppState::setThemeMode(const QString &mode) {
  Preferences::setString(AppSettings::kThemeMode, mode);
  themeMode_ = AppSettings::themeModeFromText(mode);
  rebuild();
}

void MainAppState::setLocale(const QLocale &locale) {
  localeCode_ = QLocale::languageToCode(locale.language());
  rebuild();
}

MainApp::MainApp(QWidget &window, MainAppOptions options) : window_(window), options_(std::move(options)) {}

MainApp::~MainApp() = default;

void MainApp::start() {
  state_ = std::make_unique<MainAppState>(window_, std::move(options_));
  window_.show();
}
