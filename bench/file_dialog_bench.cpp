// The first save dialog of a process, as the export opens it: how long the
// window is held from the call until the dialog's own event loop runs (its
// building and showing), in a fresh process each time, cold and after the
// dialogs were prepared as the splash screen does. Medians of 5 processes.
// Run it on an X display (Xvfb will do).
#include "bench_vault.h"
#include "core/util/file_dialogs.h"
#include "platform/native_file_dialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QProcess>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The child: a shown window, then the real save dialog, answered as soon as
// its loop runs. Prints the ms the window was held.
int child(bool prepared) {
  installNativeFileDialogs();
  QWidget window;
  window.resize(800, 600);
  window.show();
  for (int i = 0; i < 10; ++i)
    QApplication::processEvents();
  if (prepared) {
    fileDialogs().prepare();
    for (int i = 0; i < 10; ++i)
      QApplication::processEvents();
  }
  QElapsedTimer held;
  double heldMs = -1;
  // Queued before the call: it runs once the dialog's loop does.
  QTimer::singleShot(0, [&] {
    heldMs = static_cast<double>(held.nsecsElapsed()) / 1e6;
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *dialog = qobject_cast<QFileDialog *>(w))
        dialog->reject();
  });
  held.start();
  fileDialogs().askSaveFile(QStringLiteral("Export"), QStringLiteral("exported_data.json"));
  std::printf("%.3f\n", heldMs);
  return heldMs < 0 ? 1 : 0;
}

double inChild(bool prepared) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(QCoreApplication::applicationFilePath(), {prepared ? "--prepared" : "--cold"});
  if (!p.waitForFinished(60000) || p.exitCode() != 0) {
    std::fprintf(stderr, "the dialog run failed\n");
    std::exit(1);
  }
  return p.readAllStandardOutput().trimmed().toDouble();
}

} // namespace

int main(int argc, char **argv) {
  if (argc == 2 && (std::string(argv[1]) == "--cold" || std::string(argv[1]) == "--prepared")) {
    QApplication app(argc, argv);
    return child(std::string(argv[1]) == "--prepared");
  }
  QCoreApplication app(argc, argv);
  std::vector<double> cold, prepared;
  for (int i = 0; i < 5; ++i) {
    cold.push_back(inChild(false));
    prepared.push_back(inChild(true));
  }
  std::printf("first save dialog, window held ms: cold %.1f, prepared %.1f (medians of 5 processes)\n",
              bench::median(cold), bench::median(prepared));
  return 0;
}
