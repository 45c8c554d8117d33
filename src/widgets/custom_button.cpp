/*
 * A raised push button painted by hand. Fixed margins leave room for the shadow around a rounded
 * body; the fill and label colours follow the disabled, pressed, hover and focus states. The
 * stored onPressed_ runs on clicked, and setOnPressed enables the button only when it holds a
 * callable.
 */
#include "widgets/custom_button.h"

#include "ui/app_sizes.h"
#include "ui/app_style.h"
#include "ui/keyboard_focus.h"
#include "widgets/custom_card.h"

#include <QPainter>

namespace {
// Room around the button for its shadow.
constexpr int kSide = 3, kTop = 2, kBottom = 6;
} // namespace

CustomButton::CustomButton(const QString &text, std::function<void()> onPressed, QWidget *parent)
    : HoverTracked(text, parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  setCursor(Qt::PointingHandCursor);
  // The ring gets a radius one larger and margins one smaller than the shadow room, so it lies 1
  // px outside the body.
  FocusRing::install(this, FocusRing::Shape::Rounded, AppSizes::kRaisedButtonRadius + 1,
                     QMarginsF(kSide - 1, kTop - 1, kSide - 1, kBottom - 1));
  setOnPressed(std::move(onPressed));
  connect(this, &QPushButton::clicked, this, [this] {
    if (onPressed_)
      onPressed_();
  });
}

void CustomButton::setOnPressed(std::function<void()> onPressed) {
  onPressed_ = std::move(onPressed);
  // An empty function disables the button, so the constructor's default {} yields a disabled
  // button.
  setEnabled(static_cast<bool>(onPressed_));
}

QFont CustomButton::labelFont() const {
  QFont f = font();
  f.setPixelSize(14);
  f.setWeight(QFont::Bold);
  return f;
}

QSize CustomButton::sizeHint() const {
  const QFontMetrics fm(labelFont());
  // Width is the label plus 24 px on each side, at least 64, plus the shadow sides. Example: a 40
  // px label gives 88 + 6 = 94. Height is kButtonHeight plus 8 px.
  return QSize(qMax(64, fm.horizontalAdvance(text()) + 48) + 2 * kSide,
               AppSizes::kButtonHeight + kTop + kBottom);
}

QSize CustomButton::minimumSizeHint() const {
  // The minimum ignores the text, so a squeezed button can clip its label.
  return QSize(64 + 2 * kSide, AppSizes::kButtonHeight + kTop + kBottom);
}

void CustomButton::paintEvent(QPaintEvent *) {
  const ThemeData &th = AppTheme::current();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF body = QRectF(rect()).adjusted(kSide, kTop, -kSide, -kBottom);
  const double r = AppSizes::kRaisedButtonRadius;
  // The label in the on-surface-variant colour where that reads on the fill;
  // the theme's filled-button pair makes sure one does (see filled()).
  QColor fg = th.raisedButtonForeground;
  QColor bg = th.raisedButtonBackground;
  // A disabled button gets onSurface at 12% opacity for the fill and 38% for the label, and no
  // shadow.
  if (!isEnabled()) {
    bg = th.onSurface;
    bg.setAlphaF(0.12f);
    fg = th.onSurface;
    fg.setAlphaF(0.38f);
  } else {
    // Pressing deepens the shadow by two elevation steps.
    paintElevation(p, body, r,
                   isDown() ? AppSizes::kRaisedButtonElevation + 2 : AppSizes::kRaisedButtonElevation,
                   th.cardShadow);
    if (isDown())
      bg = th.raisedButtonPressed;
    else if (hovered() || hasFocus())
      bg = th.raisedButtonHover;
  }
  p.setPen(Qt::NoPen);
  p.setBrush(bg);
  p.drawRoundedRect(body, r, r);
  p.setFont(labelFont());
  p.setPen(fg);
  p.drawText(body, Qt::AlignCenter, text());
}
