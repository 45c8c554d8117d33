/*
 * Draws an on/off switch as a rounded track with a round thumb. The checked state and the current
 * theme choose the colours and the thumb's side, and a focus ring is added when the focus helper
 * reports it shown.
 */
#include "widgets/switch_button.h"

#include "ui/app_style.h"
#include "ui/keyboard_focus.h"

#include <QPainter>

SwitchButton::SwitchButton(QWidget *parent) : QAbstractButton(parent) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setFixedSize(sizeHint());
  FocusRing::track(this);
}

void SwitchButton::paintEvent(QPaintEvent *) {
  const ThemeData &th = AppTheme::current();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF track(2, 6, width() - 4, 16);
  p.setPen(Qt::NoPen);
  p.setBrush(isChecked() ? th.switchTrackOn : th.switchTrackOff);
  p.drawRoundedRect(track, 8, 8);
  const double r = 10;
  // With the fixed 44×28 size the track runs from x 2 to 42, so the thumb's centre is at 32 when
  // checked and at 12 when not. Its radius of 10 overhangs the 16-pixel track.
  const double x = isChecked() ? track.right() - r : track.left() + r;
  p.setBrush(isChecked() ? th.switchThumbOn : th.switchThumbOff);
  // A faint rim keeps the translucent "off" thumb visible on its track.
  p.setPen(QPen(QColor(0, 0, 0, 50), 1));
  p.drawEllipse(QPointF(x, height() / 2.0), r, r);
  if (FocusRing::shown(this))
    FocusRing::paint(p, QRectF(rect()).adjusted(1, 1, -1, -1), FocusRing::Shape::Rounded, 13);
}
