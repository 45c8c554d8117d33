#pragma once

#include <QObject>

class QWidget;

// The wheel scrolls the page under the pointer; a slider, combo box, spin box
// or calendar takes it only while it has the keyboard focus. Without this a
// user scrolling a long form changes whatever control passes under the
// pointer (a password length, an entry type) without seeing it.
class WheelGuard : public QObject {
  Q_OBJECT
public:
  // Installs the one application-wide guard; later calls do nothing.
  static void install();
  // The control that a wheel over `widget` would change, if it is guarded.
  static QWidget *guardedControl(QWidget *widget);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  using QObject::QObject;
};
