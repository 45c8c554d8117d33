#pragma once

class CustomAppBar;
class QWidget;

// A page of rows under a centred title bar: the bar on top and, below it, a
// vertical scroll area whose body the page fills with its own layout.
struct PageScaffold {
  CustomAppBar *appBar;
  QWidget *body;
};
PageScaffold buildPageScaffold(QWidget *page);
