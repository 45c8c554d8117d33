/*
 * A round, raised icon button that paints its own shadow, surface circle and hover, focus or press
 * layer. The widget is larger than the 44 px circle so the shadow fits around it, and one more for
 * it below. Presses run the given callback, and any theme change repaints the button with the new
 * colours.
 */
#include "widgets/circle_icon_button.h"

#include "ui/app_sizes.h"
#include "ui/app_style.h"
#include "ui/keyboard_focus.h"
#include "widgets/custom_card.h"

#include <QPainter>

namespace {
constexpr int kDiameter = 44;
constexpr int kShadowRoom = 6; // around the circle, more below it
} // namespace

CircleIconButton::CircleIconButton(AppIcons::Icon icon, const QString &tooltip,
                                   std::function<void()> onPressed, QWidget *parent)
    : HoverTracked(parent), icon_(icon) {
  setAttribute(Qt::WA_TranslucentBackground);
  setCursor(Qt::PointingHandCursor);
  setToolTip(tooltip);
  nameFromToolTip(this);
  setFocusPolicy(Qt::StrongFocus);
  // Fixed at the size hint, 56 by 58, so layouts never stretch the circle or cut off its shadow.
  setFixedSize(sizeHint());
  FocusRing::install(this, FocusRing::Shape::Ellipse, 0,
                     QMarginsF(kShadowRoom - 2, kShadowRoom - 2, kShadowRoom - 2, kShadowRoom));
  // An empty callback is allowed; the click then does nothing.
  connect(this, &QAbstractButton::clicked, this, [onPressed = std::move(onPressed)] {
    if (onPressed)
      onPressed();
  });
  connect(&AppTheme::notifier(), &ThemeNotifier::changed, this, qOverload<>(&QWidget::update));
}

QSize CircleIconButton::sizeHint() const {
  // 44 plus 6 on each side gives 56 wide; the height has 2 more pixels for the shadow below.
  return QSize(kDiameter + 2 * kShadowRoom, kDiameter + 2 * kShadowRoom + 2);
}

void CircleIconButton::paintEvent(QPaintEvent *) {
  const ThemeData &th = AppTheme::current();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF circle(kShadowRoom, kShadowRoom, kDiameter, kDiameter);
  const double r = kDiameter / 2.0;
  // The shadow deepens to 8 while pressed; otherwise it is half the raised button elevation, in
  // integer division, plus one.
  paintElevation(p, circle, r, isDown() ? 8 : AppSizes::kRaisedButtonElevation / 2 + 1, th.cardShadow);
  p.setPen(Qt::NoPen);
  p.setBrush(th.surfaceContainer);
  p.drawEllipse(circle);
  if (isDown() || hovered() || hasFocus()) {
    QColor layer = th.primary;
    // A press shows a stronger layer (0.16) than hover or focus (0.08).
    layer.setAlphaF(isDown() ? 0.16f : 0.08f);
    p.setBrush(layer);
    p.drawEllipse(circle);
  }
  // The icon is 2 px larger than the standard icon size and centred in the circle.
  const double icon = AppSizes::kIconSize + 2;
  AppIcons::paint(p, icon_,
                  QRectF(circle.center().x() - icon / 2, circle.center().y() - icon / 2, icon, icon),
                  th.accentMark);
}
