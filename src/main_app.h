#pragma once

#include <QWidget>

// The fixed 400 x 800 window: title, size, no maximise, no resize.
void prepareMainWindow(QWidget &window);
// Shows, raises and focuses the window (also from the tray).
void activateWindow(QWidget &window);

// The root view: everything the window shows.
class MainApp {
public:
  explicit MainApp(QWidget &window);
  void start();

private:
  QWidget &window_;
};
