#pragma once

#include "widgets/app_icons.h"
#include "widgets/hover_tracked.h"

#include <QAbstractButton>
#include <functional>

// A round raised button on the surface container colour with one icon in
// the primary colour.
class CircleIconButton : public HoverTracked<QAbstractButton> {
  Q_OBJECT
public:
  CircleIconButton(AppIcons::Icon icon, const QString &tooltip, std::function<void()> onPressed,
                   QWidget *parent = nullptr);
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  AppIcons::Icon icon_;
};
