/*
 * Draws an outlined info icon that can play an attention sequence and calls a callback when it is
 * pressed by mouse, keyboard or an accessibility action. Three 0-to-1 value animations and a
 * single-shot timer are chained through their finished and timeout signals: a scale pulse, then a
 * first sideways nudge, a pause and a second nudge. Each animation's value change only schedules a
 * repaint, and paintEvent reads the current values through scale() and shift(). The sequence
 * starts only from setTrigger, when the flag turns from false to true.
 */
#include "widgets/animated_info_button.h"

#include "ui/keyboard_focus.h"

#include "ui/app_sizes.h"
#include "widgets/app_icons.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>
#include <QtMath>
#include <algorithm>

namespace {

// Read as the button it is, and pressed as one.
class InfoButtonAccessible : public QAccessibleWidget {
public:
  // Exposes the widget with the Button role, so assistive tools offer it the press action besides
  // focus.
  explicit InfoButtonAccessible(QWidget *button) : QAccessibleWidget(button, QAccessible::Button) {}
  QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
  // The press action becomes a synthetic Space key press sent to the widget, so it goes through
  // keyPressEvent and calls the same callback as the keyboard; any other action is left to the
  // base class.
  void doAction(const QString &action) override {
    if (action != pressAction()) {
      QAccessibleWidget::doAction(action);
      return;
    }
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(widget(), &press);
  }
};

// Installed once per process from the constructor; it answers only for this class name and returns
// null for every other object, so those are left to the other factories and the default handling.
QAccessibleInterface *infoButtonAccessible(const QString &className, QObject *object) {
  if (className == QLatin1String("AnimatedInfoButton") && object && object->isWidgetType())
    return new InfoButtonAccessible(static_cast<QWidget *>(object));
  return nullptr;
}

// The elastic-out curve of period 0.4.
double elasticOut(double t) {
  // Worked values: at t = 0 the sine argument is -π/2, giving 0; at t = 0.2 the factor is 0.25 and
  // the sine is 1, giving 1.25; at t = 1 the factor is 2^-10 and the sine is 1, giving about
  // 1.001, so the curve overshoots 1 and settles near it.
  constexpr double period = 0.4;
  const double s = period / 4.0;
  return std::pow(2.0, -10.0 * t) * std::sin((t - s) * (2.0 * M_PI) / period) + 1.0;
}

// A cubic Bézier ease-out with control points (0, 0) and (0.58, 1); the curve is built on the
// first call and shared by all later calls.
double easeOut(double t) {
  static const QEasingCurve curve = [] {
    QEasingCurve c(QEasingCurve::BezierSpline);
    c.addCubicBezierSegment(QPointF(0.0, 0.0), QPointF(0.58, 1.0), QPointF(1, 1));
    return c;
  }();
  return curve.valueForProgress(t);
}

// Each animation runs its value from 0 to 1 over `ms` milliseconds, is owned by `owner` and
// repaints it on every value change.
QVariantAnimation *controller(QWidget *owner, int ms) {
  auto *a = new QVariantAnimation(owner);
  a->setStartValue(0.0);
  a->setEndValue(1.0);
  a->setDuration(ms);
  QObject::connect(a, &QVariantAnimation::valueChanged, owner, [owner] { owner->update(); });
  return a;
}

double valueOf(const QVariantAnimation *a) {
  return a->currentValue().toDouble();
}

// Stopping first lets a running animation restart from the chosen end: a Forward run starts at 0
// and a Backward run starts at 1 and goes down to 0.
void run(QVariantAnimation *a, QAbstractAnimation::Direction dir) {
  a->stop();
  a->setDirection(dir);
  a->start();
}

} // namespace

