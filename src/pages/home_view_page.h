#pragma once

#include <QWidget>

// The home screen: the vault's entries in five tabs.
class HomeViewPage : public QWidget {
  Q_OBJECT
public:
  explicit HomeViewPage(QWidget *parent = nullptr);
};
