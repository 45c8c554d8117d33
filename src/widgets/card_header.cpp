/*
 * Builds a card's header row, a stretching title label and a round icon button, then adds it and
 * 16 px of spacing to the card. The returned pointers let the caller set the title text later.
 */
#include "widgets/card_header.h"

#include "ui/app_style.h"
#include "widgets/circle_icon_button.h"
#include "widgets/custom_card.h"

#include <QHBoxLayout>
#include <QLabel>

CardHeader addCardHeader(CustomCard *card, CardHeaderOptions options) {
  auto *header = new QWidget(card);
  header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto *row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  auto *title = new QLabel(header);
  title->setObjectName(options.titleName);
  title->setTextFormat(Qt::PlainText);
  AppTheme::setTextRole(title, TextRole::headlineLarge);
  title->setStyleSheet(options.titleStyle);
  row->addWidget(title, 1);
  // onPressed is moved into the button, so the options no longer hold the callback afterwards.
  auto *button = new CircleIconButton(options.icon, options.tooltip, std::move(options.onPressed), header);
  button->setObjectName(options.buttonName);
  row->addWidget(button, 0, Qt::AlignVCenter);
  card->addWidget(header);
  card->addSpacing(16);
  return {title, button};
}
