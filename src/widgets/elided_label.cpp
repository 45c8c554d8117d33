/*
 * Draws one line of plain text, cut at the right with an ellipsis to fit the contents width, while
 * setFullText keeps the whole text as the text, tooltip and accessible name. The size hints
 * measure at most kMeasured characters, through measured(), and boxWidth() adds what the frame and
 * padding take, so a huge text costs no more to lay out than a long one.
 */
#include "widgets/elided_label.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setWordWrap(false);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  setFullText(text);
}

void ElidedLabel::setFullText(const QString &text) {
  setText(text);
  setToolTip(text);
  setAccessibleName(text);
  updateGeometry();
  update();
}

QString ElidedLabel::measured() const {
  const QString &full = text();
  if (full.size() <= kMeasured)
    return full;
  // Never cut a surrogate pair; the ellipsis says there is more.
  int n = kMeasured;
  // Example: with kMeasured at 512, if character 511 is the first half of a pair, the prefix keeps
  // 511 characters rather than 512.
  if (full.at(n - 1).isHighSurrogate())
    --n;
  return full.left(n) + QChar(0x2026);
}

QString ElidedLabel::shownText() const {
  const QRect r = contentsRect();
  // Elision runs on the measured prefix, so a text longer than kMeasured ends in the ellipsis even
  // in a wide row.
  return fontMetrics().elidedText(measured(), Qt::ElideRight, r.width());
}

int ElidedLabel::boxWidth() const {
  // What the frame, margins and a style sheet's padding add around the text.
  if (text().size() <= kMeasured)
    return qMax(0, QLabel::sizeHint().width() - fontMetrics().horizontalAdvance(text()));
  // Above kMeasured the base hint would measure the whole text, so the box is read from the
  // laid-out widget instead: its width less its contents rect.
  return width() - contentsRect().width();
}

QSize ElidedLabel::sizeHint() const {
  if (text().size() <= kMeasured)
    return QLabel::sizeHint();
  const QSize h(fontMetrics().horizontalAdvance(measured()) + boxWidth() + 1,
                QLabel::minimumSizeHint().height());
  return h;
}

QSize ElidedLabel::minimumSizeHint() const {
  // Two letters and an ellipsis set the least width asked for, but never more than the full hint.
  const int some = fontMetrics().horizontalAdvance(QStringLiteral("Ab") + QChar(0x2026));
  const QSize hint = sizeHint();
  return QSize(qMin(hint.width(), some + boxWidth()), hint.height());
}

void ElidedLabel::paintEvent(QPaintEvent *) {
  QPainter p(this);
  drawFrame(&p); // a styled border or fill, as QLabel draws it
  style()->drawItemText(&p, contentsRect(), int(alignment()) | Qt::TextSingleLine, palette(), isEnabled(),
                        shownText(), foregroundRole());
}

void ElidedLabel::changeEvent(QEvent *event) {
  QLabel::changeEvent(event);
  // A new font or style changes every measured width, so the layout must ask for the hints again.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
    updateGeometry();
}
