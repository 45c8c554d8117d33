#pragma once

#include "widgets/app_dialog.h"

#include <functional>

// Asks whether to log out; the caller does the logout in `onConfirm`.
class LogoutDialog : public AppDialog {
  Q_OBJECT
public:
  LogoutDialog(QWidget *context, std::function<void()> onConfirm);

  // Opens it over the caller's page (a press outside closes it); `onClosed`
  // runs once it has closed, before `onConfirm`.
  static LogoutDialog *show(QWidget *context, std::function<void()> onConfirm,
                            std::function<void()> onClosed = {});

private:
  void retranslate();
  std::function<void()> onConfirm_;
  QPushButton *cancel_;
  QPushButton *confirm_;
};
