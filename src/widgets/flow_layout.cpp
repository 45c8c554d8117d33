/*
 * Lays its items left to right and starts a new line when the next item would cross the right
 * edge, with gap_ between items and between lines. One arrange pass serves both heightForWidth,
 * which only counts the height, and setGeometry, which also places each item. The layout owns the
 * items it is given and deletes them when it is destroyed. Its size hint is only the largest item
 * minimum, so a parent may make it as narrow as its widest minimum.
 */
#include "widgets/flow_layout.h"

#include <QWidget>

FlowLayout::FlowLayout(QWidget *parent, int spacing) : QLayout(parent), gap_(spacing) {
  setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
  // takeAt(0) returns null once the list is empty, which ends the loop.
  while (QLayoutItem *item = takeAt(0))
    delete item;
}

void FlowLayout::addItem(QLayoutItem *item) {
  items_.append(item);
}

QLayoutItem *FlowLayout::itemAt(int index) const {
  return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index) {
  return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

int FlowLayout::heightForWidth(int width) const {
  return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const {
  QSize size;
  // The largest minimum of any single item, not their sum: a narrow layout stacks them one per
  // line.
  for (const QLayoutItem *item : items_)
    size = size.expandedTo(item->minimumSize());
  const QMargins m = contentsMargins();
  return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
  return minimumSize();
}

void FlowLayout::setGeometry(const QRect &rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

int FlowLayout::arrange(const QRect &rect, bool apply) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  int x = area.x(), y = area.y(), lineHeight = 0;
  for (QLayoutItem *item : items_) {
    // Never wider than the row: a long item shrinks (an elided chip) instead
    // of pushing the row, and the page, past the window.
    QSize hint = item->sizeHint();
    // Example: a 900 px hint in a 600 px row becomes 600, unless the item's minimum is larger, in
    // which case the minimum wins.
    hint.setWidth(qMax(qMin(hint.width(), area.width()), item->minimumSize().width()));
    // An item that starts a line is never moved down, even when it is too wide for the row.
    if (x > area.x() && x + hint.width() > area.right() + 1) {
      x = area.x();
      y += lineHeight + gap_;
      lineHeight = 0;
    }
    if (apply)
      item->setGeometry(QRect(QPoint(x, y), hint));
    x += hint.width() + gap_;
    lineHeight = qMax(lineHeight, hint.height());
  }
  // Height measured from the top of rect: the top margin is inside area's y, and the bottom margin
  // is added here.
  return y + lineHeight - rect.y() + contentsMargins().bottom();
}
