/*
 * Adds keyboard behaviour to widgets through small QObject filters, each parented to the widget it
 * watches so it dies with it. Each filter has a fixed object name, so the public functions can
 * find an existing one among the widget's direct children. They use that to replace it or to skip
 * a second install. RingPainter records in a dynamic property whether focus came from the
 * keyboard, and FocusRing::shown reads that property back. FocusRing::paint draws in the current
 * theme's accentMark colour.
 */
#include "ui/keyboard_focus.h"

#include "ui/app_style.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QRadioButton>

namespace {

// The keypad flag is masked out, so keypad Enter counts; Shift+Enter or Ctrl+Enter do not.
bool isEnter(const QKeyEvent *key) {
  const auto mods = key->modifiers() & ~Qt::KeypadModifier;
  return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier;
}

// The button is held in a QPointer, so a destroyed button reads as null and Enter is then only
// swallowed.
class SubmitLink : public QObject {
public:
  SubmitLink(QLineEdit *edit, QAbstractButton *target) : QObject(edit), button(target) {
    setObjectName(QStringLiteral("submitLink"));
    edit->installEventFilter(this);
  }
  QPointer<QAbstractButton> button;

protected:
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() != QEvent::KeyPress || !isEnter(static_cast<QKeyEvent *>(event)))
      return false;
    if (button && button->isEnabled() && button->isVisible())
      button->click();
    // Every Enter is consumed, even when the button is disabled, hidden or gone, so it never
    // reaches a parent dialog.
    return true;
  }
};

SubmitLink *linkOf(const QLineEdit *edit) {
  if (!edit)
    return nullptr;
  // The cast guards against some other direct child that happens to carry the same object name.
  return dynamic_cast<SubmitLink *>(
      edit->findChild<QObject *>(QStringLiteral("submitLink"), Qt::FindDirectChildrenOnly));
}

class EnterPresses : public QObject {
public:
  using QObject::QObject;

protected:
  // Installed on the application, this filter sees events for every object; anything that is not a
  // key press on a widget passes straight through.
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
      return false;
    auto *key = static_cast<QKeyEvent *>(event);
    auto *button = qobject_cast<QAbstractButton *>(watched);
    // Only the focused button itself, not a button a child's key goes up to.
    if (!button || !isEnter(key) || button != QApplication::focusWidget() ||
        qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button))
      return false;
    // Held down, it presses once, as Space does.
    if (!key->isAutoRepeat() && button->isEnabled() && button->isVisible())
      button->click();
    // The key is consumed even when the button does not click, because it is disabled, hidden or
    // auto-repeating.
    return true;
  }
};

class FocusOnShow : public QObject {
public:
  FocusOnShow(QWidget *page, QWidget *field) : QObject(page), page_(page), field_(field) {
    setObjectName(QStringLiteral("focusOnShow"));
    page->installEventFilter(this);
  }
  void focusNow() {
    if (!page_ || !field_ || !field_->isEnabled())
      return;
    QWidget *current = QApplication::focusWidget();
    // Focus already on something inside the page is left alone; focus on the page itself or
    // outside it is moved to the field.
    if (current && current != page_ && page_->isAncestorOf(current))
      return;
    field_->setFocus(Qt::OtherFocusReason);
  }
  QPointer<QWidget> page_, field_;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (watched == page_ && event->type() == QEvent::Show)
      focusNow();
    // Show is never consumed, so the page still handles it.
    return false;
  }
};

// A dynamic property that is true when the widget's last focus came from something other than a
// click.
const char *const kKeyboardFocus = "_quorvKeyboardFocus";

