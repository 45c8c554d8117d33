#pragma once

#include "widgets/text_controller.h"

#include <QKeySequence>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QToolButton;
class QVariantAnimation;
class CustomFormField;

// What an optional field left empty holds after validation.
inline const QString kEmptyOptionalValue = QStringLiteral("---");

enum class KeyboardType { Text, EmailAddress, Number, Phone, Url };

// Returns an error text, or nothing when the value passes.
using FieldValidator = std::function<std::optional<QString>(const QString &value)>;

// The rules of one field and what a value gives under them; the first rule
// that applies decides.
struct FieldRules {
  bool isRequired = false;
  std::optional<QString> matchText{}; // the text of the field this one repeats
  FieldValidator validator{};         // replaces every built-in rule
};
struct FieldCheck {
  std::optional<QString> error{};
  bool fillWithPlaceholder = false; // set the text to "---"
};
FieldCheck checkFieldValue(const FieldRules &rules, const QString &value);

// The validate and save steps of a group of fields. Fields outside any form
// never validate.
class Form : public QObject {
  Q_OBJECT
public:
  explicit Form(QObject *parent = nullptr) : QObject(parent) {}
  void addField(CustomFormField *field);
  // Validates every field (each shows its own error); true when all pass.
  bool validate();
  // Hands each field's text to its onSaved.
  void save();

private:
  QList<QPointer<CustomFormField>> fields_;
};

// The text editor inside the field: draws its cursor in the primary colour.
class FieldEdit : public QLineEdit {
  Q_OBJECT
public:
  explicit FieldEdit(QWidget *parent = nullptr);

protected:
  void paintEvent(QPaintEvent *event) override;
  void focusInEvent(QFocusEvent *event) override;
  void focusOutEvent(QFocusEvent *event) override;
  void timerEvent(QTimerEvent *event) override;

private:
  void restartBlink();
  int blinkTimer_ = 0;
  bool cursorOn_ = false;
};

// The labelled text field: floating label, optional hidden text with a
// show/hide button, required / repeat / optional ("---") rules.
class CustomFormField : public QWidget {
  Q_OBJECT
public:
  struct Params {
    QString label{};
    bool isPassword = false;
    bool readOnly = false;
    std::function<void(const QString &)> onSaved{};
    TextController *controller = nullptr;
    std::optional<QString> errorText{};
    bool isRequired = false;
    TextController *matchController = nullptr;
    KeyboardType keyboardType = KeyboardType::Text;
    FieldValidator validator{};
    Form *form = nullptr; // the enclosing form, if any
    // Enter in the field presses this button (nothing while it is disabled).
    QAbstractButton *submits = nullptr;
  };

  explicit CustomFormField(Params params, QWidget *parent = nullptr);

  // The form's validate step: runs the rules, shows the outcome.
  bool validate();
  void save();
  // The error the caller imposes (shown while no validation error is).
  void setErrorText(std::optional<QString> text);
  QString shownError() const;

  bool isObscured() const { return obscured_; }
  bool hasVisibilityToggle() const { return toggle_ != nullptr; }
  void toggleObscured();
  // The key that shows or hides the text of the focused password field; the
  // eye stays out of the Tab chain, so Tab walks from field to field.
  static QKeySequence revealShortcut();

  TextController *controller() const { return controller_; }
  FieldEdit *editor() const { return edit_; }
  // Enter in the field presses `button` (nothing while it is disabled); null
  // lets Enter go on to the page or dialog.
  void setSubmits(QAbstractButton *button);
  QToolButton *visibilityToggle() const { return toggle_; }
  const QString &label() const { return params_.label; }
  // A new label (the language changed).
  void setLabel(const QString &label);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;

private:
  void updateDisplay();
  void updateLabelPosition(bool animate);
  // A shown validation error goes once the text passes the rules again.
  void recheckShownError();
  FieldRules rules() const;
  QRectF boxRect() const;

  Params params_;
  QPointer<TextController> controller_;
  FieldEdit *edit_;
  QToolButton *toggle_ = nullptr;
  QLabel *error_;
  QVariantAnimation *labelAnim_;
  double labelT_ = 0; // 0 resting inside the box, 1 floating on its border
  bool obscured_ = true;
  std::optional<QString> validationError_;
};
