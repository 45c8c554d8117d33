#pragma once

#include "core/crypto/encryption_helper.h"
#include "core/session/auth_service.h"

#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

class CustomButton;
class CustomFormField;
class CircleIconButton;
class QLabel;
class TextController;

// The growing lock-out after wrong passwords in a row: none for the first
// two, then 2 s, 4 s, and 60 s for the fifth and every later one.
class LoginLockout {
public:
  // Milliseconds on a clock that only moves forward.
  using Clock = std::function<std::int64_t()>;

  explicit LoginLockout(Clock clock = {});

  // The lock-out that the n-th wrong password in a row earns, in ms.
  static std::int64_t lockoutMsAfter(int n);

  // Whole seconds still to wait while attempts are refused; none otherwise.
  std::optional<std::int64_t> refusedFor() const;
  // Counts a wrong password and starts the lock-out it earns; returns the
  // whole seconds of that lock-out from now, if there is one.
  std::optional<std::int64_t> recordWrong();
  void recordRight();

  int failedAttempts() const { return failedAttempts_; }
  std::optional<std::int64_t> lockoutUntil() const { return lockoutUntil_; }

private:
  std::int64_t secondsLeft() const;
  Clock clock_;
  int failedAttempts_ = 0;
  std::optional<std::int64_t> lockoutUntil_;
};

// The sign-in page: the master password, checked against the stored derived
// key, with the lock-out and the reset that wipes the whole application.
class LoginPage : public QWidget {
  Q_OBJECT
public:
  explicit LoginPage(QWidget *parent = nullptr, LoginLockout::Clock clock = {});

  static QString kTooManyAttempts(); // "Demasiados intentos. Espera "
  static QString kSecondsSuffix();   // " segundos."
  static QString kWait();            // " Espera "
  static QString kNoAuthInfo();
  static QString kResetTitle();
  static QString kResetText();

  const LoginLockout &lockout() const { return lockout_; }
  TextController *passwordController() const { return passwordControllerLogin_; }
  CustomFormField *passwordField() const { return field_; }
  CustomButton *loginButton() const { return button_; }
  CircleIconButton *resetButton() const { return resetButton_; }
  bool isChecking() const { return checking_; }

private:
  void login();
  void confirmReset();
  void reset();
  void retranslate();

  AuthService authService;
  SecureStore &secureStorage;
  EncryptionHelper encryptionHelper;
  LoginLockout lockout_;
  TextController *passwordControllerLogin_;
  QLabel *title_ = nullptr;
  CustomFormField *field_ = nullptr;
  CustomButton *button_ = nullptr;
  CircleIconButton *resetButton_ = nullptr;
  bool checking_ = false;
};
