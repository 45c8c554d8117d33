#pragma once

#include "core/session/auth_service.h"
#include "widgets/app_dialog.h"

#include <functional>
#include <optional>

class CircularProgress;
class QLabel;
class QLineEdit;

// Obtains the master password before a sensitive action: from the platform's
// biometric prompt and the stored copy where the caller allows it and the
// device has one, otherwise typed. A typed password is handed over exactly
// as typed and not verified here: the caller's operation verifies it.
class PasswordBiometricDialog : public AppDialog {
  Q_OBJECT
public:
  using OnPassword = std::function<void(const QString &password)>;

  static QString biometricHint();
  static QString fieldLabelText();
  static QString cancelText();
  static QString acceptText();
  static QString emptyText();
  static QString biometricFailed();
  static QString biometricError();
  static QString inputTitle();
  static QString inputText();
  static QString wrongTitle();
  static QString wrongText();
  static QString noAuthTitle();
  static QString noAuthText();

  // Opens the prompt over the caller's page; a press outside does not close
  // it. `onClosed` runs once the prompt itself has closed (before a password
  // typed into the follow-up dialog of the biometric path).
  static PasswordBiometricDialog *show(QWidget *context, bool allowBiometric, const QString &message,
                                       OnPassword onPassword, const QString &title,
                                       std::function<void()> onClosed = {});

  PasswordBiometricDialog(QWidget *context, OnPassword onPassword, const QString &title,
                          const QString &message, bool allowBiometric);

  bool biometricAvailable() const { return biometricAvailable_; }
  bool authenticating() const { return authenticating_; }
  std::optional<QString> errorText() const { return errorText_; }
  QLineEdit *passwordField() const { return field_; }
  QPushButton *cancelButton() const { return cancel_; }
  QPushButton *acceptButton() const { return accept_; }
  bool showsBiometricSection() const;

private:
  void checkBiometric();
  void tryBiometric();
  void onSubmit();
  void showPasswordInputDialog();
  void redraw();

  OnPassword onPassword_;
  QString title_;
  bool allowBiometric_;
  AuthService auth_;
  bool biometricAvailable_ = false;
  bool biometricTried_ = false;
  std::optional<QString> errorText_;
  bool authenticating_ = false;

  QWidget *biometricSection_;
  CircularProgress *spinner_;
  QLineEdit *field_;
  QLabel *error_;
  QPushButton *cancel_;
  QPushButton *accept_;
};
