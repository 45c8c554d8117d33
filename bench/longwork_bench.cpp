// Export, a nothing-differs import and an import where every entry differs
// at 50,000 entries in a real window (xcb: run it on an X display, Xvfb will
// do). What the user sees: the longest time from an input (the real pointer
// moving between two rows of the open drawer every 20 ms) to the frame on
// the screen that shows it, from the password confirmed in the prompt through
// the result's hand-back until the screen has settled; the end-to-end time of
// each; the resident memory at the home screen, after the work and on the
// conflict page. Each run is a fresh process over the same seeded vault;
// medians of 3. Each run also tells on stderr its gaps and the UI thread's
// longest events.
// In the app the drawer's export and import rows close the drawer before
// the prompt opens; the bench instead starts the work from the page itself
// (home.exportDatabase(), home.importDatabase()) with the drawer left open,
// so that its rows stay the pointer's hover targets until the prompt covers
// them.
#include "app/main_app.h"
#include "bench_window.h"
#include "core/database/vault_database.h"
#include "core/platform/default_secure_store.h"
#include "core/providers/vault_service.h"
#include "core/util/file_dialogs.h"
#include "input_to_frame.h"
#include "pages/app_drawer.h"
#include "pages/conflict_resolution_page.h"
#include "pages/home_view_page.h"
#include "pages/password_biometric_dialog.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMetaEnum>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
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

// The event loop idles for `ms`, as the application's own does.
void pump(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// One event the UI thread took long over: when it began (nowNs()), its wall
// and thread CPU time, what it went to, and the longest event it sent on
// inside itself.
struct LongEvent {
  int64_t startNs = 0;
  double wallMs = 0, cpuMs = 0;
  std::string receiver; // class "objectName"
  std::string type;
  std::string nested; // the longest event inside it: class, type, wall ms
};

// The application, timing the UI thread's own work while `timing` is set:
// the longest single event it handled, in CPU time of that thread (what the
// machine's other load does not stretch), and every event over kLongMs of
// wall time, so that a gap the probe sees can be put on the event that
// held the thread.
class TimedApplication : public QApplication {
public:
  using QApplication::QApplication;
  static constexpr double kLongMs = 16;
  bool timing = false;
  double longestEventMs = 0;
  std::vector<LongEvent> longEvents;

  void startTiming() {
    longestEventMs = 0;
    longEvents.clear();
    timing = true;
  }

  bool notify(QObject *receiver, QEvent *event) override {
    if (!timing || depth_ > 1) {
      ++depth_;
      const bool handled = QApplication::notify(receiver, event);
      --depth_;
      return handled;
    }
    // Named before it runs: the receiver may be gone after.
    const char *cls = receiver->metaObject()->className();
    const QString name = receiver->objectName();
    const int type = event->type();
    if (depth_ == 0) {
      nestedMs_ = 0;
      nested_.clear();
    }
    const int64_t start = nowNs();
    const double before = threadCpuMs();
    ++depth_;
    const bool handled = QApplication::notify(receiver, event);
    --depth_;
    const double cpu = threadCpuMs() - before;
    const double wall = double(nowNs() - start) / 1e6;
    if (depth_ == 1) {
      if (wall > nestedMs_) {
        nestedMs_ = wall;
        nested_ =
            describe(cls, name) + " " + typeName(type) + " " + QString::number(wall, 'f', 1).toStdString();
      }
      return handled;
    }
    longestEventMs = std::max(longestEventMs, cpu);
    if (wall > kLongMs)
      longEvents.push_back({start, wall, cpu, describe(cls, name), typeName(type), nested_});
    return handled;
  }

private:
  static std::string describe(const char *cls, const QString &name) {
    return name.isEmpty() ? std::string(cls) : std::string(cls) + " \"" + name.toStdString() + "\"";
  }
  static std::string typeName(int type) {
    const char *key = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
    return key ? std::string(key) : std::to_string(type);
  }
  static double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
  }
  int depth_ = 0;
  double nestedMs_ = 0;
  std::string nested_;
};

TimedApplication &timedApp() {
  return *static_cast<TimedApplication *>(QCoreApplication::instance());
}

// How long the screen is watched after the work's end: what the result sets
// off (the lists swapped in, the home list rebuilt, a page pushed) plays in it.
constexpr int kSettleMs = 1500;

