/*
 * checkFieldValue applies a field's rules to a value. Form keeps guarded pointers to its fields
 * and runs validate or save on each. FieldEdit is a line edit that draws its own blinking cursor.
 * CustomFormField wraps one in a painted outlined box with a floating label animated through
 * labelT_, an optional show/hide button and an error label. Typing goes edit → controller →
 * textChanged; that handler writes the text back only if it differs, moves the label and may clear
 * a shown error. The shown error is the validation error if any, else the caller's.
 */
#include "widgets/custom_form_field.h"

#include "core/i18n/l10n.h"
#include "core/i18n/own_texts.h"
#include "ui/app_sizes.h"
#include "ui/app_style.h"
#include "ui/keyboard_focus.h"
#include "widgets/app_icons.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
constexpr int kTop = 6;          // room for the floating label above the box
constexpr int kInset = 12;       // text and label start
constexpr double kRestSize = 12; // label size inside the box
// The floating label is 0.75 of its resting size: 12 px at rest becomes 9 px on the border.
constexpr double kFloatScale = 0.75;
} // namespace

// The checks run in a fixed order. A validator decides alone. A mismatch beats the required check,
// so an empty required repeat field reports a mismatch. An empty optional field passes with
// fillWithPlaceholder set.
FieldCheck checkFieldValue(const FieldRules &rules, const QString &value) {
  if (rules.validator)
    return {rules.validator(value), false};
  if (rules.matchText && *rules.matchText != value)
    return {S::of().camposNoCoinciden(), false};
  // A required field that is not empty passes without reaching the placeholder step.
  if (rules.isRequired) {
    if (value.isEmpty())
      return {S::of().campoRequerido(), false};
    return {};
  }
  if (value.isEmpty())
    return {std::nullopt, true};
  return {};
}

void Form::addField(CustomFormField *field) {
  fields_.append(field);
}

bool Form::validate() {
  bool ok = true;
  // Every field is checked, not stopping at the first failure, so each one shows its own error.
  for (const auto &f : fields_) {
    // A destroyed field leaves a null QPointer, which is skipped.
    if (f && !f->validate())
      ok = false;
  }
  return ok;
}

void Form::save() {
  for (const auto &f : fields_) {
    if (f)
      f->save();
  }
}

FieldEdit::FieldEdit(QWidget *parent) : QLineEdit(parent) {
  setProperty("bare", true);
  setProperty("ownCursor", true);
  setFrame(false);
  connect(this, &QLineEdit::cursorPositionChanged, this, [this] { restartBlink(); });
  connect(this, &QLineEdit::textChanged, this, [this] { restartBlink(); });
}

// Each call kills the old timer and shows the cursor if the editor is focused. Typing or moving
// the cursor calls it, so the cursor stays solid while the user works.
void FieldEdit::restartBlink() {
  if (blinkTimer_)
    killTimer(blinkTimer_);
  blinkTimer_ = 0;
  cursorOn_ = hasFocus();
  const int flash = QApplication::cursorFlashTime();
  // A flash time of zero or less gives no timer and a steady cursor. Example: 1000 ms toggles
  // every 500 ms.
  if (hasFocus() && flash > 0)
    blinkTimer_ = startTimer(flash / 2);
  update();
}

void FieldEdit::focusInEvent(QFocusEvent *event) {
  QLineEdit::focusInEvent(event);
  restartBlink();
}

void FieldEdit::focusOutEvent(QFocusEvent *event) {
  QLineEdit::focusOutEvent(event);
  restartBlink();
}

void FieldEdit::timerEvent(QTimerEvent *event) {
  // Only the blink timer is handled here; other timers reach QLineEdit.
  if (event->timerId() == blinkTimer_) {
    cursorOn_ = !cursorOn_;
    update();
    return;
  }
  QLineEdit::timerEvent(event);
}

