#pragma once

#include "core/session/auth_service.h"

#include <QWidget>

class QLabel;
class QPushButton;

// The first page of the stack, and the page logout and the resets return
// to: a short loading view, then creation, the home screen or sign-in.
class SplashScreen : public QWidget {
  Q_OBJECT
public:
  static constexpr int kDecisionDelayMs = 500;

  explicit SplashScreen(QWidget *parent = nullptr);

  // True while the key store's failure is shown with its retry.
  bool showsFailure() const;
  QPushButton *retryButton() const { return retry_; }
  QPushButton *signInButton() const { return signIn_; }

private:
  void navigateBasedOnAuth();
  void decide();
  void showStoreFailure(const QString &reason);
  void retranslate();
  void applyTheme();

  AuthService authService;
  QWidget *loadingView_ = nullptr;
  QWidget *failureView_ = nullptr;
  QLabel *loading_ = nullptr;
  QLabel *failure_ = nullptr;
  QPushButton *retry_ = nullptr;
  QPushButton *signIn_ = nullptr;
  QString failureReason_;
};
