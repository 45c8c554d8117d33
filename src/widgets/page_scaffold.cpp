/*
 * Fills a page with a column that has no margins: the app bar on top, and below it a frameless
 * scroll area stretched over the rest, whose body the caller lays out. Horizontal scrolling is
 * turned off.
 */
#include "widgets/page_scaffold.h"

#include "ui/app_style.h"
#include "widgets/custom_app_bar.h"

#include <QScrollArea>
#include <QVBoxLayout>

PageScaffold buildPageScaffold(QWidget *page) {
  AppTheme::setSurface(page, "surface");
  auto *outer = new QVBoxLayout(page);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto *appBar = new CustomAppBar(QString(), {}, nullptr, true, true, page);
  outer->addWidget(appBar);

  auto *scroll = new QScrollArea(page);
  // Resizable, so the body follows the viewport's width and its rows wrap instead of scrolling
  // sideways.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setFocusPolicy(Qt::NoFocus); // no invisible Tab stop
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto *body = new QWidget(scroll);
  AppTheme::setSurface(body, "surface");
  scroll->setWidget(body);
  outer->addWidget(scroll, 1);
  return {appBar, body};
}
