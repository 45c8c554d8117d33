/*
 * A spinner that draws one turning arc whose length grows and then shrinks. A looping animation
 * sweeps phase_ from 0 to 1, writing it and repainting on each step; paintEvent turns phase_ into
 * the arc. Showing the widget starts the loop and hiding it stops it, while setPhase stops it and
 * pins a fixed phase.
 */
#include "widgets/circular_progress.h"

#include "ui/app_style.h"

#include <QPainter>
#include <QVariantAnimation>
#include <QtMath>

CircularProgress::CircularProgress(QWidget *parent) : QWidget(parent) {
  setFixedSize(sizeHint());
  spin_ = new QVariantAnimation(this);
  spin_->setStartValue(0.0);
  spin_->setEndValue(1.0);
  // One 0-to-1 loop holds two grow-and-shrink cycles of 1333 ms each, because paintEvent doubles
  // phase_.
  spin_->setDuration(1333 * 2);
  // A loop count of -1 repeats until stopped.
  spin_->setLoopCount(-1);
  connect(spin_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
    phase_ = v.toDouble();
    update();
  });
}

void CircularProgress::setPhase(double phase) {
  // Stopped first so the next animation step does not overwrite the pinned phase.
  spin_->stop();
  phase_ = phase;
  update();
}

void CircularProgress::showEvent(QShowEvent *) {
  spin_->start();
}
void CircularProgress::hideEvent(QHideEvent *) {
  spin_->stop();
}

void CircularProgress::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double stroke = 4.0;
  // Inset by half the stroke plus 2 px so the round caps stay inside the widget.
  const QRectF r = QRectF(rect()).adjusted(stroke / 2 + 2, stroke / 2 + 2, -stroke / 2 - 2, -stroke / 2 - 2);
  // Two half-cycles: the head runs ahead (arc grows), then the tail catches up.
  const double cycle = std::fmod(phase_ * 2.0, 1.0);
  // Example at phase 0.3: cycle 0.6, so grow is 1 and shrink is 0.2; ease(0.2) is 0.104, giving a
  // head of 270 and a tail of about 28.
  const double grow = cycle < 0.5 ? cycle * 2.0 : 1.0;
  const double shrink = cycle < 0.5 ? 0.0 : (cycle - 0.5) * 2.0;
  const auto ease = [](double x) { return x * x * (3 - 2 * x); };
  const double head = ease(grow) * 270.0;
  const double tail = ease(shrink) * 270.0;
  // The extra 270 in the second half keeps the arc continuous. Just before 0.5 the start is
  // 90-360-270, and at 0.5 it is 90-630-0; both are -540.
  const double rotation = phase_ * 720.0 + (phase_ * 2.0 >= 1.0 ? 270.0 : 0.0);
  const double start = 90.0 - rotation - tail;
  // The span is negative, so the arc is drawn clockwise, and it is never shorter than 10 degrees.
  const double span = -(qMax(10.0, head - tail));
  p.setPen(QPen(AppTheme::current().progress, stroke, Qt::SolidLine, Qt::RoundCap));
  p.drawArc(r, qRound(start * 16), qRound(span * 16));
}
