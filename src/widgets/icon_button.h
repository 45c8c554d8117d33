#pragma once

#include "widgets/app_icons.h"
#include "widgets/hover_tracked.h"

#include <QAbstractButton>
#include <QColor>
#include <functional>
#include <optional>

// A round icon button drawn from AppIcons in a colour of the current theme
// (the theme's icon colour unless told otherwise), with a hover disc.
class IconButton : public HoverTracked<QAbstractButton> {
  Q_OBJECT
public:
  IconButton(AppIcons::Icon icon, const QString &toolTip, QWidget *parent = nullptr);

  void setIconShape(AppIcons::Icon icon);
  AppIcons::Icon iconShape() const { return icon_; }
  // A fixed colour picker, asked at each paint so a theme change shows.
  void setColorFn(std::function<QColor()> color);

  QSize sizeHint() const override { return QSize(44, 44); }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  AppIcons::Icon icon_;
  std::function<QColor()> color_;
};
