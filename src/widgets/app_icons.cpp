/*
 * Draws a fixed set of line icons by hand with QPainter paths on a 24-unit grid. paint() maps the
 * grid onto the given box, draws a few icons itself and hands every other value to pageIcon and,
 * when that reports it unknown, to entryIcon; a value none of them knows draws nothing. Shared
 * helpers set a round-capped pen or a plain brush, build a star and build arrows with two
 * 45-degree barbs. icon() renders the same drawing into transparent pixmaps at two device pixel
 * ratios and bundles them into a QIcon.
 */
#include "widgets/app_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>

namespace AppIcons {

namespace {

// An almond outline with a round pupil, on a 24-unit grid.
void eye(QPainter &p, const QColor &color) {
  // The four curves meet at (1.5, 12) and (22.5, 12) and bulge to y 4.5 and 19.5, so the almond
  // spans nearly the whole grid width.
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

// Round caps and joins make line ends and corners round; 1.9 units is the default width.
QPen line(const QColor &color, double width = 1.9) {
  return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Outline only: the brush is cleared so a closed path is not filled.
void stroke(QPainter &p, const QColor &color, const QPainterPath &path, double width = 1.9) {
  p.setPen(line(color, width));
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
}

// Fill only: no pen, so the shape is not widened by an outline.
void fill(QPainter &p, const QColor &color, const QPainterPath &path) {
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  p.drawPath(path);
}

// Ten points alternate between radius 9.3 for the tips and 4.1 for the notches, 36 degrees apart
// starting straight up, around (12, 12.8). The first tip lies at (12, 3.5) and the two lowest
// reach about y 20.3, so the star sits slightly below the grid centre.
QPainterPath star() {
  QPainterPath path;
  for (int i = 0; i < 10; ++i) {
    const double r = i % 2 ? 4.1 : 9.3;
    const double a = (-90 + i * 36) * M_PI / 180.0;
    const QPointF pt(12 + r * std::cos(a), 12.8 + r * std::sin(a));
    if (i == 0)
      path.moveTo(pt);
    else
      path.lineTo(pt);
  }
  path.closeSubpath();
  return path;
}

// Builds a shaft from `from` to `to` and a head at `to`: a line from the tip back toward `from`,
// cut to `head` units and turned 45 degrees each way about the tip, gives the two barb ends.
// Example: ArrowUp from (12, 20) to (12, 4.5) with head 6.5 gets barbs at about (7.4, 9.1) and
// (16.6, 9.1).
QPainterPath arrow(QPointF from, QPointF to, double head = 5.0) {
  QPainterPath path;
  path.moveTo(from);
  path.lineTo(to);
  const QLineF shaft(to, from);
  QLineF a = shaft;
  a.setLength(head);
  a.setAngle(shaft.angle() + 45);
  QLineF b = shaft;
  b.setLength(head);
  b.setAngle(shaft.angle() - 45);
  path.moveTo(a.p2());
  path.lineTo(to);
  path.lineTo(b.p2());
  return path;
}

// The entry screens' icons, outlined in the manner of the Material set.
void entryIcon(QPainter &p, Icon icon, const QColor &c) {
  QPainterPath path;
  switch (icon) {
  case Icon::Star:
    fill(p, c, star());
    return;
  case Icon::StarOutline:
    stroke(p, c, star(), 1.8);
    return;
  case Icon::Code:
    // Two chevrons as open three-point lines, the left one pointing at x 3 and the right one at x
    // 21.
    path.moveTo(8.5, 6.5);
    path.lineTo(3, 12);
    path.lineTo(8.5, 17.5);
    path.moveTo(15.5, 6.5);
    path.lineTo(21, 12);
    path.lineTo(15.5, 17.5);
    stroke(p, c, path, 2.0);
    return;
  case Icon::StickyNote:
    // A page with its lower-right corner cut from (20, 14.5) to (14.5, 20), a fold drawn back into
    // that corner, and two text lines.
    path.moveTo(4, 4);
    path.lineTo(20, 4);
    path.lineTo(20, 14.5);
    path.lineTo(14.5, 20);
    path.lineTo(4, 20);
    path.closeSubpath();
    path.moveTo(20, 14.5);
    path.lineTo(14.5, 14.5);
    path.lineTo(14.5, 20);
    path.moveTo(7.5, 8.5);
    path.lineTo(16.5, 8.5);
    path.moveTo(7.5, 12);
    path.lineTo(12.5, 12);
    stroke(p, c, path, 1.8);
    return;
  case Icon::List:
    // The lines are stroked first, then the path is reset so the bullets at x 4.8 are filled
    // rather than outlined.
    for (double y : {6.5, 12.0, 17.5}) {
      path.moveTo(9, y);
      path.lineTo(20.5, y);
    }
    stroke(p, c, path, 1.9);
    path = QPainterPath();
    for (double y : {6.5, 12.0, 17.5})
      path.addEllipse(QPointF(4.8, y), 1.35, 1.35);
    fill(p, c, path);
    return;
  case Icon::Server:
    // Two rounded units stacked 3 units apart; each gets a filled light and a thinner slot line in
    // separate passes.
    path.addRoundedRect(QRectF(3.5, 3.5, 17, 7), 1.6, 1.6);
    path.addRoundedRect(QRectF(3.5, 13.5, 17, 7), 1.6, 1.6);
    stroke(p, c, path, 1.8);
    path = QPainterPath();
    path.addEllipse(QPointF(7.2, 7), 1.2, 1.2);
    path.addEllipse(QPointF(7.2, 17), 1.2, 1.2);
    fill(p, c, path);
    path = QPainterPath();
    path.moveTo(11, 7);
    path.lineTo(17, 7);
    path.moveTo(11, 17);
    path.lineTo(17, 17);
    stroke(p, c, path, 1.6);
    return;
  case Icon::Database:
    // Qt arc angles run counter-clockwise from 3 o'clock, with 270 at the bottom, so a 180-degree
    // sweep from 180 draws the lower half of an ellipse: the bottom rim here and the middle band
    // at y 12. The top is a full ellipse.
    path.addEllipse(QRectF(4.5, 3, 15, 5));
    path.moveTo(4.5, 5.5);
    path.lineTo(4.5, 18.5);
    path.arcTo(QRectF(4.5, 16, 15, 5), 180, 180);
    path.lineTo(19.5, 5.5);
    path.moveTo(4.5, 12);
    path.arcTo(QRectF(4.5, 9.5, 15, 5), 180, 180);
    stroke(p, c, path, 1.8);
    return;
  case Icon::Key:
    // A ring on the left, a shaft out to x 21 with a bend down at its end, and one tooth at x
    // 17.5.
    path.addEllipse(QPointF(7.5, 12), 4, 4);
    path.moveTo(11.5, 12);
    path.lineTo(21, 12);
    path.lineTo(21, 15.5);
    path.moveTo(17.5, 12);
    path.lineTo(17.5, 15);
    stroke(p, c, path, 1.9);
    return;
  case Icon::Person:
    // A head circle above shoulders closed along y 20.
    path.addEllipse(QPointF(12, 8), 3.8, 3.8);
    path.moveTo(4.5, 20);
    path.cubicTo(4.5, 15.5, 8.5, 14, 12, 14);
    path.cubicTo(15.5, 14, 19.5, 15.5, 19.5, 20);
    path.closeSubpath();
    stroke(p, c, path, 1.8);
    return;
  case Icon::Email:
    // An envelope with its flap as a V meeting at (12, 12.8).
    path.addRoundedRect(QRectF(3, 5.5, 18, 13), 1.8, 1.8);
    path.moveTo(3.8, 7);
    path.lineTo(12, 12.8);
    path.lineTo(20.2, 7);
    stroke(p, c, path, 1.8);
    return;
  case Icon::Title:
    path.moveTo(5, 6);
    path.lineTo(19, 6);
    path.moveTo(12, 6);
    path.lineTo(12, 19.5);
    stroke(p, c, path, 2.4);
    return;
  case Icon::TextSnippet:
    // A page with its top-right corner cut diagonally and three text lines, the last one shorter.
    path.moveTo(5, 4);
    path.lineTo(14.5, 4);
    path.lineTo(19, 8.5);
    path.lineTo(19, 20);
    path.lineTo(5, 20);
    path.closeSubpath();
    path.moveTo(8.5, 11);
    path.lineTo(15.5, 11);
    path.moveTo(8.5, 14);
    path.lineTo(15.5, 14);
    path.moveTo(8.5, 17);
    path.lineTo(13, 17);
    stroke(p, c, path, 1.7);
    return;
  case Icon::Computer:
    path.addRoundedRect(QRectF(3, 4.5, 18, 12), 1.5, 1.5);
    path.moveTo(8, 20);
    path.lineTo(16, 20);
    path.moveTo(12, 16.5);
    path.lineTo(12, 20);
    stroke(p, c, path, 1.8);
    return;
  case Icon::Numbers:
    // Two slanted verticals crossing two horizontals make the number sign.
    path.moveTo(9.5, 4);
    path.lineTo(8, 20);
    path.moveTo(16, 4);
    path.lineTo(14.5, 20);
    path.moveTo(4.5, 9);
    path.lineTo(20, 9);
    path.moveTo(4, 15);
    path.lineTo(19.5, 15);
    stroke(p, c, path, 1.8);
    return;
  case Icon::Cloud:
    // CloudUpload and CloudDownload in paint() repeat this outline with a thinner pen.
    path.moveTo(7, 19);
    path.cubicTo(3.5, 19, 2.5, 16.5, 2.5, 15);
    path.cubicTo(2.5, 12.5, 4.5, 11, 6.5, 11);
    path.cubicTo(7, 7.5, 9.5, 5, 12.5, 5);
    path.cubicTo(16, 5, 18, 8, 18.3, 10.5);
    path.cubicTo(20.5, 10.7, 21.5, 12.8, 21.5, 14.5);
    path.cubicTo(21.5, 17, 19.5, 19, 17, 19);
    path.closeSubpath();
    stroke(p, c, path, 1.8);
    return;
  case Icon::Copy:
    // The front sheet is a rounded rectangle; the sheet behind shows only as an L along its top
    // and left, rounded at the corner by quadTo.
    path.addRoundedRect(QRectF(8.5, 7.5, 11, 13), 1.8, 1.8);
    path.moveTo(15.5, 4);
    path.lineTo(6.5, 4);
    path.quadTo(4.5, 4, 4.5, 6);
    path.lineTo(4.5, 16.5);
    stroke(p, c, path, 1.8);
    return;
  case Icon::MoreVert:
    for (double y : {5.5, 12.0, 18.5})
      path.addEllipse(QPointF(12, y), 1.9, 1.9);
    fill(p, c, path);
    return;
  case Icon::Delete:
    // A lid line with a handle above it, a can tapering from 12 units wide to 10, and two grooves.
    path.moveTo(4, 6.5);
    path.lineTo(20, 6.5);
    path.moveTo(9, 6.5);
    path.lineTo(9.5, 4);
    path.lineTo(14.5, 4);
    path.lineTo(15, 6.5);
    path.moveTo(6, 6.5);
    path.lineTo(7, 20);
    path.lineTo(17, 20);
    path.lineTo(18, 6.5);
    path.moveTo(10, 10.5);
    path.lineTo(10, 16);
    path.moveTo(14, 10.5);
    path.lineTo(14, 16);
    stroke(p, c, path, 1.8);
    return;
  case Icon::EditNote:
    // Three lines of text and a pencil across their end.
    path.moveTo(4, 7);
    path.lineTo(14, 7);
    path.moveTo(4, 11);
    path.lineTo(14, 11);
    path.moveTo(4, 15);
    path.lineTo(9, 15);
    path.moveTo(12, 20);
    path.lineTo(12, 17.5);
    path.lineTo(18, 11.5);
    path.lineTo(20.5, 14);
    path.lineTo(14.5, 20);
    path.closeSubpath();
    stroke(p, c, path, 1.8);
    return;
  case Icon::Search:
    // The handle starts at (14.5, 14.5), about 6.4 units from the centre, just outside the 6-unit
    // lens.
    path.addEllipse(QPointF(10, 10), 6, 6);
    path.moveTo(14.5, 14.5);
    path.lineTo(20.5, 20.5);
    stroke(p, c, path, 2.0);
    return;
  case Icon::Close:
    path.moveTo(6, 6);
    path.lineTo(18, 18);
    path.moveTo(18, 6);
    path.lineTo(6, 18);
    stroke(p, c, path, 2.0);
    return;
  case Icon::Menu:
    for (double y : {6.5, 12.0, 17.5}) {
      path.moveTo(3.5, y);
      path.lineTo(20.5, y);
    }
    stroke(p, c, path, 2.0);
    return;
  case Icon::Grid:
    // Four 6.5-unit squares at x and y 4 and 13.5, leaving a 3-unit gap between them.
    for (double x : {4.0, 13.5})
      for (double y : {4.0, 13.5})
        path.addRoundedRect(QRectF(x, y, 6.5, 6.5), 1.2, 1.2);
    stroke(p, c, path, 1.8);
    return;
  case Icon::Label:
    // A tag with rounded left corners and a point at (21, 12).
    path.moveTo(3.5, 7);
    path.quadTo(3.5, 5.5, 5, 5.5);
    path.lineTo(15.5, 5.5);
    path.lineTo(21, 12);
    path.lineTo(15.5, 18.5);
    path.lineTo(5, 18.5);
    path.quadTo(3.5, 18.5, 3.5, 17);
    path.closeSubpath();
    stroke(p, c, path, 1.8);
    return;
  case Icon::Sort:
    // Three lines shortening from 17 to 11 to 5 units.
    path.moveTo(3.5, 6.5);
    path.lineTo(20.5, 6.5);
    path.moveTo(3.5, 12);
    path.lineTo(14.5, 12);
    path.moveTo(3.5, 17.5);
    path.lineTo(8.5, 17.5);
    stroke(p, c, path, 2.0);
    return;
  case Icon::Add:
    path.moveTo(12, 4.5);
    path.lineTo(12, 19.5);
    path.moveTo(4.5, 12);
    path.lineTo(19.5, 12);
    stroke(p, c, path, 2.1);
    return;
  case Icon::ArrowUp:
    stroke(p, c, arrow(QPointF(12, 20), QPointF(12, 4.5), 6.5), 2.0);
    return;
  case Icon::ArrowDown:
    stroke(p, c, arrow(QPointF(12, 4), QPointF(12, 19.5), 6.5), 2.0);
    return;
  case Icon::Download:
  case Icon::Upload:
    if (icon == Icon::Upload) { // the same drawing, turned upside down
      // The flip maps y to 24 - y; paint() restores the painter afterwards, so it does not outlast
      // this icon.
      p.translate(0, 24);
      p.scale(1, -1);
    }
    // An arrow down to y 15 over an open tray whose sides rise from y 20 to 15.5.
    path = arrow(QPointF(12, 3.5), QPointF(12, 15), 5.5);
    path.moveTo(4.5, 15.5);
    path.lineTo(4.5, 20);
    path.lineTo(19.5, 20);
    path.lineTo(19.5, 15.5);
    stroke(p, c, path, 1.9);
    return;
  case Icon::Sync:
    // Two 160-degree arcs of one circle leave 20-degree gaps at 0 and 180 degrees; the second pass
    // adds an arrowhead at each gap.
    path.moveTo(19.2, 9.5);
    path.arcTo(QRectF(4.5, 4.5, 15, 15), 20, 160);
    path.moveTo(4.8, 14.5);
    path.arcTo(QRectF(4.5, 4.5, 15, 15), 200, 160);
    stroke(p, c, path, 1.9);
    path = QPainterPath();
    path.moveTo(20.5, 5.5);
    path.lineTo(19.6, 10.2);
    path.lineTo(15.2, 8.6);
    path.moveTo(3.5, 18.5);
    path.lineTo(4.4, 13.8);
    path.lineTo(8.8, 15.4);
    stroke(p, c, path, 1.9);
    return;
  case Icon::Settings: {
    // 32 points, 11.25 degrees apart and offset by -5.6 degrees: in each group of four, two sit on
    // radius 9.6 and two on 7.2, which gives eight flat-topped teeth. The centre hole is a
    // separate subpath.
    const int teeth = 8;
    for (int i = 0; i < teeth * 4; ++i) {
      const double a = (i * 360.0 / (teeth * 4) - 5.6) * M_PI / 180.0;
      const double r = (i % 4 < 2) ? 9.6 : 7.2;
      const QPointF pt(12 + r * std::cos(a), 12 + r * std::sin(a));
      if (i == 0)
        path.moveTo(pt);
      else
        path.lineTo(pt);
    }
    path.closeSubpath();
    path.addEllipse(QPointF(12, 12), 3.1, 3.1);
    stroke(p, c, path, 1.7);
    return;
  }
  case Icon::Logout:
    // A bracket open on the right, with an arrow leaving through the opening.
    path.moveTo(10, 4);
    path.lineTo(5.5, 4);
    path.quadTo(4, 4, 4, 5.5);
    path.lineTo(4, 18.5);
    path.quadTo(4, 20, 5.5, 20);
    path.lineTo(10, 20);
    path.addPath(arrow(QPointF(9.5, 12), QPointF(20.5, 12), 5));
    stroke(p, c, path, 1.9);
    return;
  case Icon::ArrowBack:
    stroke(p, c, arrow(QPointF(20, 12), QPointF(4.5, 12), 7), 2.0);
    return;
  default:
    return;
  }
}

// The settings, tag and about pages' icons, in the same outlined manner.
bool pageIcon(QPainter &p, Icon icon, const QColor &c) {
  // Returns false for icons it does not draw, so paint() can try entryIcon next.
  QPainterPath path;
  switch (icon) {
  case Icon::Timer:
    // A face centred at (12, 13.5) with one hand pointing up, a button above and a stub at the
    // upper right.
    path.addEllipse(QPointF(12, 13.5), 7.8, 7.8);
    path.moveTo(12, 13.5);
    path.lineTo(12, 9);
    path.moveTo(9.5, 2.8);
    path.lineTo(14.5, 2.8);
    path.moveTo(18.2, 6.2);
    path.lineTo(19.6, 4.8);
    stroke(p, c, path, 1.9);
    return true;
  case Icon::Power:
    // The arc starts at 135 degrees and sweeps 270, leaving a 90-degree gap centred on the top,
    // where the vertical bar stands.
    path.moveTo(12, 3);
    path.lineTo(12, 11.5);
    path.moveTo(7.2, 6.2);
    path.arcTo(QRectF(3.5, 4.5, 17, 17), 135, 270);
    stroke(p, c, path, 2.0);
    return true;
  case Icon::Shield:
    // A shield outline with a check mark inside, both at 1.8 units.
    path.moveTo(12, 2.8);
    path.lineTo(19.5, 5.8);
    path.lineTo(19.5, 11);
    path.cubicTo(19.5, 15.8, 16.3, 19.6, 12, 21.2);
    path.cubicTo(7.7, 19.6, 4.5, 15.8, 4.5, 11);
    path.lineTo(4.5, 5.8);
    path.closeSubpath();
    stroke(p, c, path, 1.8);
    path = QPainterPath();
    path.moveTo(8.6, 12);
    path.lineTo(11, 14.4);
    path.lineTo(15.6, 9.6);
    stroke(p, c, path, 1.8);
    return true;
  case Icon::Brightness: {
    // A ring whose right half is filled: the arc from 90 degrees sweeping -180 runs clockwise
    // through 3 o'clock, and closing it draws the chord back up the middle. Eight rays run from
    // radius 6.6 to 9.2, 45 degrees apart.
    path.addEllipse(QPointF(12, 12), 4.2, 4.2);
    stroke(p, c, path, 1.8);
    QPainterPath half;
    half.moveTo(12, 7.8);
    half.arcTo(QRectF(7.8, 7.8, 8.4, 8.4), 90, -180);
    half.closeSubpath();
    fill(p, c, half);
    QPainterPath rays;
    for (int i = 0; i < 8; ++i) {
      const double a = i * M_PI / 4;
      rays.moveTo(12 + 6.6 * std::cos(a), 12 + 6.6 * std::sin(a));
      rays.lineTo(12 + 9.2 * std::cos(a), 12 + 9.2 * std::sin(a));
    }
    stroke(p, c, rays, 1.8);
    return true;
  }
  case Icon::Language:
    // A globe: outline, a 3.8-wide ellipse as the meridian, the equator and two parallels at y 7.5
    // and 16.5.
    path.addEllipse(QPointF(12, 12), 9, 9);
    path.addEllipse(QPointF(12, 12), 3.8, 9);
    path.moveTo(3, 12);
    path.lineTo(21, 12);
    path.moveTo(4.6, 7.5);
    path.lineTo(19.4, 7.5);
    path.moveTo(4.6, 16.5);
    path.lineTo(19.4, 16.5);
    stroke(p, c, path, 1.6);
    return true;
  case Icon::Palette: {
    // An outline with a thumb notch at the lower right, then four filled dots along the upper
    // part.
    path.moveTo(12, 3);
    path.cubicTo(6.8, 3, 3, 6.9, 3, 12);
    path.cubicTo(3, 17, 7, 21, 12, 21);
    path.cubicTo(13.2, 21, 13.8, 20.2, 13.5, 19.2);
    path.cubicTo(13.1, 17.8, 13.7, 16.5, 15.5, 16.5);
    path.lineTo(17, 16.5);
    path.cubicTo(19.4, 16.5, 21, 14.6, 21, 12.2);
    path.cubicTo(21, 7, 17, 3, 12, 3);
    stroke(p, c, path, 1.8);
    QPainterPath dots;
    for (const QPointF &d : {QPointF(7.5, 11.5), QPointF(9.8, 7.6), QPointF(14.4, 7.6), QPointF(16.8, 11.3)})
      dots.addEllipse(d, 1.4, 1.4);
    fill(p, c, dots);
    return true;
  }
  case Icon::Moon: {
    // A filled crescent: a disc of radius 8.5 minus a disc of radius 7.2 shifted up and right to
    // (16.5, 8).
    QPainterPath disc;
    disc.addEllipse(QPointF(12, 12), 8.5, 8.5);
    QPainterPath bite;
    bite.addEllipse(QPointF(16.5, 8), 7.2, 7.2);
    fill(p, c, disc.subtracted(bite));
    return true;
  }
  case Icon::Sun: {
    // A filled disc of radius 4.6 with eight rays from radius 7 to 9.6.
    QPainterPath disc;
    disc.addEllipse(QPointF(12, 12), 4.6, 4.6);
    fill(p, c, disc);
    for (int i = 0; i < 8; ++i) {
      const double a = i * M_PI / 4;
      path.moveTo(12 + 7.0 * std::cos(a), 12 + 7.0 * std::sin(a));
      path.lineTo(12 + 9.6 * std::cos(a), 12 + 9.6 * std::sin(a));
    }
    stroke(p, c, path, 1.9);
    return true;
  }
  case Icon::Verified: {
    // Sixteen points 22.5 degrees apart alternate between radii 9.6 and 7.6, giving an eight-lobed
    // seal. The tick is turned into a 2-unit outline with QPainterPathStroker and subtracted, so
    // it shows as a cut-out in the filled seal.
    QPainterPath badge;
    for (int i = 0; i < 16; ++i) {
      const double r = i % 2 ? 7.6 : 9.6;
      const double a = (-90 + i * 22.5) * M_PI / 180.0;
      const QPointF pt(12 + r * std::cos(a), 12 + r * std::sin(a));
      if (i == 0)
        badge.moveTo(pt);
      else
        badge.lineTo(pt);
    }
    badge.closeSubpath();
    QPainterPath tick;
    tick.moveTo(8.2, 12.2);
    tick.lineTo(10.9, 14.9);
    tick.lineTo(16, 9.6);
    QPainterPathStroker stroker;
    stroker.setWidth(2.0);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    fill(p, c, badge.subtracted(stroker.createStroke(tick)));
    return true;
  }
  case Icon::Bug:
    // A rounded body with a head arc, two feelers, three legs on each side and a centre seam.
    path.addRoundedRect(QRectF(7, 8, 10, 12.5), 5, 5);
    path.moveTo(9, 8.5);
    path.cubicTo(9, 5.5, 15, 5.5, 15, 8.5);
    path.moveTo(9.5, 5);
    path.lineTo(8, 3.2);
    path.moveTo(14.5, 5);
    path.lineTo(16, 3.2);
    for (double y : {11.0, 14.5, 18.0}) {
      path.moveTo(7, y);
      path.lineTo(3.8, y - 0.8);
      path.moveTo(17, y);
      path.lineTo(20.2, y - 0.8);
    }
    path.moveTo(12, 10.5);
    path.lineTo(12, 19);
    stroke(p, c, path, 1.7);
    return true;
  case Icon::Edit:
    // A pencil as a closed outline with a band line across it near the upper end.
    path.moveTo(4, 20);
    path.lineTo(4.6, 16.2);
    path.lineTo(15.8, 5);
    path.lineTo(19, 8.2);
    path.lineTo(7.8, 19.4);
    path.closeSubpath();
    path.moveTo(13.6, 7.2);
    path.lineTo(16.8, 10.4);
    stroke(p, c, path, 1.8);
    return true;
  case Icon::Fingerprint:
    // Three arcs of radii 3, 5.8 and 8.6 around (12, 13) each start at 200 degrees and sweep 220
    // clockwise to 340, so all are open along the bottom; arcMoveTo starts each one without a
    // joining line.
    for (double r : {3.0, 5.8, 8.6}) {
      const QRectF box(12 - r, 13 - r, 2 * r, 2 * r);
      path.arcMoveTo(box, 200);
      path.arcTo(box, 200, -220);
    }
    path.moveTo(12, 13);
    path.lineTo(12, 17.5);
    stroke(p, c, path, 1.6);
    return true;
  case Icon::CloudSync: {
    path.moveTo(7, 18.5);
    path.cubicTo(3.8, 18.5, 2.5, 16, 2.5, 14.2);
    path.cubicTo(2.5, 11.8, 4.4, 10, 6.6, 10);
    path.cubicTo(7.4, 6.9, 9.6, 5.5, 12.2, 5.5);
    path.cubicTo(15.6, 5.5, 18, 8, 18.2, 11);
    path.cubicTo(20.2, 11.2, 21.5, 12.8, 21.5, 14.8);
    path.cubicTo(21.5, 16.9, 19.9, 18.5, 17.6, 18.5);
    path.closeSubpath();
    stroke(p, c, path, 1.7);
    // Two opposing arrows with 2.4-unit heads inside the cloud, drawn thinner than the outline.
    QPainterPath arrows = arrow(QPointF(9, 12.5), QPointF(15, 12.5), 2.4);
    arrows.addPath(arrow(QPointF(15, 15.5), QPointF(9, 15.5), 2.4));
    stroke(p, c, arrows, 1.5);
    return true;
  }
  default:
    return false;
  }
}

} // namespace

void paint(QPainter &p, Icon icon, const QRectF &box, const QColor &color) {
  // save and restore keep the translation, scale and pen changes inside this call. The grid scales
  // by box width/24 and height/24 separately, so a non-square box stretches the icon; a 48-unit
  // box makes each grid unit 2 units.
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(box.topLeft());
  p.scale(box.width() / 24.0, box.height() / 24.0);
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
    // A ring of radius 9.2 with a filled dot above a rounded stem; ErrorOutline below has the same
    // ring with the stem above the dot.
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
    // Sweeping -180 from 180 draws the shackle's top half-circle from left to right.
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
    // The keyhole, a circle with a slot below it, is cut out of the filled body.
    p.drawPath(body.subtracted(hole));
    break;
  }
  case Icon::Restore: {
    // A clock face drawn as an open arc that runs back, with its arrowhead.
    p.setPen(QPen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // The arc starts at 9 o'clock and sweeps 300 degrees clockwise, stopping at 240 and leaving a
    // gap at the lower left; the head sits at the start point on the left.
    const QRectF face(5, 4, 16, 16);
    QPainterPath arc;
    arc.arcMoveTo(face, 180);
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
  case Icon::CloudUpload:
  case Icon::CloudDownload: {
    // Only the arrow direction differs between upload and download.
    QPainterPath cloud;
    cloud.moveTo(7, 19);
    cloud.cubicTo(3.5, 19, 2.5, 16.5, 2.5, 15);
    cloud.cubicTo(2.5, 12.5, 4.5, 11, 6.5, 11);
    cloud.cubicTo(7, 7.5, 9.5, 5, 12.5, 5);
    cloud.cubicTo(16, 5, 18, 8, 18.3, 10.5);
    cloud.cubicTo(20.5, 10.7, 21.5, 12.8, 21.5, 14.5);
    cloud.cubicTo(21.5, 17, 19.5, 19, 17, 19);
    cloud.closeSubpath();
    stroke(p, color, cloud, 1.7);
    const bool up = icon == Icon::CloudUpload;
    stroke(p, color,
           up ? arrow(QPointF(12, 16.5), QPointF(12, 10), 3.2)
              : arrow(QPointF(12, 9.5), QPointF(12, 16), 3.2),
           1.7);
    break;
  }
  case Icon::Paste: {
    QPainterPath board;
    // A board outline with a filled clip over its top edge.
    board.addRoundedRect(QRectF(5, 5, 14, 16), 2, 2);
    stroke(p, color, board, 1.8);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(9, 3, 6, 4), 1.2, 1.2);
    fill(p, color, clip);
    break;
  }
  case Icon::Warning: {
    // The mark is subtracted from the filled triangle, so the exclamation mark shows as a cut-out.
    QPainterPath tri;
    tri.moveTo(12, 3);
    tri.lineTo(22, 20.5);
    tri.lineTo(2, 20.5);
    tri.closeSubpath();
    QPainterPath mark;
    mark.addRoundedRect(QRectF(11, 9, 2, 6.2), 0.6, 0.6);
    mark.addEllipse(QPointF(12, 17.6), 1.2, 1.2);
    fill(p, color, tri.subtracted(mark));
    break;
  }
  case Icon::Home: { // a house: roof, walls and a door
    QPainterPath house;
    house.moveTo(3, 11.5);
    house.lineTo(12, 3.5);
    house.lineTo(21, 11.5);
    house.moveTo(5.5, 9.5);
    house.lineTo(5.5, 20.5);
    house.lineTo(18.5, 20.5);
    house.lineTo(18.5, 9.5);
    house.moveTo(10, 20.5);
    house.lineTo(10, 14.5);
    house.lineTo(14, 14.5);
    house.lineTo(14, 20.5);
    stroke(p, color, house, 1.9);
    break;
  }
  case Icon::ErrorOutline:
    p.setPen(QPen(color, 1.9));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(12, 12), 9.2, 9.2);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(10.95, 6.6, 2.1, 7.2), 0.6, 0.6);
    p.drawEllipse(QPointF(12, 16.6), 1.25, 1.25);
    break;
  case Icon::Symbols: { // an asterisk beside a percent sign
    QPainterPath path;
    for (int i = 0; i < 3; ++i) {
      const double a = (90 + i * 60) * M_PI / 180.0;
      path.moveTo(7.5 + 4.2 * std::cos(a), 9 + 4.2 * std::sin(a));
      path.lineTo(7.5 - 4.2 * std::cos(a), 9 - 4.2 * std::sin(a));
    }
    path.moveTo(20, 12);
    path.lineTo(12.5, 21);
    stroke(p, color, path, 1.8);
    p.setPen(line(color, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(13.6, 13.4), 1.5, 1.5);
    p.drawEllipse(QPointF(19, 19.6), 1.5, 1.5);
    break;
  }
  default:
    // When pageIcon declines, entryIcon gets the value, and its default case draws nothing.
    if (!pageIcon(p, icon, color))
      entryIcon(p, icon, color);
    break;
  }
  p.restore();
}

QIcon icon(Icon which, const QColor &color, int size) {
  // Example: size 18 gives an 18×18 pixmap at ratio 1 and a 36×36 one at ratio 2, and the painter
  // draws in logical units either way. The transparent fill is needed because a new QPixmap's
  // contents are uninitialized, and the painter is ended before the pixmap is added.
  QIcon result;
  for (const qreal dpr : {1.0, 2.0}) {
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paint(p, which, QRectF(0, 0, size, size), color);
    p.end();
    result.addPixmap(pm);
  }
  return result;
}

} // namespace AppIcons