void FieldEdit::paintEvent(QPaintEvent *event) {
  QLineEdit::paintEvent(event);
  // The cursor is hidden when the editor is unfocused, in its off phase or read-only.
  if (!hasFocus() || !cursorOn_ || isReadOnly())
    return;
  QPainter p(this);
  const QRect r = cursorRect();
  const int x = r.center().x();
  // A 2 px bar at the centre of the cursor rectangle, 1 px short at top and bottom.
  p.fillRect(QRect(x, r.top() + 1, 2, r.height() - 2), AppTheme::current().accentMark);
}

CustomFormField::CustomFormField(Params params, QWidget *parent)
    : QWidget(parent), params_(std::move(params)), controller_(params_.controller) {
  // Without a given controller, the field makes its own, owned by the field.
  if (!controller_)
    controller_ = new TextController(this);
  setAccessibleName(params_.label);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, kTop, 0, 0);
  column->setSpacing(4);

  auto *row = new QWidget(this);
  row->setFixedHeight(AppSizes::kFieldHeight);
  auto *rowLayout = new QHBoxLayout(row);
  // Password fields keep a 6 px right margin so the eye button sits near the edge.
  rowLayout->setContentsMargins(kInset, 0, params_.isPassword ? 6 : kInset, 0);
  rowLayout->setSpacing(4);
  edit_ = new FieldEdit(row);
  edit_->setAccessibleName(params_.label);
  edit_->setReadOnly(params_.readOnly);
  // Hidden before it holds the text: shown even once, the field would keep a
  // copy of a password for display, and free it unwiped.
  if (params_.isPassword && obscured_)
    edit_->setEchoMode(QLineEdit::Password);
  // The starting text comes from the controller.
  edit_->setText(controller_->text());
  switch (params_.keyboardType) {
  case KeyboardType::EmailAddress:
    edit_->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    break;
  case KeyboardType::Number:
    edit_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    break;
  case KeyboardType::Phone:
    edit_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    break;
  case KeyboardType::Url:
    edit_->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    break;
  case KeyboardType::Text:
    break;
  }
  // Focusing the field focuses the editor, so Tab and setFocus reach the text.
  setFocusProxy(edit_);
  rowLayout->addWidget(edit_, 1);

  if (params_.isPassword) {
    toggle_ = new QToolButton(row);
    toggle_->setFixedSize(36, 36);
    toggle_->setIconSize(QSize(AppSizes::kIconSize, AppSizes::kIconSize));
    toggle_->setCursor(Qt::PointingHandCursor);
    toggle_->setObjectName("fieldVisibilityToggle");
    // Out of the Tab chain: the field's shortcut does what it does.
    toggle_->setFocusPolicy(Qt::NoFocus);
    connect(toggle_, &QToolButton::clicked, this, &CustomFormField::toggleObscured);
    rowLayout->addWidget(toggle_);
  }
  column->addWidget(row);

  error_ = new QLabel(this);
  error_->setObjectName("fieldErrorText");
  error_->setTextFormat(Qt::PlainText);
  error_->setWordWrap(true);
  error_->setContentsMargins(kInset, 0, kInset, 0);
  column->addWidget(error_);

  labelAnim_ = new QVariantAnimation(this);
  labelAnim_->setDuration(150);
  labelAnim_->setEasingCurve(QEasingCurve::OutCubic);
  connect(labelAnim_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
    labelT_ = v.toDouble();
    update();
  });

  // textEdited fires only for user edits, not for setText, so writing the controller's text back
  // into the editor does not loop.
  connect(edit_, &QLineEdit::textEdited, this, [this](const QString &text) {
    if (controller_)
      controller_->setText(text);
  });
  connect(controller_, &TextController::textChanged, this, [this](const QString &text) {
    // The comparison skips rewriting identical text, since setText would move the cursor.
    if (edit_->text() != text)
      edit_->setText(text);
    updateLabelPosition(true);
    recheckShownError();
  });
  // Filtered for the reveal shortcut and for focus changes that move the label.
  edit_->installEventFilter(this);

  connect(&AppTheme::notifier(), &ThemeNotifier::changed, this, &CustomFormField::updateDisplay);
  if (params_.form)
    params_.form->addField(this);
  if (params_.submits)
    setSubmits(params_.submits);
  updateDisplay();
  // The starting label position is set without animation.
  updateLabelPosition(false);
}

