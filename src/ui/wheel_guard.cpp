#include "ui/wheel_guard.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

bool isGuardedType(const QWidget *w) {
  if (qobject_cast<const QAbstractSlider *>(w))
    return !qobject_cast<const QScrollBar *>(w); // scroll bars are for scrolling
  return qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
         qobject_cast<const QCalendarWidget *>(w);
}

bool hasKeyboardFocus(const QWidget *control) {
  const QWidget *focus = QApplication::focusWidget();
  return focus && (focus == control || control->isAncestorOf(focus));
}

// Hands the wheel to the widgets above `control`, as an ignored event would
// travel, until one takes it.
void passUp(QWidget *control, QWheelEvent *event) {
  QPointF pos = event->position();
  QWidget *from = control;
  while (!from->isWindow() && from->parentWidget()) {
    pos = from->mapToParent(pos);
    QWidget *up = from->parentWidget();
    QWheelEvent copy(pos, event->globalPosition(), event->pixelDelta(), event->angleDelta(), event->buttons(),
                     event->modifiers(), event->phase(), event->inverted(), event->source());
    copy.ignore();
    QCoreApplication::sendEvent(up, &copy);
    if (copy.isAccepted())
      return;
    from = up;
  }
}

} // namespace

void WheelGuard::install() {
  static QPointer<WheelGuard> guard;
  if (guard || !qApp)
    return;
  guard = new WheelGuard(qApp);
  qApp->installEventFilter(guard);
  // Controls polished before now still take the focus from the wheel.
  for (QWidget *w : QApplication::allWidgets())
    if (isGuardedType(w) && w->focusPolicy() == Qt::WheelFocus)
      w->setFocusPolicy(Qt::StrongFocus);
}

QWidget *WheelGuard::guardedControl(QWidget *widget) {
  // Up to the window only: a combo box's open list is a window of its own.
  for (QWidget *w = widget; w; w = w->parentWidget()) {
    if (isGuardedType(w))
      return w;
    if (w->isWindow())
      break;
  }
  return nullptr;
}

bool WheelGuard::eventFilter(QObject *watched, QEvent *event) {
  if (!watched->isWidgetType())
    return false;
  auto *widget = static_cast<QWidget *>(watched);
  if (event->type() == QEvent::Polish) {
    // The wheel would otherwise hand such a control the focus first, and then change it.
    if (isGuardedType(widget) && widget->focusPolicy() == Qt::WheelFocus)
      widget->setFocusPolicy(Qt::StrongFocus);
    return false;
  }
  if (event->type() != QEvent::Wheel)
    return false;
  QWidget *control = guardedControl(widget);
  if (!control || hasKeyboardFocus(control))
    return false;
  auto *wheel = static_cast<QWheelEvent *>(event);
  // Mapped from the widget that got it to the control, then passed on above it.
  QWheelEvent atControl(widget->mapTo(control, wheel->position()), wheel->globalPosition(),
                        wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(), wheel->modifiers(),
                        wheel->phase(), wheel->inverted(), wheel->source());
  passUp(control, &atControl);
  // Taken or not, it is done with: the control must not get it by another way.
  wheel->accept();
  return true;
}
