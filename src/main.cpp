#include "database/credentials_db_helper.h"
#include "main_app.h"
#include "platform/autostart.h"
#include "platform/native_file_dialogs.h"
#include "platform/single_instance.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QWidget>

int main(int argc, char *argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("quorv");
  QApplication::setOrganizationName("quorv");
  QApplication::setQuitOnLastWindowClosed(false); // the tray keeps it running
  installNativeFileDialogs();

  AutoStart::setup(QApplication::applicationName(), QApplication::applicationFilePath());

  QWidget window;
  prepareMainWindow(window);
  QScreen *screen = QGuiApplication::primaryScreen();
  if (screen)
    fitMainWindow(window, screen->availableGeometry());
  // Qt appends the display name to the title of each native window it makes:
  // the window is made first, so that its title stays exactly "quorv".
  window.winId();
  QApplication::setApplicationDisplayName("Password Manager");

  SingleInstance guard("quorv_single_instance_mutex");
  if (guard.handOverToRunningInstance())
    return 0;
  QObject::connect(&guard, &SingleInstance::activated, &window, [&window] { activateWindow(window); });

  try {
    DBHelper::instance().initDatabase();
  } catch (const std::exception &e) {
    // Give up the name first: a windowless process must not keep answering.
    guard.stopListening();
    QMessageBox::critical(nullptr, "quorv",
                          QString("The vault database cannot be opened:\n%1\n\n%2")
                              .arg(DBHelper::instance().databasePath(), QString::fromUtf8(e.what())));
    return 1;
  }

  MainApp root(window);
  root.start();
  // Now that the frame is known, a short screen fits the whole of it.
  if (screen) {
    const int frame = window.frameGeometry().height() - window.height();
    if (frame > 0 && screen->availableGeometry().height() - frame < 800)
      fitMainWindow(window, screen->availableGeometry(), frame);
  }
  return app.exec();
}
