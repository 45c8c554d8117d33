/*
 * Implements a tag chooser: a labelled text field, a popup list of matching store tags floating in
 * the window, and a flowing row of chips for the chosen tags. Typing refreshes the popup. Arrow
 * keys, Escape and Enter reach the popup through the editor's event filter, and a click or Enter
 * picks a row. Enter with no row highlighted goes to submit, which adds an existing tag or creates
 * one in the store. Every change to the chosen list rebuilds all chips and hands the whole list to
 * the callback, while shown_ keeps the popup's rows in step with the tags behind them.
 */
#include "entry_views/tag_input_field.h"

#include "core/i18n/l10n.h"
#include "core/i18n/own_texts.h"
#include "core/providers/tag_provider.h"
#include "ui/app_style.h"
#include "ui/snack_bar.h"
#include "ui/user_error.h"
#include "widgets/custom_form_field.h"
#include "widgets/elided_label.h"
#include "widgets/flow_layout.h"
#include "widgets/icon_button.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Lower-cased names compared: the language-independent Unicode mapping.
bool sameIgnoringCase(const std::string &a, const QString &b) {
  return QString::fromStdString(a).toLower() == b.toLower();
}
} // namespace

// The popup is not built here but on the first edit that matches. Chips for the initial tags are
// built at once, without calling the callback.
TagInputField::TagInputField(TagProvider &store, std::vector<Tag> initialTags, OnTagsChanged onTagsChanged,
                             QWidget *parent)
    : QWidget(parent), store_(store), selectedTags_(std::move(initialTags)),
      onTagsChanged_(std::move(onTagsChanged)), text_(new TextController(this)) {
  setObjectName("tagInput");
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  field_ = new CustomFormField(
      {.label = S::of().agregarEtiqueta(), .isPassword = false, .readOnly = false, .controller = text_},
      this);
  field_->setObjectName("tagText");
  column->addWidget(field_);
  chipBox_ = new QWidget(this);
  chipFlow_ = new FlowLayout(chipBox_, 6);
  chipFlow_->setContentsMargins(0, 0, 0, 0);
  column->addWidget(chipBox_);

  // The filter sees the editor's events first, so arrows, Escape and Enter can drive the popup
  // while focus stays in the text.
  field_->editor()->installEventFilter(this);
  connect(field_->editor(), &QLineEdit::textEdited, this, [this] {
    // The field is empty after a pick: what is typed next is a new tag,
    // whose Enter counts.
    justSelected_ = false;
    refreshSuggestions();
  });
  connect(field_->editor(), &QLineEdit::returnPressed, this, &TagInputField::submit);
  // A store change while the list is open recomputes its rows, so they follow the store; a closed
  // list waits for the next edit.
  connect(&store_, &NotifyingStore::changed, this, [this] {
    if (isSuggesting())
      refreshSuggestions();
  });
  connect(&LanguageNotifier::instance(), &LanguageNotifier::languageChanged, this,
          [this] { field_->setLabel(S::of().agregarEtiqueta()); });
  rebuildChips();

  // After the first frame: an empty store is asked to load its tags.
  QTimer::singleShot(0, this, [this] {
    if (!store_.tags().empty())
      return;
    // A failed load is only reported; the field still works with an empty store.
    try {
      store_.loadTags();
    } catch (const std::exception &e) {
      SnackBar::show(userErrorText(e));
    }
  });
}

TagInputField::~TagInputField() {
  // The list floats in the window, outside this widget.
  delete popup_.data();
}

// Same filter as refreshSuggestions, returning names without touching the popup or shown_. It is a
// lower-cased substring test, so typing "ar" matches "Cars" and "Garden" unless they are already
// chosen; empty text gives no names.
QStringList TagInputField::suggestions() const {
  QStringList out;
  const QString typed = text_->text();
  if (typed.isEmpty())
    return out;
  const QString needle = typed.toLower();
  for (const Tag &tag : store_.tags()) {
    const bool chosen =
        std::any_of(selectedTags_.begin(), selectedTags_.end(), [&](const Tag &t) { return t.id == tag.id; });
    if (!chosen && QString::fromStdString(tag.name).toLower().contains(needle))
      out << QString::fromStdString(tag.name);
  }
  return out;
}

bool TagInputField::isSuggesting() const {
  return popup_ && popup_->isVisible();
}

