#include "app/main_app.h"
#include "core/providers/vault_service.h"
#include "platform/autostart.h"
#include "platform/native_file_dialogs.h"
#include "platform/single_instance.h"
#include "ui/snack_bar.h"
#include "ui/user_error.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QWidget>
#include <exception>
#include <sys/prctl.h>
#include <sys/resource.h>

namespace {

// The last net under every event handler: a store or the preferences that
// fail in a handler which does not expect it must not end the process. The
// failure is said at the bottom of the window and the event loop goes on.
class Application : public QApplication {
public:
  using QApplication::QApplication;
  bool notify(QObject *receiver, QEvent *event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
      qWarning("quorv: an event handler failed");
      SnackBar::show(QStringLiteral("Error: ") + userErrorText(e));
    } catch (...) {
      qWarning("quorv: an event handler failed");
    }
    return false;
  }
};

// No other process of the user may read this one's memory (ptrace, /proc),
// and no core dump keeps a secret.
void hardenProcess() {
#ifdef NDEBUG
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  const struct rlimit none = {0, 0};
  ::setrlimit(RLIMIT_CORE, &none);
#endif
}

} // namespace

int main(int argc, char *argv[]) {
  hardenProcess();
  Application app(argc, argv);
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

  // Before the vault opens: its failures are worded in the window's language.
  loadStartupLanguage();
  try {
    // A missing or empty file is opened by whatever needs it: a first start
    // creates it, and a lost one is told at the sign-in, where the user can
    // reset.
    if (!VaultService::fileMissingOrEmpty())
      VaultService::open();
  } catch (const std::exception &e) {
    // Give up the name first: a windowless process must not keep answering.
    guard.stopListening();
    // On the terminal too, before the box waits for someone to close it.
    qWarning("quorv: the vault could not be opened");
    QMessageBox::critical(nullptr, "quorv", vaultOpenFailureText(VaultService::path(), e));
    return 1;
  }

  // The window manager adds its frame after the window is shown: fitted
  // again once it is known, and whenever it or the screen's area changes.
  new WindowFit(window);
  MainApp root(window);
  root.start();
  return app.exec();
}
