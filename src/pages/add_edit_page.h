#pragma once

#include "core/model/entry_model.h"
#include "core/model/tag_model.h"

#include <QPointer>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

class AppDialog;
class CircularProgress;
class CustomAppBar;
class CustomButton;
class EntryForm;
class QLabel;
class QStackedLayout;
class TagFavoriteSelector;
class TagProvider;

// Adds an entry of one kind, or edits the given one: the kind's form, the
// tag and favourite selector and one confirm button. On a valid confirm it
// stores the entry and its tag links in one transaction and closes itself;
// a store that fails says why and keeps the page open with what was typed.
class AddEditPage : public QWidget {
  Q_OBJECT
public:
  // `entry` (the record's column map) given: edit mode.
  AddEditPage(EntryKind kind, std::optional<ColumnMap> entry, QWidget *parent = nullptr);
  // The entry is wiped: it may hold a password.
  ~AddEditPage() override;

  EntryKind kind() const { return kind_; }
  bool isEditing() const { return entry_.has_value(); }
  bool isLoading() const { return isLoading_; }
  bool isSaving() const { return saving_; }
  const std::vector<Tag> &selectedTags() const { return selectedTags_; }
  bool isFavorite() const { return isFavorite_; }

  CustomAppBar *appBar() const { return appBar_; }
  // Null until the page is first shown and while the entry's tags load.
  EntryForm *form() const { return form_; }
  TagFavoriteSelector *selector() const { return selector_; }
  CustomButton *confirmButton() const { return confirm_; }
  CircularProgress *spinner() const { return spinner_; }
  // The message shown in place of the form when the tags cannot be read.
  QLabel *loadError() const { return loadError_; }

  void onConfirmPressed();
  // Leaves without storing anything; with unsaved changes it asks first
  // whether to discard them.
  void leave();
  // Whether the fields, the tags or the favourite box differ from how the
  // page opened.
  bool hasUnsavedChanges() const;
  // The open discard question, or null.
  AppDialog *discardDialog() const;

protected:
  void keyPressEvent(QKeyEvent *event) override;
  void showEvent(QShowEvent *event) override;

private:
  TagProvider &tagStore();
  void loadTags();
  void showBody();
  void focusFirstFieldSoon();
  void save(ColumnMap value);
  void closeOnce();
  void retranslate();

  EntryKind kind_;
  std::optional<ColumnMap> entry_;
  std::vector<Tag> selectedTags_;
  bool isFavorite_ = false;
  bool isLoading_ = false;
  bool saving_ = false;
  bool closed_ = false;
  bool focused_ = false;
  bool loadFailed_ = false;
  // How the page opened, once its form stands.
  std::vector<QString> startFields_;
  std::vector<std::string> startTags_;
  bool startFavorite_ = false;
  QPointer<AppDialog> discard_;
  TagProvider *ownTags_ = nullptr;
  CustomAppBar *appBar_;
  QStackedLayout *stack_;
  CircularProgress *spinner_;
  QLabel *loadError_;
  QWidget *bodyHolder_;
  EntryForm *form_ = nullptr;
  TagFavoriteSelector *selector_ = nullptr;
  CustomButton *confirm_ = nullptr;
};
