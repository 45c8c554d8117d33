/*
 * Shows a single message bar floating over a window's bottom edge, fading it in and out. The first
 * bar made is the shared instance that the static show() reaches. Each message replaces the text,
 * restarts the timer and fades in. The timeout dismisses the bar by fading it out, after which the
 * fade's finished handler hides the widget unless a new message arrived. The bar follows its
 * window's size through an event filter and paints its rounded background with a shadow inside a
 * kShadow margin.
 */
#include "ui/snack_bar.h"

#include "ui/app_sizes.h"
#include "ui/app_style.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

namespace {
// Clears itself when the bar is destroyed, so show() returns false instead of reaching a deleted
// widget.
QPointer<SnackBar> gInstance;
constexpr int kSideMargin = 15;
constexpr int kBottomMargin = 10;
constexpr int kShadow = 6; // room for the shadow around the bar
} // namespace

SnackBar::SnackBar(QWidget *window) : QWidget(window) {
  if (!gInstance)
    gInstance = this;
  setObjectName("snackBar");
  setAttribute(Qt::WA_TransparentForMouseEvents, false);
  auto *layout = new QHBoxLayout(this);
  layout->setContentsMargins(kShadow + 16, kShadow + 14, kShadow + 16, kShadow + 14);
  label_ = new QLabel(this);
  label_->setTextFormat(Qt::PlainText);
  label_->setWordWrap(true);
  label_->setObjectName("snackBarText");
  layout->addWidget(label_);
  effect_ = new QGraphicsOpacityEffect(this);
  effect_->setOpacity(0.0);
  setGraphicsEffect(effect_);

  timer_ = new QTimer(this);
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, &SnackBar::dismiss);

  fade_ = new QVariantAnimation(this);
  fade_->setDuration(250);
  connect(fade_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant &v) { effect_->setOpacity(v.toDouble()); });
  connect(fade_, &QVariantAnimation::finished, this, [this] {
    if (!showing_)
      QWidget::hide();
  });

  window->installEventFilter(this);
  QWidget::hide();
}

SnackBar::~SnackBar() {
  if (gInstance == this)
    gInstance = nullptr;
}

SnackBar *SnackBar::instance() {
  return gInstance;
}

bool SnackBar::show(const QString &text, int durationMs) {
  if (!gInstance)
    return false;
  gInstance->showMessage(text, durationMs);
  return true;
}

void SnackBar::showMessage(const QString &text, int durationMs) {
  label_->setText(text);
  durationMs_ = durationMs;
  showing_ = true;
  place();
  QWidget::show();
  raise();
  fadeTo(1.0);
  timer_->start(durationMs);
}

void SnackBar::dismiss() {
  timer_->stop();
  if (!showing_)
    return;
  showing_ = false;
  fadeTo(0.0);
}

bool SnackBar::isShowing() const {
  return showing_;
}
QString SnackBar::text() const {
  return showing_ ? label_->text() : QString();
}

void SnackBar::fadeTo(double opacity) {
  fade_->stop();
  // With the bar or its window hidden no frames would show, so the opacity is set at once, and a
  // fade to 0 hides the bar.
  if (!isVisible() || !window()->isVisible()) {
    effect_->setOpacity(opacity);
    if (opacity == 0.0)
      QWidget::hide();
    return;
  }
  fade_->setStartValue(effect_->opacity());
  fade_->setEndValue(opacity);
  fade_->start();
}

void SnackBar::place() {
  QWidget *w = parentWidget();
  if (!w)
    return;
  // For a 400 px wide window: width 382 at x = 9, and the bar drawn 6 px inside it spans 15 to
  // 385. Its bottom edge sits 10 px above the window's.
  const int width = w->width() - 2 * (kSideMargin - kShadow);
  const int height =
      layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height();
  setGeometry(kSideMargin - kShadow, w->height() - kBottomMargin + kShadow - height, width, height);
}

bool SnackBar::eventFilter(QObject *watched, QEvent *event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize)
    place();
  return QWidget::eventFilter(watched, event);
}

void SnackBar::paintEvent(QPaintEvent *) {
  const ThemeData &th = AppTheme::current();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF bar = QRectF(rect()).adjusted(kShadow, kShadow, -kShadow, -kShadow);
  // A soft shadow: a few widening translucent outlines under the bar.
  QColor shadow = th.dark ? QColor(0, 0, 0) : QColor(0x22, 0x28, 0x31);
  for (int i = kShadow; i >= 1; --i) {
    // Outer outlines are fainter. On a light theme i = 6 gives alpha 0.01 and i = 1 gives 0.06; on
    // a dark theme they are about 0.017 and 0.1. Each outline is shifted 2 px down.
    shadow.setAlphaF(0.05f * (kShadow - i + 1) / kShadow * (th.dark ? 2.0f : 1.2f));
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    p.drawRoundedRect(bar.adjusted(-i, -i + 2, i, i + 2), AppSizes::kMessageRadius + i,
                      AppSizes::kMessageRadius + i);
  }
  p.setBrush(th.messageBackground);
  p.drawRoundedRect(bar, AppSizes::kMessageRadius, AppSizes::kMessageRadius);
}
