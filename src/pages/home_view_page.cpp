#include "pages/home_view_page.h"

#include "generated/l10n.h"
#include "utils/app_style.h"

#include <QLabel>
#include <QVBoxLayout>

HomeViewPage::HomeViewPage(QWidget *parent) : QWidget(parent) {
  setObjectName("homeViewPage");
  AppTheme::setSurface(this, "surface");
  auto *column = new QVBoxLayout(this);
  auto *title = new QLabel(S::of().appTitle(), this);
  title->setTextFormat(Qt::PlainText);
  title->setAlignment(Qt::AlignCenter);
  column->addWidget(title);
}
