/*
 * Waits a fixed delay and then replaces itself on its page stack with the key-creation page, the
 * home page or the sign-in page, according to the authentication service and the vault. When the
 * key store fails, or the vault holds entries with no key, it shows a failure view with retry and
 * sign-in buttons instead. The text is rebuilt from the stored failure reason on every language
 * change, and the loading label is restyled on every theme change. Halfway through the wait, the
 * file dialogs are prepared.
 */
#include "pages/splash_screen.h"

#include "core/util/file_dialogs.h"
#include "pages/page_routes.h"

#include "core/i18n/l10n.h"
#include "core/i18n/own_texts.h"
#include "core/providers/vault_service.h"
#include "ui/app_style.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"
#include "ui/user_error.h"
#include "widgets/app_icons.h"
#include "widgets/circular_progress.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A fixed 48 by 48 badge that draws the error-outline icon. It reads the current theme's error
// colour on each paint, so it follows theme changes.
class ErrorBadge : public QWidget {
public:
  explicit ErrorBadge(QWidget *parent) : QWidget(parent) { setFixedSize(48, 48); }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    AppIcons::paint(p, AppIcons::Icon::ErrorOutline, QRectF(rect()), AppTheme::current().error);
  }
};

// Replaces `page` on its stack; throws when there is none to replace it on.
void replaceOn(QWidget *page, QWidget *next) {
  // `next` is owned here until the navigator takes it, so it is deleted before throwing.
  Navigator *nav = Navigator::of(page);
  if (!nav || nav->top() != page) {
    delete next;
    throw std::runtime_error("The splash page is not on top of a page stack.");
  }
  nav->replace(next);
}
} // namespace

SplashScreen::SplashScreen(QWidget *parent) : QWidget(parent) {
  setObjectName("splashScreen");
  AppTheme::setSurface(this, "surfaceContainer");
  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(32, 0, 32, 0);

  loadingView_ = new QWidget(this);
  auto *column = new QVBoxLayout(loadingView_);
  column->addStretch(1);
  auto *progress = new CircularProgress(loadingView_);
  column->addWidget(progress, 0, Qt::AlignHCenter);
  column->addSpacing(20);
  loading_ = new QLabel(loadingView_);
  loading_->setObjectName("splashLoading");
  loading_->setTextFormat(Qt::PlainText);
  loading_->setAlignment(Qt::AlignHCenter);
  column->addWidget(loading_);
  column->addStretch(1);
  outer->addWidget(loadingView_);

  // A key store that cannot be reached is not "no master password": the
  // user sees why and tries again; nothing of the vault is touched.
  failureView_ = new QWidget(this);
  auto *failColumn = new QVBoxLayout(failureView_);
  failColumn->addStretch(1);
  failColumn->addWidget(new ErrorBadge(failureView_), 0, Qt::AlignHCenter);
  failColumn->addSpacing(16);
  failure_ = new QLabel(failureView_);
  failure_->setObjectName("splashFailure");
  failure_->setTextFormat(Qt::PlainText);
  failure_->setWordWrap(true);
  failure_->setAlignment(Qt::AlignHCenter);
  AppTheme::setTextRole(failure_, TextRole::bodyLarge);
  failColumn->addWidget(failure_);
  failColumn->addSpacing(24);
  retry_ = new QPushButton(OwnTexts::of().reintentar(), failureView_);
  retry_->setObjectName("splashRetry");
  retry_->setProperty("variant", "outlined");
  retry_->setCursor(Qt::PointingHandCursor);
  failColumn->addWidget(retry_, 0, Qt::AlignHCenter);
  failColumn->addSpacing(8);
  // Starting over goes through the sign-in page's reset, never straight to creation.
  signIn_ = new QPushButton(failureView_);
  signIn_->setObjectName("splashSignIn");
  signIn_->setProperty("variant", "text");
  signIn_->setCursor(Qt::PointingHandCursor);
  failColumn->addWidget(signIn_, 0, Qt::AlignHCenter);
  failColumn->addStretch(1);
  outer->addWidget(failureView_);
  failureView_->hide();
  // Each retry schedules a fresh pair of timers through navigateBasedOnAuth, and so a fresh
  // decision.
  connect(retry_, &QPushButton::clicked, this, [this] {
    failureView_->hide();
    loadingView_->show();
    navigateBasedOnAuth();
  });
  connect(signIn_, &QPushButton::clicked, this, [this] {
    // With no page stack to replace the page on, the click does nothing and the failure view
    // stays.
    try {
      replaceOn(this, PageRoutes::loginPage());
    } catch (const std::exception &) {
    }
  });

  retranslate();
  applyTheme();
  connect(&AppTheme::notifier(), &ThemeNotifier::changed, this, &SplashScreen::applyTheme);
  connect(&LanguageNotifier::instance(), &LanguageNotifier::languageChanged, this,
          &SplashScreen::retranslate);
  navigateBasedOnAuth();
}

