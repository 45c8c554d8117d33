#include "pages/splash_screen.h"

#include "components/circular_progress.h"
#include "generated/l10n.h"
#include "utils/app_style.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

SplashScreen::SplashScreen(QWidget *parent) : QWidget(parent) {
  setObjectName("splashScreen");
  AppTheme::setSurface(this, "surfaceContainer");
  auto *column = new QVBoxLayout(this);
  column->addStretch(1);
  auto *progress = new CircularProgress(this);
  column->addWidget(progress, 0, Qt::AlignHCenter);
  column->addSpacing(20);
  loading_ = new QLabel(this);
  loading_->setObjectName("splashLoading");
  loading_->setTextFormat(Qt::PlainText);
  loading_->setAlignment(Qt::AlignHCenter);
  column->addWidget(loading_);
  column->addStretch(1);
  retranslate();
  applyTheme();
  connect(&AppTheme::notifier(), &ThemeNotifier::changed, this, &SplashScreen::applyTheme);
  connect(&LanguageNotifier::instance(), &LanguageNotifier::languageChanged, this,
          &SplashScreen::retranslate);
}

void SplashScreen::retranslate() {
  loading_->setText(S::of().cargando());
}

void SplashScreen::applyTheme() {
  // bodyLarge in on-surface-variant at 70 %.
  QColor c = AppTheme::current().onSurfaceVariant;
  c.setAlphaF(0.7f);
  QPalette pal = loading_->palette();
  pal.setColor(QPalette::WindowText, c);
  loading_->setPalette(pal);
  QFont f = loading_->font();
  f.setPixelSize(AppTheme::current().textStyle(TextRole::bodyLarge).size);
  loading_->setFont(f);
}
