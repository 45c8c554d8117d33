#pragma once

#include "core/session/account_service.h"
#include "core/session/sign_in.h"

#include <QPointer>
#include <QWidget>

class CustomButton;
class CustomFormField;
class CircleIconButton;
class QLabel;
class TextController;

// The sign-in page: the master password, checked against the stored derived
// key, with the lock-out and the reset that wipes the whole application.
class LoginPage : public QWidget {
  Q_OBJECT
public:
  explicit LoginPage(QWidget *parent = nullptr, LoginLockout::Clock clock = {});

  static QString tooManyAttempts();                   // "Demasiados intentos. Espera "
  static QString secondsSuffix(std::int64_t seconds); // " segundos.", " segundo."
  static QString waitText();                          // " Espera "
  static QString noAuthInfo();
  static QString resetTitle();
  static QString resetText();

  const LoginLockout &lockout() const { return signIn_.lockout(); }
  TextController *passwordController() const { return passwordControllerLogin_; }
  CustomFormField *passwordField() const { return field_; }
  CustomButton *loginButton() const { return button_; }
  CircleIconButton *resetButton() const { return resetButton_; }
  // True from a press until the password's check has answered.
  bool isChecking() const { return checking_; }

protected:
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void login();
  void answer(bool right);
  void setChecking(bool on);
  void confirmReset();
  void reset();
  void retranslate();

  SignIn signIn_;
  AccountService account_;
  TextController *passwordControllerLogin_;
  QLabel *title_ = nullptr;
  CustomFormField *field_ = nullptr;
  CustomButton *button_ = nullptr;
  CircleIconButton *resetButton_ = nullptr;
  bool checking_ = false;
  QPointer<QWidget> watchedWindow_;
};