AnimatedInfoButton::AnimatedInfoButton(std::function<void()> onPressed, const QString &tooltip, bool trigger,
                                       const QColor &color, QWidget *parent)
    : QWidget(parent), onPressed_(std::move(onPressed)), trigger_(trigger), color_(color) {
  // The static makes only the first button constructed install the factory; later buttons skip it.
  static const bool accessibleInstalled = [] {
    QAccessible::installFactory(&infoButtonAccessible);
    return true;
  }();
  (void)accessibleInstalled;
  setToolTip(tooltip);
  nameFromToolTip(this);
  setFocusPolicy(Qt::StrongFocus);
  FocusRing::install(this, FocusRing::Shape::Ellipse, 0, QMarginsF(2, 2, 2, 2));
  setCursor(Qt::PointingHandCursor);
  // Fixed at the 48 × 48 size hint, which holds the 20-pixel-radius highlight disc drawn around
  // the centre.
  setFixedSize(sizeHint());

  // Durations: the scale pulse takes 200 ms each way, each nudge 150 ms each way, and the pause
  // 100 ms.
  scaleController_ = controller(this, 200);
  firstTapController_ = controller(this, 150);
  secondTapController_ = controller(this, 150);
  pause_ = new QTimer(this);
  pause_->setSingleShot(true);
  pause_->setInterval(100);

  // The handlers react only to Forward runs, so the Backward runs they start end each step instead
  // of looping. The pulse shrinks while the first nudge moves out; the pause starts with the first
  // nudge's return, so the second nudge begins while the first is still coming back, and shift()
  // draws the larger of the two.
  connect(scaleController_, &QAbstractAnimation::finished, this, [this] {
    if (scaleController_->direction() == QAbstractAnimation::Forward) {
      run(scaleController_, QAbstractAnimation::Backward);
      run(firstTapController_, QAbstractAnimation::Forward);
    }
  });
  connect(firstTapController_, &QAbstractAnimation::finished, this, [this] {
    if (firstTapController_->direction() == QAbstractAnimation::Forward) {
      run(firstTapController_, QAbstractAnimation::Backward);
      pause_->start();
    }
  });
  connect(pause_, &QTimer::timeout, this, [this] { run(secondTapController_, QAbstractAnimation::Forward); });
  connect(secondTapController_, &QAbstractAnimation::finished, this, [this] {
    if (secondTapController_->direction() == QAbstractAnimation::Forward)
      run(secondTapController_, QAbstractAnimation::Backward);
  });
}

// Only a false-to-true change plays; setting true again while already true starts nothing, and the
// constructor's initial value plays nothing either.
void AnimatedInfoButton::setTrigger(bool trigger) {
  const bool was = trigger_;
  trigger_ = trigger;
  if (trigger && !was)
    triggerAnimation();
}

void AnimatedInfoButton::setColor(const QColor &color) {
  color_ = color;
  update();
}

// The pause timer counts too, so the whole chain from pulse to the second nudge's return reports
// as playing.
bool AnimatedInfoButton::isPlaying() const {
  return scaleController_->state() == QAbstractAnimation::Running ||
         firstTapController_->state() == QAbstractAnimation::Running ||
         secondTapController_->state() == QAbstractAnimation::Running || pause_->isActive();
}

void AnimatedInfoButton::triggerAnimation() {
  run(scaleController_, QAbstractAnimation::Forward);
}

// Example: value 0 gives 1.0; at value 0.2 elasticOut is 1.25, so the icon is drawn 1.375 times
// its size; at value 1 it is about 1.3.
double AnimatedInfoButton::scale() const {
  return 1.0 + 0.3 * elasticOut(valueOf(scaleController_));
}

// The shift in logical pixels is 3 times the larger eased nudge value, so it ranges from 0 to 3.
double AnimatedInfoButton::shift() const {
  return 3.0 * std::max(easeOut(valueOf(firstTapController_)), easeOut(valueOf(secondTapController_)));
}

void AnimatedInfoButton::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF c = QRectF(rect()).center();
  // A translucent disc in the icon colour marks hover, focus or press, drawn stronger while
  // pressed.
  if (hovered_ || pressed_ || hasFocus()) {
    QColor layer = color_;
    layer.setAlphaF(pressed_ ? 0.12f : 0.08f);
    p.setPen(Qt::NoPen);
    p.setBrush(layer);
    p.drawEllipse(c, 20, 20);
  }
  // Translating to the centre before scaling makes the pulse grow around the centre, and the shift
  // moves the icon only to the right.
  p.translate(c.x() + shift(), c.y());
  p.scale(scale(), scale());
  const double half = AppSizes::kIconSize / 2.0;
  AppIcons::paint(p, AppIcons::Icon::InfoOutline, QRectF(-half, -half, 2 * half, 2 * half), color_);
}

void AnimatedInfoButton::mousePressEvent(QMouseEvent *event) {
  if (event->button() == Qt::LeftButton) {
    pressed_ = true;
    update();
  }
}

void AnimatedInfoButton::mouseReleaseEvent(QMouseEvent *event) {
  // A release counts only after a left press on this widget and only inside it, so dragging off
  // before releasing cancels the press.
  if (event->button() != Qt::LeftButton || !pressed_)
    return;
  pressed_ = false;
  update();
  if (rect().contains(event->position().toPoint()) && onPressed_)
    onPressed_();
}

void AnimatedInfoButton::keyPressEvent(QKeyEvent *event) {
  // Space, Return and Enter press the button; other keys, and these keys when there is no
  // callback, go on to QWidget.
  if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      onPressed_) {
    onPressed_();
    return;
  }
  QWidget::keyPressEvent(event);
}

void AnimatedInfoButton::enterEvent(QEnterEvent *) {
  hovered_ = true;
  update();
}

void AnimatedInfoButton::leaveEvent(QEvent *) {
  hovered_ = false;
  update();
}
