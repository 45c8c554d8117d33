/*
 * paintElevation fakes a shadow by stacking translucent rounded rectangles shifted downwards.
 * CustomCard uses it under a filled rounded body inset by kCardMargin, and lays its children out
 * in a top-aligned column inset by margin plus padding. addWidget decides each child's horizontal
 * alignment from its size policy.
 */
#include "widgets/custom_card.h"

#include "ui/app_sizes.h"
#include "ui/app_style.h"

#include <QPainter>
#include <QVBoxLayout>

void paintElevation(QPainter &p, const QRectF &rect, double radius, int elevation, const QColor &shadow) {
  p.save();
  p.setPen(Qt::NoPen);
  // Rings of falling opacity, offset downwards like light from above.
  const int rings = qMax(1, elevation);
  for (int i = rings; i >= 1; --i) {
    QColor c = shadow;
    // Drawn outermost first. Example at elevation 2: the outer ring, spread 1.5, gets 0.275 of the
    // shadow alpha and the inner ring, spread 0.75, gets 0.55. Overlaps darken towards the body,
    // and both rings shift down 0.7 px.
    c.setAlphaF(static_cast<float>(shadow.alphaF() * 0.55 * (rings - i + 1) / (rings * rings) * 2.0));
    p.setBrush(c);
    const double spread = i * 0.75;
    p.drawRoundedRect(rect.adjusted(-spread, -spread + elevation * 0.35, spread, spread + elevation * 0.35),
                      radius + spread, radius + spread);
  }
  p.restore();
}

CustomCard::CustomCard(const QList<QWidget *> &children, QWidget *parent) : QFrame(parent) {
  setObjectName("customCard");
  setAttribute(Qt::WA_TranslucentBackground);
  column_ = new QVBoxLayout(this);
  // The margin leaves room outside the card body for the shadow; the padding is the space inside
  // it.
  const int outer = AppSizes::kCardMargin + AppSizes::kCardPadding;
  column_->setContentsMargins(outer, outer, outer, outer);
  column_->setSpacing(0);
  // Top alignment keeps the children packed at the top when the card is taller than they need.
  column_->setAlignment(Qt::AlignTop);
  for (QWidget *child : children)
    addWidget(child);
}

void CustomCard::addWidget(QWidget *child) {
  // Start edge: a child that does not fill the width sits on the left.
  const bool fills = child->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag;
  column_->addWidget(child, 0, fills ? Qt::Alignment() : Qt::AlignLeft);
}

void CustomCard::addSpacing(int pixels) {
  column_->addSpacing(pixels);
}

void CustomCard::paintEvent(QPaintEvent *) {
  const ThemeData &th = AppTheme::current();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double m = AppSizes::kCardMargin;
  const QRectF card = QRectF(rect()).adjusted(m, m, -m, -m);
  paintElevation(p, card, AppSizes::kCardRadius, AppSizes::kCardElevation, th.cardShadow);
  p.setPen(Qt::NoPen);
  p.setBrush(th.cardColor);
  p.drawRoundedRect(card, AppSizes::kCardRadius, AppSizes::kCardRadius);
}
