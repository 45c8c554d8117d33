/*
 * Gives the main window its fixed size and title-bar buttons, and brings it to the front when
 * asked. MainApp holds a reference to that window; start() adds a vertical layout if the window
 * has none, then shows it.
 */
#include "main_app.h"

#include <QVBoxLayout>

void prepareMainWindow(QWidget &window) {
  window.setWindowTitle("quorv");
  window.setMinimumSize(400, 800);
  window.setMaximumSize(400, 800);
  window.resize(400, 800);
  // The maximise hint is removed after the other hints are added, so the title bar offers only
  // close and minimise.
  window.setWindowFlags((window.windowFlags() | Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint) &
                        ~Qt::WindowMaximizeButtonHint);
}

void activateWindow(QWidget &window) {
  window.showNormal();
  window.raise();
  window.activateWindow();
  window.setFocus();
}

MainApp::MainApp(QWidget &window) : window_(window) {}

void MainApp::start() {
  if (!window_.layout())
    new QVBoxLayout(&window_);
  window_.show();
}
