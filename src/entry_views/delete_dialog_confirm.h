#pragma once

#include "widgets/app_dialog.h"

#include <QString>
#include <functional>
#include <optional>

class CustomFormField;
class TextController;

struct ConfirmDialogOptions {
  // A credential deleted on confirmation (when no other rule applies).
  std::optional<QString> id{};
  // Run after the dialog closed on confirmation.
  std::function<void()> lastFunc{};
  // With needTextField: gets the typed text as typed; true means it was wrong.
  std::function<bool(const QString &typed)> mainAction{};
  bool needTextField = false;
};

// The confirmation dialog of a destructive action.
class ConfirmDialog : public AppDialog {
  Q_OBJECT
public:
  ConfirmDialog(QWidget *context, const QString &title, ConfirmDialogOptions options);

  CustomFormField *passwordField() const { return field_; }
  bool wrongPassword() const { return wrongPassword_; }
  QPushButton *confirmButton() const { return confirm_; }
  QPushButton *rejectButton() const { return reject_; }

private:
  void confirm();
  ConfirmDialogOptions options_;
  TextController *controller_ = nullptr;
  CustomFormField *field_ = nullptr;
  bool wrongPassword_ = false;
  QPushButton *confirm_;
  QPushButton *reject_;
};

// The question before an entry is deleted for good, from a detail page or a
// card's menu; the same fixed text in every interface language.
QString deleteRecordQuestion();

// Opens the confirmation over the caller's page (a press outside closes it);
// `onClosed` runs once it has closed.
ConfirmDialog *showConfirmDialog(QWidget *context, const QString &title, ConfirmDialogOptions options = {},
                                 std::function<void()> onClosed = {});
