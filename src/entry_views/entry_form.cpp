/*
 * Builds an entry-editing form from a per-kind table of field definitions and turns its widgets
 * back into a column map. defs() fills one EntryFormDef per kind, once. The constructor makes a
 * Slot per definition through addField, which picks a plain editor, a checked CustomFormField or
 * the single type list, and adds the password generator after a secret. validateAndSave checks the
 * slots in screen order and records the first failing widget. value() rebuilds the record, keeping
 * stored ids, dates, flags and unreadable marks. The destructor wipes texts that may hold
 * passwords.
 */
#include "entry_views/entry_form.h"
#include "core/util/json_reader.h"
#include "ui/secret_text.h"

#include "core/i18n/own_texts.h"
#include "core/model/entry_kinds.h"
#include "core/providers/app_stores.h"
#include "core/util/matrix_fx.h"
#include "core/util/password_generator.h"
#include "entry_views/entry_kind_view.h"
#include "ui/app_style.h"
#include "widgets/app_dialog.h"
#include "widgets/detail_label_value.h"
#include "widgets/icon_button.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTextBlock>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

namespace {

using K = FormFieldKind;

// Builds the kind's record from the form's map and hands it to that kind's store. It adds when
// `adding` is set and updates otherwise; `alsoWrite` is passed on to the store.
template <class R>
void storeEntry(AppStores &stores, const ColumnMap &value, bool adding,
                const std::function<void()> &alsoWrite) {
  const R record = R::fromMap(value);
  EntryProvider<R> &store = stores.of<R>();
  if (adding)
    store.add(record, alsoWrite);
  else
    store.update(record, alsoWrite);
}

// The form's fields, from the kind's table in its form order. A secret is
// always the hidden field with the generator.
template <class R> std::vector<FormFieldDef> formFields() {
  const auto shown = fieldsOnScreen<R>([](const FieldShows &s) { return s.form.at; });
  std::vector<FormFieldDef> out;
  for (const FieldDef<R> *f : shown) {
    const FieldShows::Form &form = f->shows.form;
    K kind = K::Text;
    switch (form.widget) {
    case FieldWidget::Text:
    case FieldWidget::Email:
      kind = K::Text;
      break;
    case FieldWidget::TypeList:
      kind = K::TypeList;
      break;
    case FieldWidget::Date:
      kind = K::Date;
      break;
    case FieldWidget::PlainLine:
      kind = K::PlainLine;
      break;
    case FieldWidget::PlainText:
      kind = K::PlainText;
      break;
    }
    // The secret flag overrides the widget mapping above, so a secret text field becomes
    // K::Secret.
    if (f->shows.secret)
      kind = K::Secret;
    // A field with no empty message of its own gets the generic required text; addField later
    // compares against that same pointer to skip a custom check. Only the Email widget asks for
    // the email keyboard.
    out.push_back({f->column, form.label, kind, form.required,
                   form.emptyMessage ? form.emptyMessage : &S::campoRequerido,
                   form.widget == FieldWidget::Email ? KeyboardType::EmailAddress : KeyboardType::Text});
  }
  return out;
}

// In EntryKind's order.
const std::array<EntryFormDef, kKindCount> &defs() {
  // Built once on first use. Each kind writes the slot at its enum value, so a lookup by kind
  // needs no search.
  static const std::array<EntryFormDef, kKindCount> all = [] {
    std::array<EntryFormDef, kKindCount> d;
    forEachEntryKind([&]<class R>() {
      d[static_cast<size_t>(EntryTraits<R>::kind)] = {R::info().form, EntryTraits<R>::kind, formFields<R>(),
                                                      storeEntry<R>};
    });
    return d;
  }();
  return all;
}

// Returns empty when there is no entry, the column is missing, or its value is not a string; a
// number or null also gives empty.
QString textAt(const std::optional<ColumnMap> &entry, const char *column) {
  if (!entry)
    return QString();
  auto it = entry->find(column);
  if (it == entry->end() || !it->is_string())
    return QString();
  return QString::fromStdString(it->get<std::string>());
}

// True only when the entry's undecryptable list is an array holding this column's name as a
// string. A missing or non-array list marks nothing.
bool markedUnreadable(const std::optional<ColumnMap> &entry, const char *column) {
  if (!entry)
    return false;
  auto marks = entry->find(kUndecryptableKey);
  if (marks == entry->end() || !marks->is_array())
    return false;
  return std::any_of(marks->begin(), marks->end(), [column](const ColumnMap &m) {
    return m.is_string() && m.get_ref<const std::string &>() == column;
  });
}

QLabel *caption(const QString &text, QWidget *parent) {
  auto *label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  AppTheme::setTextRole(label, TextRole::bodyMedium);
  return label;
}

QLabel *errorLabel(QWidget *parent) {
  auto *label = new QLabel(parent);
  label->setObjectName("fieldErrorText");
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setContentsMargins(12, 0, 12, 0);
  label->hide();
  return label;
}

// A present message shows the label, even an empty one; nullopt hides it.
void showError(QLabel *label, const std::optional<QString> &message) {
  label->setText(message.value_or(QString()));
  label->setVisible(message.has_value());
}

// The note's content: grows with its text up to five lines, then scrolls.
void fitLines(QPlainTextEdit *edit) {
  // A very long word wraps anywhere: laid out at word boundaries it would
  // freeze the window for a pasted megabyte.
  const QTextOption::WrapMode mode = wrapModeFor(edit->toPlainText());
  if (edit->wordWrapMode() != mode)
    edit->setWordWrapMode(mode);
  // The plain-text layout measures its height in lines.
  const int lines = static_cast<int>(edit->document()->size().height());
  const int frame = static_cast<int>(edit->document()->documentMargin() * 2) + 22; // padding and border
  // The height is clamped to 1..5 lines. With a line spacing of 17, a document margin of 4 and
  // three lines, it is 3*17 + 8 + 22 = 81. Ten lines give 5*17 + 30 = 115 and turn the scroll bar
  // on.
  edit->setFixedHeight(qBound(1, lines, 5) * edit->fontMetrics().lineSpacing() + frame);
  edit->setVerticalScrollBarPolicy(lines > 5 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

} // namespace

// Indexed by the kind's enum value, the same index defs() filled.
const EntryFormDef &entryFormDef(EntryKind kind) {
  return defs()[static_cast<size_t>(kind)];
}

int passwordLengthFor(const QString &secret) {
  // Clamps the stored secret's length into the generator's range, so a very short or very long
  // stored password still starts the slider inside its bounds.
  return qBound(kMinPasswordLength, static_cast<int>(secret.size()), kMaxPasswordLength);
}

QString formatDateSafely(const QString &text) {
  const std::string s = text.toStdString();
  // Keeps the first ten characters, the date part, only when entryDateKey accepts the text. Any
  // text it rejects is shown unchanged rather than cut.
  if (!entryDateKey(s))
    return text;
  return text.left(10);
}

std::string expirationIsoFor(const QDate &day) {
  // For example, 5 March 2030 gives "2030-03-05T00:00:00.000": midnight with milliseconds and no
  // zone.
  return day.toString(QStringLiteral("yyyy-MM-dd")).toStdString() + "T00:00:00.000";
}

// ---------------------------------------------------------------------------

struct EntryForm::Slot {
  // Points at the definition in def_.fields, which is not resized after construction.
  const FormFieldDef *def = nullptr;
  // Which editor members are set depends on the kind. Text, Secret and Date set text and custom.
  // PlainLine sets line and PlainText sets plain. The type list sets none of them and keeps its
  // widgets in form members.
  TextController *text = nullptr; // the CustomFormField kinds
  CustomFormField *custom = nullptr;
  QLineEdit *line = nullptr; // the plain kinds
  QPlainTextEdit *plain = nullptr;
  QLabel *caption = nullptr;
  QLabel *error = nullptr;
  // The required message now shown under a plain field; only plain slots set it.
  std::optional<QString> message;
  // The stored text did not decrypt: the field starts empty with a hint that
  // says so, and left empty it keeps that stored text.
  bool unreadable = false;
};

// def_ is set before the loop reads its fields. retranslate runs after every slot exists, so it
// can label them all, and it runs again on each language change.
EntryForm::EntryForm(EntryKind kind, std::optional<ColumnMap> entry, QWidget *parent)
    : QWidget(parent), def_(entryFormDef(kind)), entry_(std::move(entry)), form_(new Form(this)) {
  setObjectName("entryForm");
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  slots_.reserve(def_.fields.size());
  for (const FormFieldDef &f : def_.fields)
    addField(f, column);
  retranslate();
  connect(&LanguageNotifier::instance(), &LanguageNotifier::languageChanged, this, &EntryForm::retranslate);
}

EntryForm::~EntryForm() {
  // The fields' texts and the entry they came from may hold a password.
  // A text is wiped only while the field alone holds it: the controller, the
  // editor and the copy taken here.
  for (const Slot &s : slots_) {
    QLineEdit *edit = s.custom ? s.custom->editor() : s.line;
    const QString shown = edit ? edit->text() : QString();
    if (s.text) {
      // When the editor shows the controller's own buffer, that buffer has three holders:
      // controller, editor and `shown`. Otherwise the controller's text has one.
      const bool same = !shown.isEmpty() && shown.constData() == s.text->text().constData();
      SecretText::wipeUnshared(s.text->text(), same ? 3 : 1);
    }
    // `shown` is held by the editor and by this copy, hence two holders.
    SecretText::wipeUnshared(shown, 2);
  }
  if (entry_)
    json_reader::wipeTexts(*entry_);
  SecretText::wipeWidgets(this);
}

void EntryForm::addField(const FormFieldDef &f, QVBoxLayout *column) {
  Slot s;
  s.def = &f;
  const QString label = (S::of().*f.label)();
  switch (f.kind) {
  case K::PlainLine: {
    s.caption = caption(label, this);
    s.line = new QLineEdit(textAt(entry_, f.column), this);
    s.line->setAccessibleName(label);
    s.error = errorLabel(this);
    auto *box = new QVBoxLayout;
    box->setSpacing(4);
    box->addWidget(s.caption);
    box->addWidget(s.line);
    box->addWidget(s.error);
    column->addLayout(box);
    break;
  }
  case K::PlainText: {
    s.caption = caption(label, this);
    s.plain = new QPlainTextEdit(this);
    s.plain->setPlainText(textAt(entry_, f.column));
    s.plain->setAccessibleName(label);
    s.plain->setTabChangesFocus(true); // Tab walks on; Enter is a new line
    s.plain->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QPlainTextEdit *edit = s.plain;
    // Refits on every edit, and once now for the stored text.
    connect(edit, &QPlainTextEdit::textChanged, edit, [edit] { fitLines(edit); });
    fitLines(edit);
    s.error = errorLabel(this);
    auto *box = new QVBoxLayout;
    box->setSpacing(4);
    box->addWidget(s.caption);
    box->addWidget(s.plain);
    box->addWidget(s.error);
    column->addLayout(box);
    break;
  }
  case K::TypeList:
    // The type list's widgets live in form members, so this slot carries only the definition and
    // the unreadable mark.
    addTypeList(f, column);
    s.text = nullptr;
    break;
  case K::Text:
  case K::Secret:
  case K::Date: {
    const bool date = f.kind == K::Date;
    QString initial = textAt(entry_, f.column);
    // Only a non-empty stored date is trimmed; a text that is no date stays as it is.
    if (date && !initial.isEmpty())
      initial = formatDateSafely(initial);
    s.text = new TextController(initial, this);
    FieldValidator check;
    // The generic required check is left to CustomFormField's isRequired. A validator is made only
    // when the field has an empty message of its own, and it fails only on empty text.
    if (f.required && f.emptyMessage != &S::campoRequerido) {
      const auto message = f.emptyMessage;
      check = [message](const QString &v) -> std::optional<QString> {
        if (v.isEmpty())
          return (S::of().*message)();
        return std::nullopt;
      };
    }
    s.custom = new CustomFormField({.label = label,
                                    .isPassword = f.kind == K::Secret,
                                    .readOnly = date,
                                    .controller = s.text,
                                    .isRequired = f.required,
                                    .keyboardType = f.keyboard,
                                    .validator = check,
                                    .form = form_},
                                   this);
    s.custom->setObjectName(QString::fromLatin1(f.column));
    column->addWidget(s.custom);
    // The date field is read-only and opens its picker through eventFilter. Both the field and its
    // inner editor are watched, so a press on either one reaches the filter.
    if (date) {
      s.custom->installEventFilter(this);
      s.custom->editor()->installEventFilter(this);
      s.custom->setCursor(Qt::PointingHandCursor);
      s.custom->editor()->setCursor(Qt::PointingHandCursor);
    }
    break;
  }
  }
  s.unreadable = markedUnreadable(entry_, f.column);
  // The hint goes on whichever editor the slot has. A type list gets its unreadable hint from
  // retranslate instead.
  if (s.unreadable) {
    const QString hint = OwnTexts::of().campoIlegible();
    if (s.line)
      s.line->setPlaceholderText(hint);
    else if (s.plain)
      s.plain->setPlaceholderText(hint);
    else if (s.custom)
      s.custom->editor()->setPlaceholderText(hint);
  }
  // Pushed before addGenerator, so slots_.back() is this secret slot.
  slots_.push_back(s);
  if (f.kind == K::Secret)
    addGenerator(slots_.back(), column);
  // A shown "required" message goes once the field is filled.
  const size_t index = slots_.size() - 1;
  // Captures the index, not a reference, so the handler still finds its slot after slots_ grows
  // and reallocates.
  auto clearFilled = [this, index] {
    Slot &slot = slots_[index];
    const bool filled = slot.line ? !slot.line->text().isEmpty() : !slot.plain->toPlainText().isEmpty();
    if (slot.message && filled) {
      slot.message.reset();
      showError(slot.error, slot.message);
    }
  };
  // Connected only for plain slots, since the lambda reads `plain` whenever `line` is null.
  if (s.line)
    connect(s.line, &QLineEdit::textChanged, this, clearFilled);
  else if (s.plain)
    connect(s.plain, &QPlainTextEdit::textChanged, this, clearFilled);
}

// Does nothing until a check has shown a message. It clears that message once an item is chosen
// and, for kOtherType, the free text is non-empty. Only validateAndSave adds a message.
void EntryForm::recheckTypeList() {
  if (!typeListMessage_)
    return;
  const bool chosen = typeCombo_->currentIndex() >= 0;
  if (chosen && (!isCustomType_ || !customTypeText_->text().isEmpty())) {
    typeListMessage_.reset();
    showError(typeError_, typeListMessage_);
    styleTypeList();
  }
}

void EntryForm::addTypeList(const FormFieldDef &f, QVBoxLayout *column) {
  typeCaption_ = caption((S::of().*f.label)(), this);
  typeCombo_ = new QComboBox(this);
  typeCombo_->setObjectName("typeList");
  for (const char *item : def_.typeItems)
    typeCombo_->addItem(QString::fromUtf8(item));
  // No item is chosen at first, so the placeholder shows the label until a stored type or a user
  // choice sets one.
  typeCombo_->setCurrentIndex(-1);
  typeCombo_->setPlaceholderText((S::of().*f.label)());
  typeCombo_->setAccessibleName((S::of().*f.label)());
  typeCombo_->setMinimumHeight(50);
  typeError_ = errorLabel(this);
  auto *box = new QVBoxLayout;
  box->setSpacing(4);
  box->addWidget(typeCaption_);
  box->addWidget(typeCombo_);
  box->addWidget(typeError_);
  column->addLayout(box);

  customTypeText_ = new TextController(this);
  // Checked by hand, only while shown.
  customType_ = new CustomFormField({.label = S::of().especifiqueTipo(),
                                     .isPassword = false,
                                     .readOnly = false,
                                     .controller = customTypeText_,
                                     .isRequired = true},
                                    this);
  customType_->setObjectName("customType");
  column->addWidget(customType_);
  customType_->hide();

  // The stored type: a list item is chosen as such ("Otro" too); any other
  // text chooses "Otro" and goes into the free field.
  const QString stored = textAt(entry_, f.column);
  if (!stored.isEmpty()) {
    // The match is exact and case-sensitive. A stored text that differs from a list item only in
    // case is not that item, so it goes into the free field.
    const int index = typeCombo_->findText(stored, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0) {
      typeCombo_->setCurrentIndex(index);
    } else {
      // Any text that is not a list item selects the kOtherType item and shows the free field
      // holding the stored text.
      typeCombo_->setCurrentIndex(typeCombo_->findText(kOtherType));
      isCustomType_ = true;
      customTypeText_->setText(stored);
      customType_->show();
    }
  }
  // `activated` fires only on a user's choice, not on the setCurrentIndex calls above, so loading
  // a stored type does not run chooseType.
  connect(typeCombo_, &QComboBox::activated, this,
          [this](int index) { chooseType(typeCombo_->itemText(index)); });
  connect(customTypeText_, &TextController::textChanged, this, &EntryForm::recheckTypeList);
  styleTypeList();
  // Restyled on theme changes so the colours follow the current theme.
  connect(&AppTheme::notifier(), &ThemeNotifier::changed, this, &EntryForm::styleTypeList);
}

void EntryForm::styleTypeList() {
  if (!typeCombo_)
    return;
  // The list looks like the text fields around it.
  const ThemeData &th = AppTheme::current();
  // A shown message turns both the normal and the focused border to the error colour.
  const QColor border = typeListMessage_ ? th.fieldError : th.fieldOutline;
  typeCombo_->setStyleSheet(
      QStringLiteral("QComboBox#typeList { background-color: %1; color: %2; border: 1px solid %3;"
                     " border-radius: 7px; padding: 0px 12px; font-size: 14px; }"
                     "QComboBox#typeList:focus { border: 2px solid %4; padding: 0px 11px; }"
                     "QComboBox#typeList QAbstractItemView { background-color: %5; color: %2; }")
          .arg(AppTheme::cssColor(th.fieldFill), AppTheme::cssColor(th.onSurface), AppTheme::cssColor(border),
               AppTheme::cssColor(typeListMessage_ ? th.fieldError : th.fieldFocusedOutline),
               AppTheme::cssColor(th.menuColor)));
}

// Ignores text that is no list item. Choosing any item other than kOtherType clears the free text,
// so switching back later starts empty; any shown message is then rechecked.
void EntryForm::chooseType(const QString &item) {
  const int index = typeCombo_->findText(item, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (index < 0)
    return;
  if (typeCombo_->currentIndex() != index)
    typeCombo_->setCurrentIndex(index);
  isCustomType_ = item == kOtherType;
  if (!isCustomType_)
    customTypeText_->clear();
  customType_->setVisible(isCustomType_);
  recheckTypeList();
}

QString EntryForm::typeListError() const {
  return typeListMessage_.value_or(QString());
}

void EntryForm::addGenerator(const Slot &secret, QVBoxLayout *column) {
  secretText_ = secret.text;
  secretOwner_ = secret.custom;
  // Editing an existing entry starts the slider at the stored secret's clamped length; a new entry
  // keeps the member's default.
  if (entry_)
    passwordLength_ = passwordLengthFor(secret.text->text());

  auto *block = new QWidget(this);
  block->setObjectName("generatorBlock");
  auto *rows = new QVBoxLayout(block);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(4);

  auto *first = new QHBoxLayout;
  countCaption_ = caption(QString(), block);
  lengthLabel_ = caption(QString::number(passwordLength_), block);
  lengthLabel_->setObjectName("passwordLength");
  regenerate_ = new IconButton(AppIcons::Icon::Sync, OwnTexts::of().generarOtraContrasena(), block);
  regenerate_->setObjectName("regenerate");
  regenerate_->setFocusPolicy(Qt::StrongFocus);
  connect(regenerate_, &QAbstractButton::clicked, this, &EntryForm::regenerate);
  first->addWidget(countCaption_);
  first->addWidget(lengthLabel_);
  first->addStretch(1);
  first->addWidget(regenerate_);
  rows->addLayout(first);

  auto *second = new QHBoxLayout;
  minLabel_ = caption(QString(), block);
  maxLabel_ = caption(QString(), block);
  slider_ = new QSlider(Qt::Horizontal, block);
  slider_->setObjectName("lengthSlider");
  slider_->setRange(kMinPasswordLength, kMaxPasswordLength);
  slider_->setSingleStep(1);
  slider_->setPageStep(1);
  slider_->setValue(passwordLength_);
  // Every value change regenerates at the new length. The tooltip follows only while the handle is
  // held down, not on keyboard steps.
  connect(slider_, &QSlider::valueChanged, this, [this](int value) {
    passwordLength_ = value;
    lengthLabel_->setText(QString::number(value));
    if (slider_->isSliderDown())
      QToolTip::showText(QCursor::pos(), QString::number(value), slider_);
    regenerate();
  });
  second->addWidget(minLabel_);
  second->addWidget(slider_, 1);
  second->addWidget(maxLabel_);
  rows->addLayout(second);

  auto *third = new QHBoxLayout;
  const QColor iconColor = AppTheme::current().onSurface;
  numbersBox_ = new QCheckBox(block);
  numbersBox_->setObjectName("includeNumbers");
  // Both options start on; regenerate reads them only when the password is made.
  numbersBox_->setChecked(true);
  numbersBox_->setIcon(AppIcons::icon(AppIcons::Icon::Numbers, iconColor, 18));
  specialBox_ = new QCheckBox(block);
  specialBox_->setObjectName("includeSpecial");
  specialBox_->setChecked(true);
  specialBox_->setIcon(AppIcons::icon(AppIcons::Icon::Symbols, iconColor, 18));
  third->addWidget(numbersBox_);
  third->addSpacing(16);
  third->addWidget(specialBox_);
  third->addStretch(1);
  rows->addLayout(third);
  column->addWidget(block);
}

void EntryForm::regenerate() {
  if (!secretText_)
    return;
  // QPointer guards let a running effect outlive the widgets. A deleted checkbox counts as
  // checked, and a deleted controller is given no text.
  QPointer<TextController> target(secretText_);
  QPointer<QCheckBox> numbers(numbersBox_), special(specialBox_);
  // The options are read when the password is made, at the end.
  auto generate = [numbers, special](int length) {
    return generateStrongPassword(!numbers || numbers->isChecked(), !special || special->isChecked(), length);
  };
  auto show = [target](const QString &text) {
    if (target)
      target->setText(text);
  };
  // Finished or deleted effects are dropped first, so the list holds only unfinished ones.
  std::erase_if(scrambles_, [](const QPointer<MatrixEffect> &e) { return !e || e->isFinished(); });
  // Owned by the field, so no frame outlives it.
  scrambles_.push_back(startMatrixEffect(generate, passwordLength_, show, secretOwner_));
}

// Counts the effects still alive and unfinished; a deleted one is skipped.
int EntryForm::runningScrambles() const {
  int n = 0;
  for (const auto &e : scrambles_)
    if (e && !e->isFinished())
      ++n;
  return n;
}

void EntryForm::finishScrambles() {
  // In the order they started: the last one's password stays, as it would.
  for (const auto &e : scrambles_)
    if (e)
      e->finish();
  scrambles_.clear();
}

bool EntryForm::validateAndSave() {
  // Finishing the effects first leaves the secret field holding its final password before it is
  // checked.
  finishScrambles();
  firstFailing_ = nullptr;
  auto failed = [this](QWidget *w) {
    if (!firstFailing_)
      firstFailing_ = w;
  };
  // Screen order, so the first failing field is the first on screen.
  bool ok = true;
  for (Slot &s : slots_) {
    // Left empty, an unreadable field keeps its stored text: nothing to check.
    if (s.unreadable && text(s).empty())
      continue;
    switch (s.def->kind) {
    case K::TypeList: {
      const bool chosen = typeCombo_->currentIndex() >= 0;
      // Nothing chosen and no free field gives the required message. kOtherType with empty free
      // text gives the kind's custom-missing message. Any other state gives no message.
      if (chosen || isCustomType_)
        typeListMessage_ = isCustomType_ && customTypeText_->text().isEmpty()
                               ? std::optional<QString>((S::of().*def_.customTypeMissing)())
                               : std::nullopt;
      else
        typeListMessage_ = S::of().campoRequerido();
      showError(typeError_, typeListMessage_);
      styleTypeList();
      if (typeListMessage_) {
        ok = false;
        failed(isCustomType_ ? static_cast<QWidget *>(customType_) : typeCombo_);
      }
      // The free field's own required check also runs while it is shown, so its message and the
      // list's can both appear.
      if (isCustomType_ && !customType_->validate()) {
        ok = false;
        failed(customType_);
      }
      break;
    }
    case K::PlainLine:
    case K::PlainText: {
      // Plain fields need only non-empty text; no custom message applies to them.
      const QString v = s.line ? s.line->text() : s.plain->toPlainText();
      s.message = v.isEmpty() ? std::optional<QString>(S::of().campoRequerido()) : std::nullopt;
      showError(s.error, s.message);
      if (s.message) {
        ok = false;
        failed(s.line ? static_cast<QWidget *>(s.line) : s.plain);
      }
      break;
    }
    // CustomFormField kinds check themselves, using isRequired and any validator addField gave
    // them.
    default:
      if (!s.custom->validate()) {
        ok = false;
        failed(s.custom);
      }
    }
  }
  return ok;
}

QWidget *EntryForm::firstFailing() const {
  return firstFailing_;
}

// Also used by validateAndSave to tell whether an unreadable field was left empty. For the type
// list it gives the free text when custom, otherwise the chosen item, or empty with no choice.
std::string EntryForm::text(const Slot &s) const {
  switch (s.def->kind) {
  case K::TypeList:
    if (isCustomType_)
      return customTypeText_->text().toStdString();
    return typeCombo_->currentIndex() >= 0 ? typeCombo_->currentText().toStdString() : std::string();
  case K::PlainLine:
    return s.line->text().toStdString();
  case K::PlainText:
    return s.plain->toPlainText().toStdString();
  default:
    return s.text->text().toStdString();
  }
}

ColumnMap EntryForm::value() const {
  ColumnMap out = ColumnMap::object();
  auto stored = [this](const char *column) -> const ColumnMap * {
    if (!entry_)
      return nullptr;
    auto it = entry_->find(column);
    return it == entry_->end() || it->is_null() ? nullptr : &*it;
  };
  // An existing non-null id is carried over; a new entry or a null id gets null.
  if (const ColumnMap *id = stored("id"))
    out["id"] = *id;
  else
    out["id"] = nullptr; // the page gives a new entry its id
  for (const Slot &s : slots_) {
    // A date not picked in this form keeps the stored value as it is, or "" for a new entry. Once
    // a day is picked, every date slot writes the picked ISO text.
    if (s.def->kind == K::Date && !selectedExpirationIso_) {
      // Not picked here: the stored text, whatever its form.
      const ColumnMap *kept = stored(s.def->column);
      out[s.def->column] = kept ? *kept : ColumnMap("");
      continue;
    }
    out[s.def->column] = s.def->kind == K::Date ? *selectedExpirationIso_ : text(s);
  }
  // Tags are not edited by this form and go out as null.
  out["tags"] = nullptr;
  const ColumnMap *flag = stored("is_favorite");
  // Only a stored number equal to 1 counts as a favourite. A missing value, another number or a
  // non-number gives 0.
  out["is_favorite"] = flag && flag->is_number() && flag->get<double>() == 1.0 ? 1 : 0;
  // As stored; the save sets them (EntrySave::prepareForSave).
  for (const char *column : {"created_at", "modified_at", "modification_count"}) {
    const ColumnMap *kept = stored(column);
    // Missing or null stored values go out as JSON null.
    out[column] = kept ? *kept : ColumnMap();
  }
  // A field that did not decrypt was shown as "": left so (or given "---" by
  // its check) it goes on empty and marked, so the stored text stays.
  const ColumnMap *marks = stored(kUndecryptableKey);
  ColumnMap kept = ColumnMap::array();
  if (marks && marks->is_array())
    for (const ColumnMap &name : *marks) {
      if (!name.is_string() || !out.contains(name.get_ref<const std::string &>()))
        continue;
      ColumnMap &v = out[name.get_ref<const std::string &>()];
      const Slot *s = slot(name.get_ref<const std::string &>());
      // An optional field still holding kEmptyOptionalValue counts as empty here. An untouched
      // unreadable optional field therefore keeps its mark.
      if (s && !s->def->required && v == kEmptyOptionalValue.toStdString())
        v = "";
      // A mark stays only while its field goes out empty or null; a field the user filled drops
      // its mark.
      if (v.is_null() || (v.is_string() && v.get_ref<const std::string &>().empty()))
        kept.push_back(name);
    }
  // No key is written when nothing stays marked.
  if (!kept.empty())
    out[kUndecryptableKey] = std::move(kept);
  return out;
}

// Gives one text per slot, in slot order. The type list joins kOtherType and its free text with a
// NUL character, which keeps the custom case apart from a plain item's text. An optional field's
// placeholder reads as empty.
std::vector<QString> EntryForm::fieldsState() const {
  std::vector<QString> out;
  out.reserve(slots_.size());
  for (const Slot &s : slots_) {
    QString v;
    switch (s.def->kind) {
    case K::TypeList:
      // "Otro" with its free text, or the chosen item.
      v = isCustomType_ ? kOtherType + QChar(0) + customTypeText_->text() : typeCombo_->currentText();
      break;
    case K::PlainLine:
      v = s.line->text();
      break;
    case K::PlainText:
      v = s.plain->toPlainText();
      break;
    default:
      v = s.text->text();
      if (!s.def->required && v == kEmptyOptionalValue)
        v.clear();
    }
    out.push_back(v);
  }
  return out;
}

// A linear search by column name; returns null when no slot has that column.
const EntryForm::Slot *EntryForm::slot(const std::string &column) const {
  for (const Slot &s : slots_)
    if (column == s.def->column)
      return &s;
  return nullptr;
}

TextController *EntryForm::controller(const std::string &column) const {
  const Slot *s = slot(column);
  return s ? s->text : nullptr;
}

CustomFormField *EntryForm::field(const std::string &column) const {
  const Slot *s = slot(column);
  return s ? s->custom : nullptr;
}

// The type list's slot has no editor of its own, so it falls through to typeCombo_.
QWidget *EntryForm::editorOf(const std::string &column) const {
  const Slot *s = slot(column);
  if (!s)
    return nullptr;
  if (s->custom)
    return s->custom->editor();
  if (s->line)
    return s->line;
  if (s->plain)
    return s->plain;
  return typeCombo_;
}

QString EntryForm::errorOf(const std::string &column) const {
  const Slot *s = slot(column);
  if (!s)
    return QString();
  // The error comes from the field, the type list or the plain slot's stored message, in that
  // order.
  if (s->custom)
    return s->custom->shownError();
  if (s->def->kind == K::TypeList)
    return typeListError();
  return s->message.value_or(QString());
}

QWidget *EntryForm::firstField() const {
  // The first one to type in: a type list holding the focus would turn to
  // another type at one wheel notch over it.
  for (const Slot &s : slots_)
    if (s.def->kind != K::TypeList && s.def->kind != K::Date)
      return editorOf(s.def->column);
  // When every field is a type list or a date, the first slot's editor is used; with no fields the
  // result is null.
  return slots_.empty() ? nullptr : editorOf(slots_.front().def->column);
}

void EntryForm::focusFirstField() {
  if (QWidget *w = firstField())
    w->setFocus(Qt::OtherFocusReason);
}

// Walks from the last slot back and returns the last single-line editor. It skips date fields,
// multi-line notes and the type list, and gives null when there is none.
QLineEdit *EntryForm::submitField() const {
  for (auto it = slots_.rbegin(); it != slots_.rend(); ++it) {
    if (it->line)
      return it->line;
    if (it->custom && it->def->kind != K::Date)
      return it->custom->editor();
  }
  return nullptr;
}

// A date picked earlier in this form reopens the picker on that day. Otherwise the picker opens on
// today, even when the entry has a stored date.
QDate EntryForm::pickerInitialDate() const {
  if (selectedExpirationIso_)
    return QDate::fromString(QString::fromStdString(selectedExpirationIso_->substr(0, 10)), Qt::ISODate);
  return QDate::currentDate();
}

// An invalid day changes nothing. A valid one is kept as the ISO text value() writes, while each
// date field shows only yyyy-MM-dd.
void EntryForm::pickExpiration(const QDate &day) {
  if (!day.isValid())
    return;
  selectedExpirationIso_ = expirationIsoFor(day);
  for (Slot &s : slots_)
    if (s.def->kind == K::Date)
      s.text->setText(day.toString(QStringLiteral("yyyy-MM-dd")));
}

AppDialog *EntryForm::openDatePicker() {
  auto *dialog = new AppDialog(this, /*dismissible=*/true);
  dialog->setObjectName("datePicker");
  dialog->setTitle(S::of().fechaExpiracion());
  auto *calendar = new QCalendarWidget(dialog->card());
  calendar->setObjectName("datePickerCalendar");
  calendar->setMinimumDate(kFirstPickableDate);
  calendar->setMaximumDate(kLastPickableDate);
  calendar->setSelectedDate(pickerInitialDate());
  calendar->setGridVisible(false);
  calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  AppTheme::styleDatePicker(calendar);
  dialog->content()->addWidget(calendar);
  // The dialog may outlive the form, so `pick` checks the guard before writing to it; it closes
  // the dialog either way.
  QPointer<EntryForm> self(this);
  auto pick = [self, dialog, calendar] {
    if (self)
      self->pickExpiration(calendar->selectedDate());
    dialog->done(AppDialog::kYes);
  };
  dialog->addAction(S::of().cancelar(), [dialog] { dialog->done(AppDialog::kNo); });
  dialog->setDefaultAction(dialog->addAction(S::of().confirmar(), pick));
  // Activating a day, by a double click or Enter, confirms like the confirm button.
  connect(calendar, &QCalendarWidget::activated, dialog, pick);
  dialog->open();
  calendar->setFocus();
  return dialog;
}

// Installed only on the date field and its editor. Every press, Space or Enter there opens the
// picker and is consumed; other events pass on.
bool EntryForm::eventFilter(QObject *watched, QEvent *event) {
  // The expiry field opens its picker on a click anywhere on it, or on
  // Space or Enter while it has the focus.
  const bool click = event->type() == QEvent::MouseButtonPress;
  bool key = false;
  if (event->type() == QEvent::KeyPress) {
    const int k = static_cast<QKeyEvent *>(event)->key();
    key = k == Qt::Key_Space || k == Qt::Key_Return || k == Qt::Key_Enter;
  }
  if (click || key) {
    openDatePicker();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void EntryForm::retranslate() {
  const S &s = S::of();
  for (Slot &slot : slots_) {
    const QString label = (s.*slot.def->label)();
    if (slot.custom)
      slot.custom->setLabel(label);
    if (slot.caption)
      slot.caption->setText(label);
    if (slot.def->kind == K::TypeList) {
      typeCaption_->setText(label);
      // An unreadable type list keeps its unreadable hint as placeholder across language changes.
      typeCombo_->setPlaceholderText(slot.unreadable ? OwnTexts::of().campoIlegible() : label);
      typeCombo_->setAccessibleName(label);
    }
  }
  if (customType_)
    customType_->setLabel(s.especifiqueTipo());
  // The generator widgets exist only when a secret field was added.
  if (slider_) {
    countCaption_->setText(s.cantidadCaracteres());
    // Named by its caption, without the caption's colon.
    QString sliderName = s.cantidadCaracteres().trimmed();
    if (sliderName.endsWith(u':'))
      sliderName.chop(1);
    slider_->setAccessibleName(sliderName);
    // A kind can name its own slider ends; otherwise the numeric bounds are shown.
    minLabel_->setText(def_.sliderMin ? (s.*def_.sliderMin)() : QString::number(kMinPasswordLength));
    maxLabel_->setText(def_.sliderMax ? (s.*def_.sliderMax)() : QString::number(kMaxPasswordLength));
    regenerate_->setToolTip(OwnTexts::of().generarOtraContrasena());
    numbersBox_->setText(s.numeros());
    numbersBox_->setToolTip(s.incluirNumeros());
    specialBox_->setText(s.especiales());
    specialBox_->setToolTip(s.incluirEspeciales());
  }
}