// Rebuilds shown_ and the popup together, so row n of the popup is shown_[n]. With empty text or
// no match, the popup is hidden rather than shown empty.
void TagInputField::refreshSuggestions() {
  shown_.clear();
  const QString typed = text_->text();
  const QString needle = typed.toLower();
  if (!typed.isEmpty()) {
    for (const Tag &tag : store_.tags()) {
      const bool chosen = std::any_of(selectedTags_.begin(), selectedTags_.end(),
                                      [&](const Tag &t) { return t.id == tag.id; });
      if (!chosen && QString::fromStdString(tag.name).toLower().contains(needle))
        shown_.push_back(tag);
    }
  }
  if (shown_.empty()) {
    hideSuggestions();
    return;
  }
  if (!popup_) {
    // Parented to the window, not this widget, so it can lie over the widgets below the field;
    // hence the destructor's delete.
    popup_ = new QListWidget(window());
    popup_->setObjectName("tagSuggestions");
    popup_->setFocusPolicy(Qt::NoFocus); // the typing stays in the field
    popup_->setSelectionMode(QAbstractItemView::SingleSelection);
    popup_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(popup_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { pickSuggestion(popup_->row(item)); });
  }
  const ThemeData &th = AppTheme::current();
  // Restyled on each refresh so that a theme change since the last showing is picked up.
  popup_->setStyleSheet(
      QStringLiteral("QListWidget#tagSuggestions { background-color: %1; color: %2;"
                     " border: 1px solid %3; border-radius: 7px; padding: 4px 0px; }"
                     "QListWidget#tagSuggestions::item { padding: 8px 14px; }"
                     "QListWidget#tagSuggestions::item:selected,"
                     " QListWidget#tagSuggestions::item:hover { background-color: %4; color: %2; }")
          .arg(AppTheme::cssColor(th.menuColor), AppTheme::cssColor(th.onSurface),
               AppTheme::cssColor(th.divider), AppTheme::cssColor(th.fieldFill)));
  popup_->clear();
  for (const Tag &tag : shown_)
    popup_->addItem(QString::fromStdString(tag.name));
  // No row starts highlighted, so a plain Enter falls through to submit and adds the typed text,
  // not the first suggestion.
  popup_->setCurrentRow(-1);
  placePopup();
  popup_->show();
  popup_->raise();
}

// Places the list under the field, as wide as the field and at most five rows tall: 3 matches at
// 34-pixel rows give 3*34+12 = 114 pixels, and 9 matches are capped at 5*34+12 = 182.
void TagInputField::placePopup() {
  if (!popup_ || !popup_->parentWidget())
    return;
  const QPoint below = field_->mapTo(popup_->parentWidget(), QPoint(0, field_->height()));
  const int rows = std::min<int>(static_cast<int>(shown_.size()), 5);
  // When the row reports no height yet, 34 pixels is used.
  const int rowHeight = popup_->sizeHintForRow(0) > 0 ? popup_->sizeHintForRow(0) : 34;
  // Moved up 14 pixels so the list overlaps the field's bottom edge; the extra 12 pixels leave
  // room for the list's padding and border.
  popup_->setGeometry(below.x(), below.y() - 14, field_->width(), rows * rowHeight + 12);
}

void TagInputField::hideSuggestions() {
  if (popup_)
    popup_->hide();
}

void TagInputField::pickSuggestion(int row) {
  if (row < 0 || row >= static_cast<int>(shown_.size()))
    return;
  const Tag tag = shown_[static_cast<size_t>(row)];
  hideSuggestions();
  // The next Enter, if nothing is typed first, only clears this flag in submit.
  justSelected_ = true;
  addTag(tag);
  // The chip shows the pick; the field is ready for the next tag.
  text_->clear();
}

// Checks in order: a pending pick takes this Enter; blank text does nothing; a name already
// chosen, case ignored, just clears the field; a store tag of that name, the first in store order,
// is chosen; only otherwise is a new tag created.
void TagInputField::submit() {
  hideSuggestions();
  if (justSelected_) {
    justSelected_ = false;
    return;
  }
  const QString name = text_->text().trimmed();
  if (name.isEmpty())
    return;
  if (std::any_of(selectedTags_.begin(), selectedTags_.end(),
                  [&](const Tag &t) { return sameIgnoringCase(t.name, name); })) {
    text_->clear();
    return;
  }
  for (const Tag &tag : store_.tags()) {
    if (sameIgnoringCase(tag.name, name)) {
      addTag(tag);
      text_->clear();
      return;
    }
  }
  try {
    store_.addTag(name.toStdString());
  } catch (const std::exception &e) {
    // Nothing is lost: the typed name stays for another try.
    SnackBar::show(isUniqueViolation(e) ? OwnTexts::of().etiquetaYaExiste() : userErrorText(e));
    return;
  }
  // The created tag is found again in the store by name, case ignored; if none appears, nothing is
  // chosen, yet the field is cleared.
  for (const Tag &tag : store_.tags()) {
    if (sameIgnoringCase(tag.name, name)) {
      addTag(tag);
      break;
    }
  }
  text_->clear();
}

