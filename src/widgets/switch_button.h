#pragma once

#include <QAbstractButton>

// An on/off switch in the theme's switch colours: the thumb on the right
// and in the accent when on.
class SwitchButton : public QAbstractButton {
  Q_OBJECT
public:
  explicit SwitchButton(QWidget *parent = nullptr);
  QSize sizeHint() const override { return QSize(44, 28); }

protected:
  void paintEvent(QPaintEvent *event) override;
};
