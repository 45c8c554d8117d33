/*
 * Replaces Qt's default accessibility interfaces in three cases through one factory: the
 * application object, widgets tagged with a role property, and non-editable combo boxes. setRole
 * stores the role as a dynamic property and installs the factory on first use. RoleWidget reads
 * that property again on each role() call, so the role can change later. NamedComboBox keeps the
 * popup view's selection on the current item. ApplicationRoot adds a visible popup menu as one
 * extra child after the windows. The modal property is read only in RoleWidget::state, so setModal
 * has an effect only on widgets that also have a role.
 */
#include "ui/accessible_names.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QMenu>

namespace {

// The factory tests only whether kRole is valid, so any widget carrying it gets a RoleWidget,
// whatever its value.
const char *const kRole = "_quorvAccessibleRole";
const char *const kModal = "_quorvAccessibleModal";

class NamedComboBox : public QAccessibleWidget {
public:
  explicit NamedComboBox(QComboBox *box) : QAccessibleWidget(box, QAccessible::ComboBox) {
    // The list shows the current item selected also before it first opens.
    selectCurrent(box);
    // The box is the connection's context object, so the connection ends when the box is
    // destroyed.
    QObject::connect(box, &QComboBox::currentIndexChanged, box, [box] { selectCurrent(box); });
  }

  QString text(QAccessible::Text t) const override {
    const QComboBox *box = comboBox();
    switch (t) {
    case QAccessible::Name: {
      const QString name = box->accessibleName();
      // With no accessible name set, the name falls back to the current text. For example, an
      // unlabelled box showing "Dark" is named "Dark".
      return name.isEmpty() ? box->currentText() : name;
    }
    case QAccessible::Value:
      return box->currentText();
    default:
      return QAccessibleWidget::text(t);
    }
  }

  // The list, as in the standard interface: a reader finds the current item
  // there, selected, also while the list is closed.
  int childCount() const override { return list() ? 1 : 0; }
  QAccessibleInterface *child(int index) const override { return index == 0 ? list() : nullptr; }
  int indexOfChild(const QAccessibleInterface *child) const override {
    return child && child == list() ? 0 : -1;
  }

  QStringList actionNames() const override { return {showMenuAction(), setFocusAction()}; }
  void doAction(const QString &action) override {
    // The press action is accepted here even though actionNames lists only show-menu and focus.
    if (action == showMenuAction() || action == pressAction())
      comboBox()->showPopup();
    else
      QAccessibleWidget::doAction(action);
  }

private:
  // An invalid current index, as in an empty box (index -1), clears the selection. An item that is
  // already selected is left as it is.
  static void selectCurrent(QComboBox *box) {
    QItemSelectionModel *selection = box->view() ? box->view()->selectionModel() : nullptr;
    const QModelIndex current =
        box->model()->index(box->currentIndex(), box->modelColumn(), box->rootModelIndex());
    if (!selection)
      return;
    if (!current.isValid())
      selection->clearSelection();
    else if (!selection->isSelected(current))
      selection->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
  }
  QComboBox *comboBox() const { return static_cast<QComboBox *>(widget()); }
  // The view's interface is looked up again on each call; it is null when the box has no view.
  QAccessibleInterface *list() const {
    QAbstractItemView *view = comboBox()->view();
    return view ? QAccessible::queryAccessibleInterface(view) : nullptr;
  }
};

class RoleWidget : public QAccessibleWidget {
public:
  explicit RoleWidget(QWidget *widget) : QAccessibleWidget(widget) {}

  QAccessible::Role role() const override {
    // The cast relies on setRole having stored a QAccessible::Role as an int.
    return static_cast<QAccessible::Role>(widget()->property(kRole).toInt());
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    if (const QAbstractButton *b = button(); b && b->isCheckable()) {
      s.checkable = true;
      s.checked = b->isChecked();
      if (role() == QAccessible::PageTab) {
        s.selectable = true;
        s.selected = b->isChecked();
      }
    }
    if (widget()->property(kModal).toBool())
      s.modal = true;
    return s;
  }
  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    if (pressable())
      names.prepend(pressAction());
    return names;
  }
  void doAction(const QString &action) override {
    if (action == pressAction() && pressable())
      button()->click();
    else
      QAccessibleWidget::doAction(action);
  }

private:
  QAbstractButton *button() const { return qobject_cast<QAbstractButton *>(widget()); }
  // Only an enabled button can be pressed, and never one shown as StaticText or Heading.
  bool pressable() const {
    return button() && button()->isEnabled() && role() != QAccessible::StaticText &&
           role() != QAccessible::Heading;
  }
};

// The windows, and the popup menu open above them.
class ApplicationRoot : public QAccessibleApplication {
public:
  // For example, with two windows and a visible menu there are three children, and the menu is at
  // index 2.
  int childCount() const override { return QAccessibleApplication::childCount() + (openMenu() ? 1 : 0); }
  QAccessibleInterface *child(int index) const override {
    const int windows = QAccessibleApplication::childCount();
    if (index < windows)
      return QAccessibleApplication::child(index);
    QMenu *menu = openMenu();
    return index == windows && menu ? QAccessible::queryAccessibleInterface(menu) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface *child) const override {
    QMenu *menu = openMenu();
    if (child && menu && child->object() == menu)
      return QAccessibleApplication::childCount();
    return QAccessibleApplication::indexOfChild(child);
  }
  // While a menu is open, focus is reported on the menu ahead of any window.
  QAccessibleInterface *focusChild() const override {
    if (QMenu *menu = openMenu())
      return QAccessible::queryAccessibleInterface(menu);
    return QAccessibleApplication::focusChild();
  }

private:
  static QMenu *openMenu() {
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    return menu && menu->isVisible() ? menu : nullptr;
  }
};

// The checks run in order. The application comes first, then non-widgets fall back to Qt's
// default. A role property wins over the class, so a combo box with a role becomes a RoleWidget.
// Returning null leaves Qt's own interface in place.
QAccessibleInterface *factory(const QString &className, QObject *object) {
  if (!object)
    return nullptr;
  if (object == qApp && className == QLatin1String("QApplication"))
    return new ApplicationRoot;
  if (!object->isWidgetType())
    return nullptr;
  if (object->property(kRole).isValid())
    return new RoleWidget(static_cast<QWidget *>(object));
  if (className != QLatin1String("QComboBox"))
    return nullptr;
  auto *box = static_cast<QComboBox *>(object);
  // An editable one is read through its line edit, as Qt does.
  if (box->isEditable())
    return nullptr;
  return new NamedComboBox(box);
}

} // namespace

void AccessibleNames::install() {
  // The static flag keeps the factory from being installed twice.
  static bool installed = false;
  if (installed)
    return;
  installed = true;
  QAccessible::installFactory(&factory);
}

void AccessibleNames::setRole(QWidget *widget, QAccessible::Role role) {
  if (!widget)
    return;
  // Installing here makes a role work even when install() was never called.
  install();
  widget->setProperty(kRole, static_cast<int>(role));
}

void AccessibleNames::setModal(QWidget *widget, bool modal) {
  // This does not install the factory: without a role the property is never read.
  if (widget)
    widget->setProperty(kModal, modal);
}
