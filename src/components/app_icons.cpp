/*
 * Draws a fixed set of icons as vector paths with QPainter, without image files. paint maps a
 * 24-unit design grid onto any box and draws the chosen icon in one colour. icon renders that same
 * drawing into transparent pixmaps at 1x and 2x device pixel ratio and packs them into a QIcon.
 * Shapes are stroked with round caps and filled only where a solid mark is needed.
 */
#include "components/app_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace AppIcons {

namespace {

// An almond outline with a round pupil, on a 24-unit grid.
void eye(QPainter &p, const QColor &color) {
  QPainterPath outline;
  outline.moveTo(1.5, 12);
  outline.cubicTo(4.0, 6.2, 8.0, 4.5, 12, 4.5);
  outline.cubicTo(16.0, 4.5, 20.0, 6.2, 22.5, 12);
  outline.cubicTo(20.0, 17.8, 16.0, 19.5, 12, 19.5);
  outline.cubicTo(8.0, 19.5, 4.0, 17.8, 1.5, 12);
  p.setPen(QPen(color, 1.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(outline);
  p.drawEllipse(QPointF(12, 12), 3.4, 3.4);
}

} // namespace

void paint(QPainter &p, Icon icon, const QRectF &box, const QColor &color) {
  // save and restore leave the caller's pen, brush, render hints and transform as they were.
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(box.topLeft());
  // For a 48 x 48 box the scale is 2, so the grid point (12, 12) lands 24 px right of and below
  // the box's top-left; a non-square box stretches the icon.
  p.scale(box.width() / 24.0, box.height() / 24.0);
  // An icon value not listed here draws nothing.
  switch (icon) {
  case Icon::Eye:
    eye(p, color);
    break;
  case Icon::EyeOff:
    eye(p, color);
    // The slash, with a gap cut on one side so it reads over the outline.
    p.setPen(QPen(color, 1.9, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(3.5, 3.5), QPointF(20.5, 20.5));
    break;
  case Icon::InfoOutline: {
    p.setPen(QPen(color, 1.9));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(12, 12), 9.2, 9.2);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QPointF(12, 7.9), 1.25, 1.25);
    p.drawRoundedRect(QRectF(10.95, 10.3, 2.1, 7.0), 0.6, 0.6);
    break;
  }
  case Icon::Lock: {
    p.setPen(QPen(color, 2.0, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath shackle;
    shackle.moveTo(7.5, 10.5);
    shackle.lineTo(7.5, 7.5);
    // The arc starts at the left end (180 degrees) and sweeps -180, clockwise over the top, down
    // to the right leg at x 16.5.
    shackle.arcTo(QRectF(7.5, 3, 9, 9), 180, -180);
    shackle.lineTo(16.5, 10.5);
    p.drawPath(shackle);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    QPainterPath body;
    body.addRoundedRect(QRectF(4.5, 10, 15, 11), 2.2, 2.2);
    QPainterPath hole;
    hole.addEllipse(QPointF(12, 14.6), 1.6, 1.6);
    hole.addRect(QRectF(11.3, 15, 1.4, 3.2));
    // The keyhole is subtracted from the body, so it shows whatever lies behind the icon rather
    // than a second colour.
    p.drawPath(body.subtracted(hole));
    break;
  }
  case Icon::Key: {
    // A bow ring on the left, the shaft with two bits to the right.
    p.setPen(QPen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(7, 12), 4.2, 4.2);
    QPainterPath shaft;
    shaft.moveTo(11.2, 12);
    shaft.lineTo(21.5, 12);
    shaft.lineTo(21.5, 15.5);
    shaft.moveTo(17.5, 12);
    shaft.lineTo(17.5, 14.5);
    p.drawPath(shaft);
    break;
  }
  case Icon::Restore: {
    // A clock face drawn as an open arc that runs back, with its arrowhead.
    p.setPen(QPen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QRectF face(5, 4, 16, 16);
    QPainterPath arc;
    arc.arcMoveTo(face, 180);
    // The -300 degree sweep leaves a 60-degree gap; the arrowhead sits at the arc's start on the
    // left, near (5, 12).
    arc.arcTo(face, 180, -300);
    p.drawPath(arc);
    QPainterPath head;
    head.moveTo(2.2, 9.6);
    head.lineTo(5, 12.6);
    head.lineTo(7.9, 9.7);
    p.drawPath(head);
    QPainterPath hands;
    hands.moveTo(13, 8);
    hands.lineTo(13, 12.5);
    hands.lineTo(16, 14.3);
    p.drawPath(hands);
    break;
  }
  case Icon::Check: {
    p.setPen(QPen(color, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath tick;
    tick.moveTo(4.5, 12.5);
    tick.lineTo(9.5, 17.5);
    tick.lineTo(19.5, 7);
    p.drawPath(tick);
    break;
  }
  case Icon::Close:
    p.setPen(QPen(color, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(6, 6), QPointF(18, 18));
    p.drawLine(QPointF(18, 6), QPointF(6, 18));
    break;
  case Icon::ErrorOutline:
    p.setPen(QPen(color, 1.9));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(12, 12), 9.2, 9.2);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // The mirror of InfoOutline: the bar above, the dot below.
    p.drawRoundedRect(QRectF(10.95, 6.6, 2.1, 7.2), 0.6, 0.6);
    p.drawEllipse(QPointF(12, 16.6), 1.25, 1.25);
    break;
  }
  p.restore();
}

QIcon icon(Icon which, const QColor &color, int size) {
  QIcon result;
  for (const qreal dpr : {1.0, 2.0}) {
    // For size 24 the pixmaps are 24 x 24 and 48 x 48 pixels; with the ratio set, both paint on
    // the same 24-unit logical box.
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    // A new pixmap's content is undefined, so it is cleared to transparent first.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paint(p, which, QRectF(0, 0, size, size), color);
    // The painter must finish before the pixmap is added to the icon.
    p.end();
    result.addPixmap(pm);
  }
  return result;
}

} // namespace AppIcons
