#include "ui/accessible_names.h"

#include <QAccessibleWidget>
#include <QComboBox>

namespace {

class NamedComboBox : public QAccessibleWidget {
public:
  explicit NamedComboBox(QComboBox *box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

  QString text(QAccessible::Text t) const override {
    const QComboBox *box = comboBox();
    switch (t) {
    case QAccessible::Name: {
      const QString name = box->accessibleName();
      return name.isEmpty() ? box->currentText() : name;
    }
    case QAccessible::Value:
      return box->currentText();
    default:
      return QAccessibleWidget::text(t);
    }
  }

  QStringList actionNames() const override { return {showMenuAction(), setFocusAction()}; }
  void doAction(const QString &action) override {
    if (action == showMenuAction() || action == pressAction())
      comboBox()->showPopup();
    else
      QAccessibleWidget::doAction(action);
  }

private:
  QComboBox *comboBox() const { return static_cast<QComboBox *>(widget()); }
};

QAccessibleInterface *factory(const QString &className, QObject *object) {
  if (className != QLatin1String("QComboBox") || !object || !object->isWidgetType())
    return nullptr;
  auto *box = static_cast<QComboBox *>(object);
  // An editable one is read through its line edit, as Qt does.
  if (box->isEditable())
    return nullptr;
  return new NamedComboBox(box);
}

} // namespace

void AccessibleNames::install() {
  static bool installed = false;
  if (installed)
    return;
  installed = true;
  QAccessible::installFactory(&factory);
}