QKeySequence CustomFormField::revealShortcut() {
  return QKeySequence(Qt::ALT | Qt::Key_F8);
}

// Rebuilt on each call, so matchText holds the other field's current text.
FieldRules CustomFormField::rules() const {
  FieldRules rules;
  rules.isRequired = params_.isRequired;
  rules.validator = params_.validator;
  if (params_.matchController)
    rules.matchText = params_.matchController->text();
  return rules;
}

void CustomFormField::recheckShownError() {
  if (!validationError_ || !controller_)
    return;
  // Only clears: new errors wait for the next validation.
  if (!checkFieldValue(rules(), controller_->text()).error) {
    validationError_.reset();
    updateDisplay();
  }
}

bool CustomFormField::validate() {
  const FieldCheck check = checkFieldValue(rules(), controller_->text());
  // The placeholder goes through the controller; its textChanged puts it into the editor and
  // floats the label.
  if (check.fillWithPlaceholder)
    controller_->setText(kEmptyOptionalValue);
  validationError_ = check.error;
  updateDisplay();
  return !check.error;
}

void CustomFormField::save() {
  if (params_.onSaved)
    params_.onSaved(controller_->text());
}

void CustomFormField::setErrorText(std::optional<QString> text) {
  params_.errorText = std::move(text);
  updateDisplay();
}

QString CustomFormField::shownError() const {
  if (validationError_)
    return *validationError_;
  // The caller's error shows only while no validation error is set.
  return params_.errorText.value_or(QString());
}

void CustomFormField::setLabel(const QString &label) {
  params_.label = label;
  setAccessibleName(label);
  edit_->setAccessibleName(label);
  update();
}

void CustomFormField::setSubmits(QAbstractButton *button) {
  linkSubmit(edit_, button);
}

void CustomFormField::toggleObscured() {
  obscured_ = !obscured_;
  updateDisplay();
}

void CustomFormField::updateDisplay() {
  const bool hidden = params_.isPassword && obscured_;
  edit_->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
  if (toggle_) {
    toggle_->setIcon(AppIcons::icon(hidden ? AppIcons::Icon::Eye : AppIcons::Icon::EyeOff,
                                    AppTheme::current().onSurface, AppSizes::kIconSize));
    const QString name = hidden ? OwnTexts::of().mostrarContrasena() : OwnTexts::of().ocultarContrasena();
    toggle_->setAccessibleName(name);
    // The tooltip is the button's name followed by the shortcut in the platform's notation.
    toggle_->setToolTip(
        QStringLiteral("%1 (%2)").arg(name, revealShortcut().toString(QKeySequence::NativeText)));
  }
  const QString err = shownError();
  error_->setText(err);
  // An empty error is hidden, so it takes no vertical room.
  error_->setVisible(!err.isEmpty());
  update();
}

void CustomFormField::updateLabelPosition(bool animate) {
  // The label floats while the editor is focused or holds text.
  const double target = (edit_->hasFocus() || !edit_->text().isEmpty()) ? 1.0 : 0.0;
  labelAnim_->stop();
  // When not animating or not visible, the label jumps straight to its target.
  if (!animate || !isVisible()) {
    labelT_ = target;
    update();
    return;
  }
  // The animation starts from the current labelT_, so a reversal midway carries on smoothly.
  labelAnim_->setStartValue(labelT_);
  labelAnim_->setEndValue(target);
  labelAnim_->start();
}

