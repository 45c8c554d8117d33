#include "ui/lock_key.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace {

LockKey *gListener = nullptr;

} // namespace

LockKey::LockKey(QObject *parent, std::function<bool()> press) : QObject(parent), press_(std::move(press)) {
  gListener = this;
  // On the application: the key reaches it before any widget, in every
  // window, also inside a dialog's or a menu's own event loop.
  QCoreApplication::instance()->installEventFilter(this);
}

LockKey::~LockKey() {
  if (gListener == this)
    gListener = nullptr;
}

bool LockKey::matches(const QEvent *event) {
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
    return false;
  const auto *key = static_cast<const QKeyEvent *>(event);
  return key->key() == Qt::Key_L && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

bool LockKey::hear(QEvent *event) {
  if (!matches(event))
    return false;
  if (gListener)
    gListener->take(event);
  return true;
}

bool LockKey::eventFilter(QObject *watched, QEvent *event) {
  if (matches(event))
    return take(event);
  return QObject::eventFilter(watched, event);
}

bool LockKey::take(QEvent *event) {
  if (event->type() == QEvent::ShortcutOverride) {
    // Accepted, so no shortcut of a dialog or a menu takes it: the press
    // itself comes next, to this filter.
    event->accept();
    return true;
  }
  if (!press_ || !press_())
    return false;
  event->accept();
  return true;
}
