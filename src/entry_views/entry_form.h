#pragma once

#include "core/i18n/l10n.h"
#include "core/model/entry_model.h"
#include "widgets/custom_form_field.h"

#include <QDate>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct AppStores;
class AppDialog;
class MatrixEffect;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSlider;
class QVBoxLayout;
class QAbstractButton;

// How one field of an entry form is edited.
enum class FormFieldKind {
  Text,      // a CustomFormField
  Secret,    // a hidden CustomFormField with the eye toggle; the generator block follows it
  TypeList,  // a drop-down of the kind's types whose last item "Otro" opens a free field
  Date,      // a read-only CustomFormField that opens a date picker
  PlainLine, // a plain one-line field (the note's title)
  PlainText, // a plain multi-line field (the note's content)
};

struct FormFieldDef {
  const char *column; // the record's column in its map
  QString (S::*label)() const;
  FormFieldKind kind = FormFieldKind::Text;
  // Required: an empty value fails with `emptyMessage`. Optional: an empty
  // value is stored as "---".
  bool required = true;
  QString (S::*emptyMessage)() const = &S::campoRequerido;
  KeyboardType keyboard = KeyboardType::Text;
};

// What the add/edit page and its form need of a kind, described once: its
// registry row's form part, and the fields from its field table.
struct EntryFormDef : KindForm {
  EntryKind kind = EntryKind::Credential;
  std::vector<FormFieldDef> fields = {};
  // Stores `value` (the record's column map) through the kind's store, adding
  // or updating, with `alsoWrite` in the same transaction. Throws what the
  // store throws.
  void (*store)(AppStores &, const ColumnMap &value, bool adding,
                const std::function<void()> &alsoWrite) = nullptr;
};
const EntryFormDef &entryFormDef(EntryKind kind);

inline constexpr int kMinPasswordLength = 8;
inline constexpr int kMaxPasswordLength = 60;
inline constexpr int kDefaultPasswordLength = 16;
inline const QString kOtherType = QStringLiteral("Otro");

// The generator length for a stored secret: its UTF-16 length clamped to 8..60.
int passwordLengthFor(const QString &secret);
// An ISO 8601 date or date-time as "yyyy-MM-dd"; any other text unchanged.
QString formatDateSafely(const QString &text);
// The picked day as stored: its local midnight, "2025-03-14T00:00:00.000".
std::string expirationIsoFor(const QDate &day);
inline const QDate kFirstPickableDate{2000, 1, 1};
inline const QDate kLastPickableDate{2100, 1, 1};

// The entry form of one kind, built from its description: the fields in
// order, the type list with its free field, the generator block bound to the
// secret field, the date picker. Checks run only when asked (on confirm).
class EntryForm : public QWidget {
  Q_OBJECT
public:
  // `entry` fills the fields when editing.
  EntryForm(EntryKind kind, std::optional<ColumnMap> entry, QWidget *parent = nullptr);
  ~EntryForm() override;

  const EntryFormDef &def() const { return def_; }

  // Ends any running scramble with its final password, then runs every
  // check; each failing field shows its message. True when all pass.
  bool validateAndSave();
  // The first field that failed the last check, or null.
  QWidget *firstFailing() const;
  // The entry value from the fields (after validateAndSave gave true): the
  // entry's id, times and count as stored (null for a new one; the save
  // sets them), "tags" absent, the entry's flag.
  ColumnMap value() const;

  // What the fields hold now, one text per field in screen order, for telling
  // whether anything changed: an optional field's "---" counts as empty.
  std::vector<QString> fieldsState() const;

  // Focus on the first field.
  void focusFirstField();
  QWidget *firstField() const;
  // The field whose Enter confirms (the page links it to its button): the
  // last one-line text field.
  QLineEdit *submitField() const;

  // The fields by column, for the page and the tests.
  TextController *controller(const std::string &column) const;
  CustomFormField *field(const std::string &column) const;
  QWidget *editorOf(const std::string &column) const;
  // The message shown under a field ("" when none).
  QString errorOf(const std::string &column) const;

  // The type list and its free field (null for kinds without one).
  QComboBox *typeList() const { return typeCombo_; }
  CustomFormField *customTypeField() const { return customType_; }
  QString typeListError() const;
  void chooseType(const QString &item);

  // The generator block (null for the note).
  QSlider *lengthSlider() const { return slider_; }
  QLabel *lengthLabel() const { return lengthLabel_; }
  QCheckBox *numbersBox() const { return numbersBox_; }
  QCheckBox *specialBox() const { return specialBox_; }
  QAbstractButton *regenerateButton() const { return regenerate_; }
  int passwordLength() const { return passwordLength_; }
  void regenerate();
  int runningScrambles() const;

  // The expiry date (the token form).
  AppDialog *openDatePicker();
  QDate pickerInitialDate() const;
  void pickExpiration(const QDate &day);

  // The language changed: labels anew.
  void retranslate();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  struct Slot;
  void addField(const FormFieldDef &f, QVBoxLayout *column);
  void addTypeList(const FormFieldDef &f, QVBoxLayout *column);
  void addGenerator(const Slot &secret, QVBoxLayout *column);
  void finishScrambles();
  void styleTypeList();
  void recheckTypeList();
  const Slot *slot(const std::string &column) const;
  std::string text(const Slot &s) const;

  const EntryFormDef &def_;
  std::optional<ColumnMap> entry_;
  Form *form_;
  std::vector<Slot> slots_;
  // Type list.
  QComboBox *typeCombo_ = nullptr;
  QLabel *typeCaption_ = nullptr;
  QLabel *typeError_ = nullptr;
  CustomFormField *customType_ = nullptr;
  TextController *customTypeText_ = nullptr;
  bool isCustomType_ = false;
  std::optional<QString> typeListMessage_;
  // Generator.
  TextController *secretText_ = nullptr;
  QWidget *secretOwner_ = nullptr;
  QSlider *slider_ = nullptr;
  QLabel *countCaption_ = nullptr, *lengthLabel_ = nullptr, *minLabel_ = nullptr, *maxLabel_ = nullptr;
  QCheckBox *numbersBox_ = nullptr, *specialBox_ = nullptr;
  QAbstractButton *regenerate_ = nullptr;
  int passwordLength_ = kDefaultPasswordLength;
  std::vector<QPointer<MatrixEffect>> scrambles_;
  // Date.
  std::optional<std::string> selectedExpirationIso_;
  QWidget *firstFailing_ = nullptr;
};