void TagInputField::addTag(const Tag &tag) {
  // Case counts here.
  if (std::any_of(selectedTags_.begin(), selectedTags_.end(),
                  [&](const Tag &t) { return t.name == tag.name; }))
    return;
  selectedTags_.push_back(tag);
  // Each added tag rebuilds every chip and sends the full list to the callback.
  rebuildChips();
  if (onTagsChanged_)
    onTagsChanged_(selectedTags_);
}

// Removes every selected tag with that id, and notifies even when none matched.
void TagInputField::removeTag(const std::string &tagId) {
  std::erase_if(selectedTags_, [&](const Tag &t) { return t.id == tagId; });
  rebuildChips();
  if (onTagsChanged_)
    onTagsChanged_(selectedTags_);
}

// Only direct children still named tagChip count, which is why rebuildChips clears the name of old
// chips.
QList<QWidget *> TagInputField::chips() const {
  return chipBox_->findChildren<QWidget *>("tagChip", Qt::FindDirectChildrenOnly);
}

void TagInputField::rebuildChips() {
  // Old chips are deleted later because this can run from a chip's own delete button; hiding and
  // unnaming them keeps them out of sight and out of chips() until then.
  for (QWidget *chip : chips()) {
    chipFlow_->removeWidget(chip);
    chip->deleteLater();
    chip->hide();
    chip->setObjectName(QString());
  }
  const ThemeData &th = AppTheme::current();
  QColor fill = th.primary;
  // A tint of the primary color: 22% opaque on dark themes, 12% on light ones.
  fill.setAlphaF(th.dark ? 0.22f : 0.12f);
  for (const Tag &tag : selectedTags_) {
    auto *chip = new QFrame(chipBox_);
    chip->setObjectName("tagChip");
    chip->setAttribute(Qt::WA_StyledBackground);
    chip->setStyleSheet(QStringLiteral("QFrame#tagChip { background-color: %1; border-radius: 8px; }"
                                       "QLabel { color: %2; font-size: 13px; background: transparent; }")
                            .arg(AppTheme::cssColor(fill), AppTheme::cssColor(th.onSurface)));
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(10, 2, 2, 2);
    row->setSpacing(2);
    // A long name ends in an ellipsis within the row; the whole name is its
    // tooltip and accessible name.
    auto *name = new ElidedLabel(QString::fromStdString(tag.name), chip);
    name->setObjectName("tagChipName");
    row->addWidget(name, 1);
    auto *remove = new IconButton(
        AppIcons::Icon::Close,
        OwnTexts::of().quitarEtiqueta() + QStringLiteral(": ") + QString::fromStdString(tag.name), chip);
    remove->setObjectName("tagChipDelete");
    remove->setFixedSize(26, 26);
    // The id is copied into the handler, so a click removes by id even after selectedTags_ has
    // changed.
    const std::string id = tag.id;
    connect(remove, &QAbstractButton::clicked, this, [this, id] { removeTag(id); });
    row->addWidget(remove);
    chipFlow_->addWidget(chip);
    chip->show();
  }
  // With no tags the chip row is hidden, so it takes no space under the field.
  chipBox_->setVisible(!selectedTags_.empty());
  chipBox_->updateGeometry();
}

bool TagInputField::eventFilter(QObject *watched, QEvent *event) {
  if (watched == field_->editor()) {
    // The creation hint shows only while the editor has focus; losing focus also closes the list.
    if (event->type() == QEvent::FocusIn)
      field_->editor()->setPlaceholderText(S::of().hintCrearEtiqueta());
    else if (event->type() == QEvent::FocusOut) {
      field_->editor()->setPlaceholderText(QString());
      hideSuggestions();
    } else if (event->type() == QEvent::KeyPress && isSuggesting()) {
      // The list is shown only after being filled with at least one row, so rows is not zero here.
      auto *key = static_cast<QKeyEvent *>(event);
      const int rows = popup_->count();
      switch (key->key()) {
      case Qt::Key_Down:
        // Down wraps: from no row (-1) to the first, and with 3 rows from row 2 back to 0.
        popup_->setCurrentRow((popup_->currentRow() + 1) % rows);
        return true;
      case Qt::Key_Up:
        // Up from no row or from the first row goes to the last.
        popup_->setCurrentRow(popup_->currentRow() <= 0 ? rows - 1 : popup_->currentRow() - 1);
        return true;
      case Qt::Key_Escape:
        hideSuggestions();
        return true;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        // Enter on a highlighted row picks it and is consumed, so the editor emits no
        // returnPressed for it; without a highlight it passes on to submit.
        if (popup_->currentRow() >= 0) {
          pickSuggestion(popup_->currentRow());
          return true;
        }
        break;
      default:
        break;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}
