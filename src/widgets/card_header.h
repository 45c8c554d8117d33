#pragma once

#include "widgets/app_icons.h"

#include <QString>
#include <functional>

class CircleIconButton;
class CustomCard;
class QLabel;

struct CardHeaderOptions {
  const char *titleName;
  // The title's own size and weight, over the headline text role.
  QString titleStyle;
  AppIcons::Icon icon;
  QString tooltip;
  std::function<void()> onPressed;
  const char *buttonName;
};

struct CardHeader {
  QLabel *title;
  CircleIconButton *button;
};

// Adds a card's top row, a plain-text title taking the free width with a
// round icon button at its end, and the space below it.
CardHeader addCardHeader(CustomCard *card, CardHeaderOptions options);
