// Shows the main window as start-up does, under whatever X display and window
// manager it is given, and prints where the framed window ends up once it lies
// inside the screen's available area (or after 10 s): frame and available
// area as "x y w h" each, one per line.
#include "app/main_app.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <cstdio>

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QWidget window;
  prepareMainWindow(window);
  QScreen *screen = QGuiApplication::primaryScreen();
  fitMainWindow(window, screen->availableGeometry());
  new WindowFit(window);
  const auto framedInside = [&] {
    const QRect frame = window.frameGeometry();
    return frame != window.geometry() && screen->availableGeometry().contains(frame);
  };
  // A window mapped while the window manager is still starting may be missed
  // by it: shown again then.
  bool inside = false;
  for (int attempt = 0; attempt < 3 && !inside; ++attempt) {
    window.hide();
    window.show();
    inside = QTest::qWaitFor(framedInside, 5000);
  }
  if (!inside)
    std::fprintf(stderr, "the framed window is not inside the available area\n");
  // A little longer: a late frame change must not push it out again.
  QTest::qWait(300);
  const auto line = [](const QRect &r) { std::printf("%d %d %d %d\n", r.x(), r.y(), r.width(), r.height()); };
  line(window.frameGeometry());
  line(screen->availableGeometry());
  line(window.geometry());
  return 0;
}
