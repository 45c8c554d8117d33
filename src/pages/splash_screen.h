#pragma once

#include <QWidget>

class QLabel;

// The first page of the stack: the loading view. The start decision that
// moves on from here lives in the sign-in flow's change.
class SplashScreen : public QWidget {
  Q_OBJECT
public:
  explicit SplashScreen(QWidget *parent = nullptr);

private:
  void retranslate();
  void applyTheme();
  QLabel *loading_ = nullptr;
};