// True only while the failure view is visible, that is after showStoreFailure and before a retry.
bool SplashScreen::showsFailure() const {
  return !failureView_->isHidden();
}

void SplashScreen::navigateBasedOnAuth() {
  // The timers use this page as their context, so they do not fire once the page is destroyed.
  QTimer::singleShot(kDecisionDelayMs, this, &SplashScreen::decide);
  // Halfway through the wait, where nothing answers the user yet.
  QTimer::singleShot(kDecisionDelayMs / 2, this, [] { fileDialogs().prepare(); });
}

void SplashScreen::decide() {
  try {
    // Both reads come before any routing, so a SecureStoreError from either one leads to the
    // failure view and no page is built.
    const bool created = authService.isPasswordCreated();
    const bool remember = authService.shouldRememberPassword();
    // A vault with entries and no key is a key store that is locked or was
    // reset, never a first start: creation would set a new key over it.
    if (!created && VaultService::holdsEntries()) {
      showStoreFailure(OwnTexts::of().claveAusente());
      return;
    }
    QWidget *next = nullptr;
    // For example, created false with an empty vault goes to key creation; created and remember
    // with the file present goes home; created with remember false, or with the file missing or
    // empty, goes to sign-in.
    if (!created)
      next = PageRoutes::createKeyPage();
    else if (remember && !VaultService::fileMissingOrEmpty()) // a lost file is told at the sign-in
      next = PageRoutes::homePage();
    else
      next = PageRoutes::loginPage();
    replaceOn(this, next);
  } catch (const SecureStoreError &e) {
    showStoreFailure(userErrorText(e));
  } catch (const std::exception &first) {
    try {
      replaceOn(this, PageRoutes::loginPage());
    } catch (const std::exception &) {
      SnackBar::show(S::of().errorInicializar(userErrorText(first)));
    }
  }
}

void SplashScreen::showStoreFailure(const QString &reason) {
  // The reason is kept so that retranslate can rebuild the failure message in a newly chosen
  // language.
  failureReason_ = reason;
  loadingView_->hide();
  failureView_->show();
  retranslate();
  SnackBar::show(S::of().errorInicializar(reason));
}

void SplashScreen::retranslate() {
  loading_->setText(S::of().cargando());
  failure_->setText(S::of().errorInicializar(failureReason_));
  signIn_->setText(S::of().iniciarSesion());
}

void SplashScreen::applyTheme() {
  // bodyLarge in on-surface-variant at 70 %.
  QColor c = AppTheme::current().onSurfaceVariant;
  // A 0.7 alpha gives the loading text 70 % opacity over the surface.
  c.setAlphaF(0.7f);
  QPalette pal = loading_->palette();
  pal.setColor(QPalette::WindowText, c);
  loading_->setPalette(pal);
  QFont f = loading_->font();
  f.setPixelSize(AppTheme::current().textStyle(TextRole::bodyLarge).size);
  loading_->setFont(f);
}
