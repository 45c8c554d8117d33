/*
 * Draws a row of equal-width destinations itself and keeps one invisible, focusable tab button per
 * destination for the keyboard and the accessibility tree. setDestinations grows or shrinks that
 * button list to match the destinations, and setCurrentIndex checks only the current button. Both
 * a mouse release on the bar and a click on a button only emit tapped; neither changes the current
 * index, which stays with the caller. destinationRect is the one geometry source for button
 * layout, hit testing and painting, so all three always agree.
 */
#include "widgets/bottom_nav_bar.h"

#include "ui/accessible_names.h"
#include "ui/app_style.h"
#include "ui/keyboard_focus.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
// Paints nothing (the bar paints every destination) and lets the mouse
// through to the bar; it is there for the keyboard and the accessibility tree.
class NavItem : public QAbstractButton {
public:
  explicit NavItem(QWidget *parent) : QAbstractButton(parent) {
    setObjectName("bottomNavItem");
    // Clicks pass through to the bar, so the bar's own release and hover handling is the mouse
    // path for every destination.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::TabFocus);
    FocusRing::track(this);
    // A tab, checked (and selected) while it is the current one.
    setCheckable(true);
    AccessibleNames::setRole(this, QAccessible::PageTab);
  }

protected:
  // Only the bar chooses the current tab: a press asks for it.
  void nextCheckState() override {}
  void paintEvent(QPaintEvent *) override {}
  void focusInEvent(QFocusEvent *event) override {
    QAbstractButton::focusInEvent(event);
    // The bar paints this item's focus ring, so the bar must repaint when focus arrives or leaves.
    parentWidget()->update();
  }
  void focusOutEvent(QFocusEvent *event) override {
    QAbstractButton::focusOutEvent(event);
    parentWidget()->update();
  }
};
} // namespace

BottomNavBar::BottomNavBar(QWidget *parent) : QWidget(parent) {
  setObjectName("bottomNavBar");
  setFixedHeight(76);
  setMouseTracking(true);
  setCursor(Qt::PointingHandCursor);
  AccessibleNames::setRole(this, QAccessible::PageTabList);
}

void BottomNavBar::setDestinations(const QList<Destination> &destinations) {
  destinations_ = destinations;
  // Buttons are only removed from or added at the end, so the index each remaining button captured
  // still matches its position.
  while (items_.size() > destinations_.size())
    delete items_.takeLast();
  while (items_.size() < destinations_.size()) {
    auto *item = new NavItem(this);
    // Captured by value, so a later click reports the position the button had when it was created.
    const int index = static_cast<int>(items_.size());
    connect(item, &QAbstractButton::clicked, this, [this, index] { emit tapped(index); });
    item->show();
    items_.append(item);
  }
  for (int i = 0; i < destinations_.size(); ++i) {
    items_[i]->setText(destinations_[i].label);
    items_[i]->setAccessibleName(destinations_[i].label);
    // If current_ is out of range, no item is checked.
    items_[i]->setChecked(i == current_);
  }
  layoutItems();
  update();
}

void BottomNavBar::setCurrentIndex(int index) {
  const int before = current_;
  current_ = index;
  for (int i = 0; i < items_.size(); ++i)
    items_[i]->setChecked(i == current_);
  // Both the old and the new tab get a state-change event; value() yields null for an out-of-range
  // index, so that side is skipped.
  if (before != current_ && QAccessible::isActive()) {
    for (int i : {before, current_}) {
      if (QAbstractButton *item = items_.value(i)) {
        QAccessible::State changed;
        changed.checked = true;
        changed.selected = true;
        QAccessibleStateChangeEvent event(item, changed);
        QAccessible::updateAccessibility(&event);
      }
    }
  }
  update();
}

QRect BottomNavBar::destinationRect(int index) const {
  // qMax avoids dividing by zero with no destinations. For a width of 400 and 3 destinations, w is
  // 133 and the last rect takes the remainder, 400 - 266 = 134.
  const int n = qMax(1, static_cast<int>(destinations_.size()));
  const int w = width() / n;
  return QRect(index * w, 0, index == n - 1 ? width() - index * w : w, height());
}

void BottomNavBar::layoutItems() {
  for (int i = 0; i < items_.size(); ++i)
    items_[i]->setGeometry(destinationRect(i));
}

void BottomNavBar::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  layoutItems();
}

void BottomNavBar::mouseReleaseEvent(QMouseEvent *event) {
  // The rects do not overlap, so at most one tapped is emitted per release; a release outside
  // every rect emits nothing.
  for (int i = 0; i < destinations_.size(); ++i)
    if (destinationRect(i).contains(event->position().toPoint()))
      emit tapped(i);
}

void BottomNavBar::mouseMoveEvent(QMouseEvent *event) {
  // Stays -1 when the pointer is over no destination, and a repaint happens only when the hovered
  // index changes.
  int h = -1;
  for (int i = 0; i < destinations_.size(); ++i)
    if (destinationRect(i).contains(event->position().toPoint()))
      h = i;
  if (h != hover_) {
    hover_ = h;
    update();
  }
}

void BottomNavBar::leaveEvent(QEvent *) {
  hover_ = -1;
  update();
}

void BottomNavBar::paintEvent(QPaintEvent *) {
  const ThemeData &th = AppTheme::current();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), th.navBackground);
  QColor unselected = th.onSurface;
  unselected.setAlphaF(0.62f);
  for (int i = 0; i < destinations_.size(); ++i) {
    const QRect r = destinationRect(i);
    const bool selected = i == current_;
    // A 60 by 30 pill centred on the destination, from y 10 to 40, holding the highlight, the
    // focus ring and the icon.
    const QRectF pill(r.center().x() - 30, 10, 60, 30);
    if (selected || i == hover_) {
      QColor c = th.primary;
      // The selected highlight is stronger on the dark theme (0.28 against 0.20); hover alone uses
      // 0.08.
      c.setAlphaF(selected ? (th.dark ? 0.28f : 0.20f) : 0.08f);
      p.setPen(Qt::NoPen);
      p.setBrush(c);
      p.drawRoundedRect(pill, 15, 15);
    }
    if (FocusRing::shown(items_.value(i)))
      FocusRing::paint(p, pill.adjusted(-3, -3, 3, 3), FocusRing::Shape::Rounded, 18);
    const AppIcons::Icon icon = destinations_[i].icon;
    // A selected StarOutline destination is drawn as the filled Star.
    AppIcons::paint(p, selected && icon == AppIcons::Icon::StarOutline ? AppIcons::Icon::Star : icon,
                    QRectF(pill.center().x() - 12, pill.center().y() - 12, 24, 24),
                    selected ? th.navSelected : unselected);
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(selected ? QFont::Bold : QFont::Medium);
    p.setFont(f);
    p.setPen(selected ? th.navSelected : unselected);
    // The label sits 4 px below the pill, inset 2 px on each side and elided to fit that width.
    p.drawText(QRectF(r.left() + 2, pill.bottom() + 4, r.width() - 4, 20), Qt::AlignHCenter | Qt::AlignTop,
               p.fontMetrics().elidedText(destinations_[i].label, Qt::ElideRight, r.width() - 4));
  }
}