// To stderr: the probe's gaps over its threshold and the UI thread's
// longest events, in ms after the password was confirmed, so that a freeze
// can be put on the event (and so the code) that held the thread.
void reportLongEvents(const char *what, int64_t confirmedNs, const InputToFrame &probe,
                      std::vector<LongEvent> events) {
  auto at = [confirmedNs](int64_t ns) { return double(ns - confirmedNs) / 1e6; };
  const InputToFrame::Counts counts = probe.counts();
  std::fprintf(stderr, "[%s] %d moves; shown by the row's hovered look %d times, by the marker alone %d\n",
               what, counts.moves, counts.byHover, counts.byMarker);
  const std::vector<InputToFrame::Gap> &gaps = probe.gaps();
  std::fprintf(stderr, "[%s] input-to-frame gaps over %.0f ms (from the move, ms after confirming):", what,
               InputToFrame::kReportedMs);
  for (const InputToFrame::Gap &g : gaps)
    std::fprintf(stderr, " %.0f+%.1f", at(g.sentNs), g.ms);
  std::fprintf(stderr, "%s\n", gaps.empty() ? " none" : "");
  std::sort(events.begin(), events.end(),
            [](const LongEvent &a, const LongEvent &b) { return a.wallMs > b.wallMs; });
  std::fprintf(stderr, "[%s] %zu UI-thread events over %.0f ms; the longest:\n", what, events.size(),
               TimedApplication::kLongMs);
  for (size_t i = 0; i < events.size() && i < 6; ++i) {
    const LongEvent &e = events[i];
    std::fprintf(stderr, "[%s]   at %.0f: %.1f ms wall, %.1f ms cpu, %s to %s%s%s\n", what, at(e.startNs),
                 e.wallMs, e.cpuMs, e.type.c_str(), e.receiver.c_str(),
                 e.nested.empty() ? "" : "; inside: ", e.nested.c_str());
  }
}

// Starts `action` (which opens the password prompt), confirms the password
// and waits until `ended` holds, then watches the screen settle. Gives the
// end-to-end time (confirmed to ended), the longest input-to-frame gap and
// the UI thread's longest event (CPU time) from the confirmation to the
// settled screen, in ms; exits when the result message is any other than
// `done` (empty: no message is expected).
struct Figures {
  double total = 0, block = 0, longestEvent = 0;
};
Figures confirmAndWait(const char *what, QWidget &window, InputToFrame &probe,
                       const std::function<void()> &action, const QString &done,
                       const std::function<bool()> &ended) {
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
  QElapsedTimer clock;
  timedApp().startTiming();
  probe.start();
  clock.start();
  const int64_t confirmedNs = nowNs();
  // Queued, as the key press would be: the click's own work is the UI
  // thread's like any other event's.
  QMetaObject::invokeMethod(prompt->acceptButton(), &QAbstractButton::click, Qt::QueuedConnection);
  // For checking the probe by hand: the UI thread sleeps this long 100 ms
  // in, so the block printed should read at least that; nothing here checks it.
  if (const char *stall = std::getenv("QUORV_BENCH_STALL_MS"))
    QTimer::singleShot(
        100, [ms = std::atoi(stall)] { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });
  while (!ended()) {
    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const QString text = SnackBar::instance()->text();
    if ((text != "-" && !text.isEmpty() && text != done) || clock.elapsed() > 300000) {
      std::fprintf(stderr, "ended with \"%s\"\n", qPrintable(text));
      std::exit(1);
    }
  }
  const double total = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  pump(kSettleMs);
  const double worst = probe.stopMs();
  timedApp().timing = false;
  reportLongEvents(what, confirmedNs, probe, timedApp().longEvents);
  return {total, worst, timedApp().longestEventMs};
}

std::function<bool()> messageShown(const QString &done) {
  return [done] { return SnackBar::instance()->text() == done; };
}

// The two rows the pointer moves between: the open drawer's first two.
std::vector<QWidget *> drawerRows(HomeViewPage &home) {
  std::vector<QWidget *> rows;
  for (QAbstractButton *b : home.drawer()->findChildren<QAbstractButton *>())
    if (b->objectName() == QLatin1String("drawerTile") && rows.size() < 2)
      rows.push_back(b);
  if (rows.size() < 2) {
    std::fprintf(stderr, "no drawer rows\n");
    std::exit(1);
  }
  return rows;
}

