#include "database/credentials_db_helper.h"
#include "main_app.h"
#include "platform/autostart.h"
#include "platform/native_file_dialogs.h"
#include "platform/single_instance.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

int main(int argc, char *argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("quorv");
  QApplication::setApplicationDisplayName("Password Manager");
  QApplication::setOrganizationName("quorv");
  QApplication::setQuitOnLastWindowClosed(false); // the tray keeps it running
  installNativeFileDialogs();

  AutoStart::setup(QApplication::applicationName(), QApplication::applicationFilePath());

  QWidget window;
  prepareMainWindow(window);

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
  return app.exec();
}