class RingPainter : public QObject {
public:
  RingPainter(QWidget *widget, FocusRing::Shape shape, double radius, QMarginsF margins, bool paints)
      : QObject(widget), shape_(shape), radius_(radius), margins_(margins), paints_(paints) {
    setObjectName(QStringLiteral("focusRing"));
    widget->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    auto *w = static_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::FocusIn: {
      const auto reason = static_cast<QFocusEvent *>(event)->reason();
      // Coming back to the window keeps whatever the focus came from before.
      if (reason != Qt::ActiveWindowFocusReason)
        w->setProperty(kKeyboardFocus, reason != Qt::MouseFocusReason);
      w->update();
      return false;
    }
    case QEvent::FocusOut:
      w->update();
      return false;
    case QEvent::Paint: {
      if (!paints_)
        return false;
      // The widget's own painting first, then the ring above it.
      static_cast<QObject *>(w)->event(event);
      if (FocusRing::shown(w)) {
        QPainter p(w);
        p.setRenderHint(QPainter::Antialiasing);
        FocusRing::paint(p, QRectF(w->rect()).marginsRemoved(margins_), shape_, radius_);
      }
      return true;
    }
    default:
      return false;
    }
  }

private:
  FocusRing::Shape shape_;
  double radius_;
  QMarginsF margins_;
  bool paints_;
};

class ToolTipName : public QObject {
public:
  explicit ToolTipName(QWidget *widget) : QObject(widget) {
    setObjectName(QStringLiteral("toolTipName"));
    widget->installEventFilter(this);
    widget->setAccessibleName(widget->toolTip());
  }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::ToolTipChange) {
      auto *w = static_cast<QWidget *>(watched);
      w->setAccessibleName(w->toolTip());
    }
    return false;
  }
};

} // namespace

void linkSubmit(QLineEdit *edit, QAbstractButton *button) {
  if (!edit)
    return;
  // At most one SubmitLink per edit; a null button leaves the edit with none.
  delete linkOf(edit);
  if (button)
    new SubmitLink(edit, button);
}

QAbstractButton *submitTarget(const QLineEdit *edit) {
  const SubmitLink *link = linkOf(edit);
  return link ? link->button.data() : nullptr;
}

void installEnterPressesButtons() {
  // If the application object goes away, its child filter is deleted and this pointer nulls, so a
  // later application gets a new filter.
  static QPointer<EnterPresses> filter;
  if (filter || !qApp)
    return;
  filter = new EnterPresses(qApp);
  qApp->installEventFilter(filter);
}

void focusOnShow(QWidget *page, QWidget *field) {
  if (!page || !field)
    return;
  delete page->findChild<QObject *>(QStringLiteral("focusOnShow"), Qt::FindDirectChildrenOnly);
  auto *hook = new FocusOnShow(page, field);
  // A page already visible gets no Show event, so it is focused at once.
  if (page->isVisible())
    hook->focusNow();
}

namespace FocusRing {

void install(QWidget *widget, Shape shape, double radius, QMarginsF margins) {
  // The first install or track on a widget wins; later calls, of either kind, are ignored.
  if (!widget || widget->findChild<QObject *>(QStringLiteral("focusRing"), Qt::FindDirectChildrenOnly))
    return;
  new RingPainter(widget, shape, radius, margins, true);
}

void track(QWidget *widget) {
  if (!widget || widget->findChild<QObject *>(QStringLiteral("focusRing"), Qt::FindDirectChildrenOnly))
    return;
  new RingPainter(widget, Shape::Rounded, 0, {}, false);
}

bool shown(const QWidget *widget) {
  return widget && widget->hasFocus() && widget->property(kKeyboardFocus).toBool();
}

void paint(QPainter &painter, const QRectF &rect, Shape shape, double radius) {
  painter.save();
  painter.setPen(QPen(AppTheme::current().accentMark, 2.0));
  painter.setBrush(Qt::NoBrush);
  // The 2 px pen is centred on the path, so a 1 px inset keeps the stroke inside: for a 100 px
  // wide rect the path runs from 1 to 99 and the stroke covers 0 to 100.
  const QRectF r = rect.adjusted(1, 1, -1, -1);
  if (shape == Shape::Ellipse)
    painter.drawEllipse(r);
  else
    painter.drawRoundedRect(r, radius, radius);
  painter.restore();
}

} // namespace FocusRing

void nameFromToolTip(QWidget *widget) {
  // One ToolTipName per widget; its constructor copies the current tooltip right away.
  if (!widget || widget->findChild<QObject *>(QStringLiteral("toolTipName"), Qt::FindDirectChildrenOnly))
    return;
  new ToolTipName(widget);
}
