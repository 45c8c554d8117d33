#pragma once

#include "widgets/hover_tracked.h"

#include <QPushButton>
#include <functional>

// The raised button with a bold label; without an action it is disabled.
class CustomButton : public HoverTracked<QPushButton> {
  Q_OBJECT
public:
  explicit CustomButton(const QString &text, std::function<void()> onPressed = {}, QWidget *parent = nullptr);

  void setOnPressed(std::function<void()> onPressed);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QFont labelFont() const;
  std::function<void()> onPressed_;
};
