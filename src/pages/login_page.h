#pragma once

#include <QWidget>

// The sign-in page. For now only its frame: the lock and the start decision
// land here; the password form comes with the sign-in change.
class LoginPage : public QWidget {
  Q_OBJECT
public:
  explicit LoginPage(QWidget *parent = nullptr);
};
