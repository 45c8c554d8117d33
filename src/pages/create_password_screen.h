#pragma once

#include <QWidget>
#include <memory>
#include <string>

class CircleIconButton;
class CustomButton;
class CustomFormField;
class Form;
class QCheckBox;
class QLabel;
class TextController;
class VaultImport;

// Creation of the master password on an empty vault (first start, after a
// reset or an account deletion), or an import that brings its own.
class CreatePasswordScreen : public QWidget {
  Q_OBJECT
public:
  explicit CreatePasswordScreen(QWidget *parent = nullptr);

  TextController *passwordController() const { return passwordController_; }
  TextController *repeatPasswordController() const { return repeatPasswordController_; }
  CustomFormField *passwordField() const { return passwordField_; }
  CustomFormField *repeatField() const { return repeatField_; }
  QCheckBox *noAskPasswordBox() const { return checkBox_; }
  CustomButton *saveButton() const { return saveButton_; }
  bool noAskPassword() const { return noAskPassword_; }

  // The import button: a vault file's entries and its password instead of a
  // new master password.
  void importDatabase();
  // The import once the prompt has handed over the password; its long work
  // runs off the UI thread, and cancelling the open dialog ends it quietly.
  void importWithPassword(const std::string &password);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void savePassword();
  void runImport(std::shared_ptr<VaultImport> import);
  void retranslate();

  Form *formKey;
  TextController *passwordController_;
  TextController *repeatPasswordController_;
  bool noAskPassword_ = false;

  QLabel *title_ = nullptr;
  CustomFormField *passwordField_ = nullptr;
  CustomFormField *repeatField_ = nullptr;
  QCheckBox *checkBox_ = nullptr;
  QLabel *checkText_ = nullptr;
  CustomButton *saveButton_ = nullptr;
  CircleIconButton *importButton_ = nullptr;
};