// The home screen over the vault in `dir`, its stores loaded, the drawer
// open (export and import are its rows).
HomeViewPage &openHome(AppWindow &shell) {
  shell.root.start();
  AppStores &stores = shell.root.state()->stores();
  QElapsedTimer loading;
  loading.start();
  while (stores.of<Token>().entries().size() < size_t(kLongPerKind) && loading.elapsed() < 120000)
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  pump(1000);
  auto *home = shell.window.findChild<HomeViewPage *>();
  home->openDrawer();
  pump(500);
  return *home;
}

// The child: the home screen over the vault in `dir`, one export, then the
// import of that file. Prints: export block, export total, import block,
// import total, RSS at home, RSS after, export and import longest events.
int windowRun(const QString &dir) {
  openHandedVault(dir);
  QTemporaryDir work;
  setFileDialogs(std::make_unique<FixedDialogs>(work.filePath("exported_data.json")));
  Navigator::setAnimationsEnabled(true);

  AppWindow shell([] { return new HomeViewPage; });
  HomeViewPage &home = openHome(shell);
  AppStores &stores = shell.root.state()->stores();
  InputToFrame probe(shell.window, drawerRows(home));
  const double rssHome = residentMb();

  const Figures exported = confirmAndWait(
      "export", shell.window, probe, [&home] { home.exportDatabase(); }, HomeViewPage::exportDone(),
      messageShown(HomeViewPage::exportDone()));
  const Figures imported = confirmAndWait(
      "import", shell.window, probe, [&home] { home.importDatabase(); }, HomeViewPage::importDone(),
      messageShown(HomeViewPage::importDone()));
  if (stores.of<Token>().entries().size() != size_t(kLongPerKind)) {
    std::fprintf(stderr, "the stores hold %zu tokens after the import\n",
                 stores.of<Token>().entries().size());
    return 1;
  }
  std::printf("%.3f %.3f %.3f %.3f %.1f %.1f %.3f %.3f\n", exported.block, exported.total, imported.block,
              imported.total, rssHome, residentMb(), exported.longestEvent, imported.longestEvent);
  return 0;
}

// The child: the import of `file`, where every entry differs from the
// vault's, up to the conflict page settled. Prints: block, total (confirmed
// to the page on top), RSS at home, RSS on the page, longest event.
int conflictRun(const QString &dir, const QString &file) {
  openHandedVault(dir);
  setFileDialogs(std::make_unique<FixedDialogs>(file));
  Navigator::setAnimationsEnabled(true);

  AppWindow shell([] { return new HomeViewPage; });
  HomeViewPage &home = openHome(shell);
  InputToFrame probe(shell.window, drawerRows(home));
  const double rssHome = residentMb();
  Navigator *nav = Navigator::of(&home);
  const Figures f = confirmAndWait(
      "conflict", shell.window, probe, [&home] { home.importDatabase(); }, QString(),
      [nav] { return nav && qobject_cast<ConflictResolutionPage *>(nav->top()) != nullptr; });
  std::printf("%.3f %.3f %.1f %.1f %.3f\n", f.block, f.total, rssHome, residentMb(), f.longestEvent);
  std::fflush(stdout);
  std::_Exit(0); // the page's teardown is not measured
}

// A copy of the vault in `dir` where every entry differs (its title and
// modification date changed, its id kept), exported to `file` under the
// same master password; the vault in `dir` is left as it was.
void writeAllDifferentFile(const QString &dir, const QString &file) {
  VaultDatabase &db = VaultDatabase::instance();
  QTemporaryDir copy;
  db.setDirectory(dir);
  const QString name = QFileInfo(db.databasePath()).fileName();
  if (!QFile::copy(QDir(dir).filePath(name), QDir(copy.path()).filePath(name))) {
    std::fprintf(stderr, "the vault could not be copied\n");
    std::exit(1);
  }
  db.setDirectory(copy.path());
  VaultLoad load = db.loadAll();
  db.database().exec("BEGIN");
  auto change = [&]<class R>(std::vector<R> &entries) {
    for (const R &r : entries)
      db.entries<R>().update(r.copyWith({.title = std::string("changed ") + r.id.value_or(""),
                                         .modifiedAt = std::string("2024-04-02T08:00:00.000000")}));
  };
  change(load.part<Credential>().entries);
  change(load.part<DatabaseAccess>().entries);
  change(load.part<Note>().entries);
  change(load.part<ServerAccess>().entries);
  change(load.part<Token>().entries);
  db.database().exec("COMMIT");
  const std::optional<std::string> bytes = VaultService::transfer().exportDatabaseToBytes(kMasterPassword);
  if (!bytes || !vault_file::writeWhole(file, *bytes)) {
    std::fprintf(stderr, "the all-different file could not be written\n");
    std::exit(1);
  }
  db.closeDatabase();
}