bool CustomFormField::eventFilter(QObject *watched, QEvent *event) {
  // Only password fields, which have the toggle, claim the shortcut. Accepting ShortcutOverride
  // keeps window shortcuts from taking the key first.
  if (watched == edit_ && toggle_ &&
      (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
    auto *key = static_cast<QKeyEvent *>(event);
    if (QKeySequence(key->keyCombination()) == revealShortcut()) {
      // Claimed before any window shortcut; toggled on the press itself.
      if (event->type() == QEvent::KeyPress)
        toggleObscured();
      event->accept();
      return true;
    }
  }
  // Focus changes move the label but are not consumed.
  if (watched == edit_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
    updateLabelPosition(true);
    update();
  }
  return QWidget::eventFilter(watched, event);
}

void CustomFormField::mousePressEvent(QMouseEvent *event) {
  // A click anywhere on the field, including its label, focuses the editor.
  edit_->setFocus(Qt::MouseFocusReason);
  QWidget::mousePressEvent(event);
}

QRectF CustomFormField::boxRect() const {
  // Half-pixel offsets make a 1 px border land on whole pixels; the box starts below the kTop
  // room.
  return QRectF(0.5, kTop + 0.5, width() - 1.0, AppSizes::kFieldHeight - 1.0);
}

void CustomFormField::paintEvent(QPaintEvent *) {
  const ThemeData &th = AppTheme::current();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = boxRect();
  const bool focused = edit_->hasFocus();
  const bool error = !shownError().isEmpty();

  p.setPen(Qt::NoPen);
  p.setBrush(th.fieldFill);
  p.drawRoundedRect(box, AppSizes::kFieldRadius, AppSizes::kFieldRadius);

  // Label geometry: resting in the middle of the box, floating on its top edge.
  QFont font = this->font();
  // labelT_ 0 gives 12 px, 1 gives 9 px and 0.5 gives 10.5, which rounds to 11.
  const double size = kRestSize * (1.0 - (1.0 - kFloatScale) * labelT_);
  font.setPixelSize(qMax(1, qRound(size)));
  // The label turns medium weight only when focused and more than halfway up.
  font.setWeight(focused && labelT_ > 0.5 ? QFont::Medium : QFont::Normal);
  const QFontMetricsF fm(font);
  const QString text = fm.elidedText(params_.label, Qt::ElideRight, box.width() - 2 * kInset);
  const double textW = fm.horizontalAdvance(text);
  const double restY = box.center().y();
  const double floatY = box.top();
  const double cy = restY + (floatY - restY) * labelT_;

  QColor border = th.fieldOutline;
  double width = 1.0;
  // An error border is 2 px only while focused.
  if (error) {
    border = th.fieldError;
    width = focused ? 2.0 : 1.0;
  } else if (focused) {
    border = th.fieldFocusedOutline;
    width = 2.0;
  }
  p.save();
  if (labelT_ > 0 && !text.isEmpty()) {
    // The notch: the border opens where the floating label sits.
    const double gap = (textW + 8) * labelT_;
    QRegion clip(rect());
    clip -= QRegion(QRectF(kInset - 4, box.top() - 3, gap, 6).toAlignedRect());
    p.setClipRegion(clip);
  }
  p.setPen(QPen(border, width));
  p.setBrush(Qt::NoBrush);
  // Insetting by half the extra width keeps a 2 px stroke inside the box.
  const double inset = (width - 1.0) / 2.0;
  p.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), AppSizes::kFieldRadius,
                    AppSizes::kFieldRadius);
  p.restore();

  // The label hides behind typed text only while it rests inside an empty box.
  QColor labelColor = th.fieldLabel;
  if (error)
    labelColor = th.fieldError;
  else if (focused)
    labelColor = th.accentText;
  p.setFont(font);
  p.setPen(labelColor);
  p.drawText(QRectF(kInset, cy - fm.height() / 2.0, textW + 2, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
             text);
}
