#pragma once

#include "core/model/tag_model.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

class CustomFormField;
class FlowLayout;
#include <QListWidget>
class TagProvider;
class TextController;

// Chooses tags: a text field that suggests the store's tags while typing,
// adds a picked suggestion, adds or creates a tag on Enter, and shows the
// chosen tags as chips with a delete button.
class TagInputField : public QWidget {
  Q_OBJECT
public:
  using OnTagsChanged = std::function<void(const std::vector<Tag> &)>;

  TagInputField(TagProvider &store, std::vector<Tag> initialTags, OnTagsChanged onTagsChanged,
                QWidget *parent = nullptr);
  ~TagInputField() override;

  const std::vector<Tag> &selectedTags() const { return selectedTags_; }
  // The names suggested for the typed text, in the store's order.
  QStringList suggestions() const;
  bool isSuggesting() const;
  // Picks the n-th suggestion shown.
  void pickSuggestion(int row);
  // Enter in the text field.
  void submit();
  void removeTag(const std::string &tagId);

  CustomFormField *textField() const { return field_; }
  TextController *controller() const { return text_; }
  QListWidget *suggestionList() const { return popup_; }
  QList<QWidget *> chips() const;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void addTag(const Tag &tag);
  void rebuildChips();
  void refreshSuggestions();
  void hideSuggestions();
  void placePopup();

  TagProvider &store_;
  std::vector<Tag> selectedTags_;
  OnTagsChanged onTagsChanged_;
  bool justSelected_ = false;
  TextController *text_;
  CustomFormField *field_;
  QWidget *chipBox_;
  FlowLayout *chipFlow_;
  QPointer<QListWidget> popup_;
  std::vector<Tag> shown_; // the tags behind the popup's rows
};
