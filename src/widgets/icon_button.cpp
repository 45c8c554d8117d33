/*
 * Paints a round button: a primary-colour disc while hovered or pressed, and a 24 px icon centred
 * in the widget, coloured by the caller's function or else by the theme's icon colour. Its size is
 * fixed at the 44 by 44 hint, it takes focus only by Tab, and it has an elliptical focus ring.
 */
#include "widgets/icon_button.h"

#include "ui/app_style.h"
#include "ui/keyboard_focus.h"

#include <QPainter>

IconButton::IconButton(AppIcons::Icon icon, const QString &toolTip, QWidget *parent)
    : HoverTracked(parent), icon_(icon) {
  setToolTip(toolTip);
  nameFromToolTip(this);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setFixedSize(sizeHint());
  FocusRing::install(this, FocusRing::Shape::Ellipse, 0, QMarginsF(2, 2, 2, 2));
}

void IconButton::setIconShape(AppIcons::Icon icon) {
  icon_ = icon;
  update();
}

void IconButton::setColorFn(std::function<QColor()> color) {
  color_ = std::move(color);
  update();
}

void IconButton::paintEvent(QPaintEvent *) {
  const ThemeData &th = AppTheme::current();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF disc = QRectF(rect()).adjusted(2, 2, -2, -2);
  if (hovered() || isDown()) {
    QColor c = th.primary;
    // A press shows a stronger disc than hover: 0.16 against 0.09 alpha.
    c.setAlphaF(isDown() ? 0.16f : 0.09f);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(disc);
  }
  const double s = 24;
  const QRectF box(width() / 2.0 - s / 2, height() / 2.0 - s / 2, s, s);
  // The colour is asked for at each paint, so a theme change shows on the next repaint.
  AppIcons::paint(p, icon_, box, color_ ? color_() : th.iconColor);
}
