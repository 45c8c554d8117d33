// Export and a nothing-differs import at 50,000 entries in a real window
// (xcb: run it on an X display, Xvfb will do): the longest stretch in which
// the UI thread does not get back to its event loop during each, from the
// password confirmed in the prompt to the result message, the end-to-end
// time of each, and the resident memory at the home screen and after both.
// Each run is a fresh process over the same seeded vault; medians of 3.
#include "app/main_app.h"
#include "bench_window.h"
#include "core/database/vault_database.h"
#include "core/platform/default_secure_store.h"
#include "core/platform/file_dialogs.h"
#include "pages/home_view_page.h"
#include "pages/password_biometric_dialog.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace bench;

constexpr int kLongPerKind = 10000; // 50,000 entries

std::string fixedDate() {
  return "2024-03-01T10:15:30.123456";
}

// Resident memory of this process, in MB.
double residentMb() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly))
    return -1;
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:"))
      return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
  return -1;
}

// Both dialogs answer with one file beside the vault.
class FixedDialogs : public FileDialogs {
public:
  explicit FixedDialogs(QString path) : path_(std::move(path)) {}
  std::optional<QString> askSaveFile(const QString &, const QString &) override { return path_; }
  std::optional<QString> askOpenFile(const QString &) override { return path_; }

private:
  QString path_;
};

// A 1 ms heartbeat on the UI thread: the longest gap between two beats is
// the longest stretch the thread spent away from its event loop.
class Heartbeat {
public:
  Heartbeat() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const qint64 now = clock_.nsecsElapsed();
      longest_ = std::max(longest_, now - last_);
      last_ = now;
    });
  }
  void start() {
    longest_ = 0;
    clock_.start();
    last_ = 0;
    timer_.start();
  }
  // The longest gap so far, the stretch since the last beat included.
  double stopMs() {
    timer_.stop();
    longest_ = std::max(longest_, clock_.nsecsElapsed() - last_);
    return static_cast<double>(longest_) / 1e6;
  }

private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0, longest_ = 0;
};

void pump(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms)
    QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Starts `action` (which opens the password prompt), confirms the password
// and waits for `done` at the bottom of the window. Gives the end-to-end
// time and the longest UI block, in ms; exits on any other message.
std::pair<double, double> confirmAndWait(QWidget &window, const std::function<void()> &action,
                                         const QString &done) {
  SnackBar::show(QStringLiteral("-"), 600000); // stays until the result replaces it
  action();
  PasswordBiometricDialog *prompt = nullptr;
  QElapsedTimer wait;
  wait.start();
  while (!prompt && wait.elapsed() < 10000) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    for (AppDialog *d : AppDialog::openDialogs(&window))
      if ((prompt = qobject_cast<PasswordBiometricDialog *>(d)))
        break;
  }
  if (!prompt) {
    std::fprintf(stderr, "no password prompt\n");
    std::exit(1);
  }
  pump(300); // the prompt's own opening
  prompt->passwordField()->setText(QString::fromStdString(kMasterPassword));
  Heartbeat beat;
  QElapsedTimer clock;
  beat.start();
  clock.start();
  prompt->acceptButton()->click();
  while (SnackBar::instance()->text() != done) {
    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const QString text = SnackBar::instance()->text();
    if ((text != "-" && !text.isEmpty() && text != done) || clock.elapsed() > 300000) {
      std::fprintf(stderr, "ended with \"%s\"\n", qPrintable(text));
      std::exit(1);
    }
  }
  const double total = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  return {total, beat.stopMs()};
}