std::vector<double> childFigures(const QStringList &args, size_t count, const std::string &salt,
                                 const std::string &key) {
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
  child.start(QCoreApplication::applicationFilePath(), args);
  if (!child.waitForFinished(900000) || child.exitCode() != 0) {
    std::fprintf(stderr, "the window run failed\n");
    std::exit(1);
  }
  std::vector<double> out;
  for (const QByteArray &f : child.readAllStandardOutput().trimmed().split(' '))
    out.push_back(f.toDouble());
  if (out.size() != count) {
    std::fprintf(stderr, "the window run printed no figures\n");
    std::exit(1);
  }
  return out;
}

} // namespace

int main(int argc, char **argv) {
  if (argc == 3 && std::string(argv[1]) == "--window") {
    TimedApplication app(argc, argv);
    return windowRun(QString::fromLocal8Bit(argv[2]));
  }
  if (argc == 4 && std::string(argv[1]) == "--conflict") {
    TimedApplication app(argc, argv);
    return conflictRun(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
  }

  QCoreApplication app(argc, argv);
  auto backend = std::make_unique<MemorySecureStore>();
  MemorySecureStore *keys = backend.get();
  setDefaultSecureStoreBackend(std::move(backend));
  QTemporaryDir dir, files;
  const VaultForChildren vault = seedForChildren(*keys, dir.path(), kLongPerKind, fixedDate);
  const double seedMs = vault.seedMs;
  const std::string &salt = vault.salt, &key = vault.key;
  const QString allDifferent = files.filePath("all_different.json");
  writeAllDifferentFile(dir.path(), allDifferent);
  VaultDatabase::instance().setDirectory(vault.elsewhere->path());

  std::vector<std::vector<double>> runs(8), conflictRuns(5);
  for (int i = 0; i < 3; ++i) {
    const std::vector<double> f = childFigures({"--window", dir.path()}, 8, salt, key);
    for (size_t k = 0; k < f.size(); ++k)
      runs[k].push_back(f[k]);
    const std::vector<double> c = childFigures({"--conflict", dir.path(), allDifferent}, 5, salt, key);
    for (size_t k = 0; k < c.size(); ++k)
      conflictRuns[k].push_back(c[k]);
  }
  const double exportBlock = median(runs[0]), exportTotal = median(runs[1]);
  const double importBlock = median(runs[2]), importTotal = median(runs[3]);
  const double rssHome = median(runs[4]), rssAfter = median(runs[5]);
  const double conflictBlock = median(conflictRuns[0]), conflictTotal = median(conflictRuns[1]);
  const double conflictHome = median(conflictRuns[2]), conflictRss = median(conflictRuns[3]);
  const double exportEvent = median(runs[6]), importEvent = median(runs[7]);
  const double conflictEvent = median(conflictRuns[4]);
  const int entries = kLongPerKind * 5;
  std::printf("%d entries (seeded in %.0f ms), medians of 3 fresh processes in a real window;\n", entries,
              seedMs);
  std::printf("UI block: the longest time from an input to the frame that shows it, from the password\n"
              "confirmed until %d ms after the end\n",
              kSettleMs);
  std::printf("export: password confirmed to \"%s\" %.1f ms\n", qPrintable(HomeViewPage::exportDone()),
              exportTotal);
  std::printf("import, nothing differs: password confirmed to \"%s\" %.1f ms\n",
              qPrintable(HomeViewPage::importDone()), importTotal);
  std::printf("import, every entry differs: password confirmed to the conflict page on top %.1f ms\n",
              conflictTotal);
  std::printf("rss at home %.1f MB, after the export and the import %.1f MB, on the conflict page %.1f MB\n",
              rssHome, rssAfter, conflictRss);
  std::printf("longest UI block ms during export at %d: %.1f\n", entries, exportBlock);
  std::printf("longest UI block ms during import at %d: %.1f\n", entries, importBlock);
  std::printf("longest UI block ms until the conflict page at %d: %.1f\n", entries, conflictBlock);
  std::printf("longest UI-thread event ms (its CPU time) during export %.1f, import %.1f, until the conflict "
              "page %.1f\n",
              exportEvent, importEvent, conflictEvent);
  std::printf("rss after/home at %d: %.2f\n", entries, rssAfter / rssHome);
  std::printf("rss conflict page/home at %d: %.2f\n", entries, conflictRss / conflictHome);
  return 0;
}
