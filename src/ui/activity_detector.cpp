/*
 * An application-wide event filter that counts presses, key presses, wheel turns and moves with a
 * button held on widgets in the watched child's window. Counted events are forwarded to
 * AppLockService, throttled by kThrottleMs. The constructor initializes the lock service, and
 * reinitializes it if it reports being locked, before the filter is installed. The clock can be
 * injected and defaults to steady milliseconds.
 */
#include "ui/activity_detector.h"

#include "core/session/app_lock_service.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTabletEvent>
#include <QTouchEvent>
#include <chrono>

namespace {
qint64 steadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

ActivityDetector::ActivityDetector(QWidget *child, Clock clock, QObject *parent)
    : QObject(parent), child_(child), clock_(clock ? std::move(clock) : Clock(steadyMs)) {
  auto &lock = AppLockService::instance();
  lock.initialize();
  if (lock.isLocked())
    lock.reinitialize();
  // Application-wide, so dialogs, menus and popups above the stack count too.
  qApp->installEventFilter(this);
}

ActivityDetector::~ActivityDetector() {
  // qApp may already be gone when the detector is destroyed late.
  if (qApp)
    qApp->removeEventFilter(this);
}

void ActivityDetector::rebuilt() {
  AppLockService::instance().reinitialize();
}

bool ActivityDetector::isOverChild(QObject *target) const {
  // child_ is a QPointer, so once the child is destroyed it reads as null and nothing counts any
  // more.
  if (!child_ || !target->isWidgetType())
    return false;
  // Walk up through parents, windows included: a dialog or menu opened from
  // a page has the page's window as an ancestor.
  for (auto *w = static_cast<QWidget *>(target); w; w = w->parentWidget()) {
    // Matching the child's window means that any widget in that top-level window counts, not only
    // the child's own subtree.
    if (w == child_ || w == child_->window())
      return true;
  }
  return false;
}

bool ActivityDetector::eventFilter(QObject *watched, QEvent *event) {
  bool activity = false;
  switch (event->type()) {
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonDblClick:
  case QEvent::TouchBegin:
  case QEvent::TouchUpdate:
  case QEvent::TabletPress:
  case QEvent::KeyPress:
  case QEvent::Wheel:
    activity = true;
    break;
  case QEvent::MouseMove:
    activity = static_cast<QMouseEvent *>(event)->buttons() != Qt::NoButton;
    break;
  case QEvent::TabletMove:
    activity = static_cast<QTabletEvent *>(event)->buttons() != Qt::NoButton;
    break;
  default:
    break;
  }
  if (activity && isOverChild(watched))
    onActivity();
  // Always returns false, so every event still reaches its target.
  return false;
}

void ActivityDetector::onActivity() {
  const qint64 now = clock_();
  // lastActivity_ changes only when a report is made, so the window runs from the last report.
  // With 500 ms, events at 0, 400, 500 and 501 give reports at 0 and 501 only.
  if (lastActivity_ && now - *lastActivity_ <= kThrottleMs)
    return;
  lastActivity_ = now;
  AppLockService::instance().onUserActivity();
}