// The child: the home screen over the vault in `dir`, one export, then the
// import of that file. Prints: export block, export total, import block,
// import total, RSS at home, RSS after.
int windowRun(const QString &dir) {
  openHandedVault(dir);
  QTemporaryDir work;
  setFileDialogs(std::make_unique<FixedDialogs>(work.filePath("exported_data.json")));
  Navigator::setAnimationsEnabled(true);

  AppWindow shell([] { return new HomeViewPage; });
  QWidget &window = shell.window;
  shell.root.start();
  AppStores &stores = shell.root.state()->stores();
  QElapsedTimer loading;
  loading.start();
  while (stores.tokens.entries().size() < size_t(kLongPerKind) && loading.elapsed() < 120000)
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  pump(1000);
  auto *home = window.findChild<HomeViewPage *>();
  const double rssHome = residentMb();

  const auto [exportTotal, exportBlock] = confirmAndWait(
      window, [home] { home->exportDatabase(); }, HomeViewPage::kExportDone());
  pump(500);
  const auto [importTotal, importBlock] = confirmAndWait(
      window, [home] { home->importDatabase(); }, HomeViewPage::kImportDone());
  pump(1500);
  if (stores.tokens.entries().size() != size_t(kLongPerKind)) {
    std::fprintf(stderr, "the stores hold %zu tokens after the import\n", stores.tokens.entries().size());
    return 1;
  }
  std::printf("%.3f %.3f %.3f %.3f %.1f %.1f\n", exportBlock, exportTotal, importBlock, importTotal, rssHome,
              residentMb());
  return 0;
}

std::vector<double> childFigures(const QString &dir, const std::string &salt, const std::string &key) {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QUORV_BENCH_SALT", QString::fromStdString(salt));
  env.insert("QUORV_BENCH_KEY", QString::fromStdString(key));
  if (!env.contains("QT_QPA_PLATFORM"))
    env.insert("QT_QPA_PLATFORM", "xcb");
  QTemporaryDir config; // the preferences of this run alone
  env.insert("XDG_CONFIG_HOME", config.path());
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(QCoreApplication::applicationFilePath(), {"--window", dir});
  if (!child.waitForFinished(900000) || child.exitCode() != 0) {
    std::fprintf(stderr, "the window run failed\n");
    std::exit(1);
  }
  std::vector<double> out;
  for (const QByteArray &f : child.readAllStandardOutput().trimmed().split(' '))
    out.push_back(f.toDouble());
  if (out.size() != 6) {
    std::fprintf(stderr, "the window run printed no figures\n");
    std::exit(1);
  }
  return out;
}

} // namespace

int main(int argc, char **argv) {
  if (argc == 3 && std::string(argv[1]) == "--window") {
    QApplication app(argc, argv);
    return windowRun(QString::fromLocal8Bit(argv[2]));
  }

  QCoreApplication app(argc, argv);
  auto backend = std::make_unique<MemorySecureStore>();
  MemorySecureStore *keys = backend.get();
  setDefaultSecureStoreBackend(std::move(backend));
  QTemporaryDir dir;
  const VaultForChildren vault = seedForChildren(*keys, dir.path(), kLongPerKind, fixedDate);
  const double seedMs = vault.seedMs;
  const std::string &salt = vault.salt, &key = vault.key;

  std::vector<std::vector<double>> runs(6);
  for (int i = 0; i < 3; ++i) {
    const std::vector<double> f = childFigures(dir.path(), salt, key);
    for (size_t k = 0; k < f.size(); ++k)
      runs[k].push_back(f[k]);
  }
  const double exportBlock = median(runs[0]), exportTotal = median(runs[1]);
  const double importBlock = median(runs[2]), importTotal = median(runs[3]);
  const double rssHome = median(runs[4]), rssAfter = median(runs[5]);
  std::printf("%d entries (seeded in %.0f ms), medians of 3 fresh processes in a real window:\n",
              kLongPerKind * 5, seedMs);
  std::printf("export: password confirmed to \"%s\" %.1f ms\n", qPrintable(HomeViewPage::kExportDone()),
              exportTotal);
  std::printf("import, nothing differs: password confirmed to \"%s\" %.1f ms\n",
              qPrintable(HomeViewPage::kImportDone()), importTotal);
  std::printf("rss at home %.1f MB, after the export and the import %.1f MB\n", rssHome, rssAfter);
  std::printf("longest UI block ms during export at %d: %.1f\n", kLongPerKind * 5, exportBlock);
  std::printf("longest UI block ms during import at %d: %.1f\n", kLongPerKind * 5, importBlock);
  std::printf("rss after/home at %d: %.2f\n", kLongPerKind * 5, rssAfter / rssHome);
  return 0;
}
