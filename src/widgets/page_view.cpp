/*
 * Places its pages in a row, each as wide as the view and shifted by a fractional offset counted
 * in pages, and shows only those that overlap the viewport. jumpToPage sets the offset at once,
 * while settle animates it to a whole page. Drags and sideways wheel scrolls are caught by an
 * event filter installed on every page and on each widget later added beneath them, so a swipe
 * works wherever it begins. current_ is the page reported by pageChanged, and it changes before an
 * animation ends.
 */
#include "widgets/page_view.h"

#include "ui/navigator.h"

#include <QChildEvent>
#include <QMouseEvent>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <cmath>

PageView::PageView(QWidget *parent) : QWidget(parent) {
  setObjectName("pageView");
  anim_ = new QVariantAnimation(this);
  anim_->setDuration(250);
  anim_->setEasingCurve(QEasingCurve::OutCubic);
  connect(anim_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant &v) { setOffset(v.toDouble()); });
}

void PageView::addPage(QWidget *page) {
  page->setParent(this);
  pages_.append(page);
  watch(page);
  // Places the new page at the current offset before it is shown.
  setOffset(offset_);
  page->show();
}

void PageView::watch(QObject *object) {
  object->installEventFilter(this);
  // Walks the whole widget tree below, since mouse events reach the innermost child rather than
  // the page.
  for (QObject *child : object->children())
    if (child->isWidgetType())
      watch(child);
}

void PageView::setOffset(double offset) {
  offset_ = offset;
  const int w = width();
  for (int i = 0; i < pages_.size(); ++i) {
    const double x = (i - offset_) * w;
    // Example: at offset 0.4, pages 0 and 1 are both in view (distances 0.4 and 0.6), with page 1
    // starting at 0.6 of the width.
    const bool inView = std::abs(i - offset_) < 1.0;
    QWidget *p = pages_[i];
    // pageRevealed fires only for a page that was hidden, and before it becomes visible.
    if (inView && !p->isVisibleTo(this))
      emit pageRevealed(i);
    p->setGeometry(static_cast<int>(std::lround(x)), 0, w, height());
    p->setVisible(inView);
  }
}

void PageView::resizeEvent(QResizeEvent *) {
  setOffset(offset_);
}

void PageView::jumpToPage(int index) {
  if (index < 0 || index >= pages_.size())
    return;
  anim_->stop();
  setOffset(index);
  if (index != current_) {
    current_ = index;
    emit pageChanged(index);
  }
}

void PageView::animateToPage(int index) {
  if (!Navigator::animationsEnabled())
    return jumpToPage(index);
  settle(index);
}

void PageView::settle(int target) {
  // Clamped, so a swipe or wheel past either end settles on the first or the last page.
  target = std::clamp(target, 0, static_cast<int>(pages_.size()) - 1);
  anim_->stop();
  anim_->setStartValue(offset_);
  anim_->setEndValue(static_cast<double>(target));
  anim_->start();
  if (target != current_) {
    current_ = target;
    emit pageChanged(target);
  }
}

bool PageView::eventFilter(QObject *, QEvent *event) {
  switch (event->type()) {
  case QEvent::ChildAdded: {
    QObject *child = static_cast<QChildEvent *>(event)->child();
    if (child->isWidgetType())
      watch(child);
    return false;
  }
  case QEvent::MouseButtonPress: {
    auto *m = static_cast<QMouseEvent *>(event);
    if (m->button() == Qt::LeftButton) {
      pressAt_ = m->globalPosition();
      dragging_ = false;
    }
    return false;
  }
  case QEvent::MouseMove: {
    auto *m = static_cast<QMouseEvent *>(event);
    if (!pressAt_ || !(m->buttons() & Qt::LeftButton) || width() <= 0)
      return false;
    const QPointF d = m->globalPosition() - *pressAt_;
    // A drag starts only after more than 14 px sideways, with the horizontal movement more than
    // twice the vertical, so taps and vertical scrolling pass through.
    if (!dragging_ && std::abs(d.x()) > 14 && std::abs(d.x()) > 2 * std::abs(d.y())) {
      dragging_ = true;
      dragOffset_ = offset_;
      anim_->stop();
    }
    if (!dragging_)
      return false;
    // Dragging right moves back: a 300 px drag in a 600 px view, started at offset 1, gives 0.5.
    setOffset(std::clamp(dragOffset_ - d.x() / width(), 0.0, double(pages_.size() - 1)));
    // Consumed, so the child under the pointer sees no moves while dragging.
    return true;
  }
  case QEvent::MouseButtonRelease: {
    if (!pressAt_)
      return false;
    const bool wasDragging = dragging_;
    pressAt_.reset();
    dragging_ = false;
    if (!wasDragging)
      return false;
    // Past a fifth of the width the swipe carries on to the next page.
    const double moved = offset_ - current_;
    int target = current_;
    // Example: released at offset 1.25 from page 1, the view moves on to page 2; released at 1.15,
    // it returns to page 1.
    if (moved > 0.2)
      target = current_ + 1;
    else if (moved < -0.2)
      target = current_ - 1;
    settle(target);
    return true; // the drag is no tap
  }
  case QEvent::Wheel: {
    auto *w = static_cast<QWheelEvent *>(event);
    const QPoint delta = w->angleDelta();
    if (std::abs(delta.x()) <= std::abs(delta.y()))
      return false;
    wheelX_ += delta.x();
    // The sideways wheel adds up until 240 units, two usual notches, and then turns one page; a
    // negative sum goes forward.
    if (std::abs(wheelX_) >= 240) {
      settle(current_ + (wheelX_ < 0 ? 1 : -1));
      wheelX_ = 0;
    }
    // Mostly horizontal wheel events are consumed even below the threshold.
    return true;
  }
  default:
    return false;
  }
}
