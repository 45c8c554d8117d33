// Sign-in over vaults of 10,000, 50,000 and 200,000 entries (two tags each),
// offscreen with the page transition playing: from a successful password
// check to the home screen's list model filled for its first tab, beside the
// first full load of a fresh process, and the frames (the transition's
// snapshots among them) that showed a tab's empty text before the stores held
// the entries. Each figure is taken in a fresh process.
#include "app/main_app.h"
#include "bench_window.h"
#include "core/crypto/encryption_helper.h"
#include "core/database/vault_database.h"
#include "core/platform/default_secure_store.h"
#include "pages/home_tabs.h"
#include "pages/home_view_page.h"
#include "pages/login_page.h"
#include "ui/navigator.h"
#include "widgets/custom_button.h"
#include "widgets/custom_form_field.h"
#include "widgets/text_controller.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace bench;

std::string fixedDate() {
  return "2024-03-01T10:15:30.123456";
}

// Paint events of a tab's empty text (the centred text, or a section's empty
// row in a list) while the stores do not yet hold every entry: what the
// window shows, and what the transition's snapshots take.
class EmptyWatch : public QObject {
public:
  EmptyWatch(QWidget &window, AppStores &stores, size_t entries)
      : window_(window), stores_(stores), entries_(entries) {}
  int frames = 0;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() != QEvent::Paint || loaded())
      return false;
    auto *home = window_.findChild<HomeViewPage *>();
    if (!home)
      return false;
    for (int i = 0; i < 5; ++i) {
      HomeTabView *tab = home->tab(i);
      if (auto *label = qobject_cast<QLabel *>(watched); label && tab->isAncestorOf(label) &&
                                                         label->objectName() == "homeTabEmpty" &&
                                                         !label->text().isEmpty())
        ++frames;
      if (watched == tab->list()->viewport() && hasEmptyRow(*tab->model()))
        ++frames;
    }
    return false;
  }

private:
  bool loaded() const {
    return stores_.of<Credential>().entries().size() + stores_.of<Note>().entries().size() +
               stores_.of<ServerAccess>().entries().size() + stores_.of<DatabaseAccess>().entries().size() +
               stores_.of<Token>().entries().size() >=
           entries_;
  }
  static bool hasEmptyRow(const EntryListModel &model) {
    for (int r = 0; r < model.rowCount(); ++r)
      if (model.data(model.index(r), EntryListModel::TypeRole).toInt() == int(EntryRow::Type::Empty))
        return true;
    return false;
  }
  QWidget &window_;
  AppStores &stores_;
  size_t entries_;
};

// The child: signs in on the sign-in page and waits until the favourites
// tab's model holds its rows. Prints the time from the end of the password
// check (the click minus the check's own time, measured just before), then
// the frames that showed an empty text before the load ended.
int signinRun(const QString &dir, int favorites, size_t entries) {
  openHandedVault(dir);
  Navigator::setAnimationsEnabled(true);

  AppWindow shell([] { return new LoginPage; });
  QWidget &window = shell.window;
  shell.root.start();
  settle();
  auto *login = window.findChild<LoginPage *>();
  login->passwordController()->setText(QString::fromStdString(kMasterPassword));

  EncryptionHelper helper(defaultSecureStore());
  const double checkMs = ms([&] { (void)helper.verifyPassword(kMasterPassword); });

  EmptyWatch empty(window, shell.root.state()->stores(), entries);
  qApp->installEventFilter(&empty);
  QElapsedTimer clock;
  clock.start();
  login->loginButton()->click();
  HomeViewPage *home = nullptr;
  while (true) {
    // Waits for the next event, as the window would, rather than spinning.
    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (!home)
      home = window.findChild<HomeViewPage *>();
    if (home && home->tab(kFavoritos)->count() == favorites &&
        home->tab(kFavoritos)->model()->cardCount() == favorites)
      break;
    if (clock.elapsed() > 60000) {
      std::fprintf(stderr, "the favourites never arrived\n");
      return 1;
    }
  }
  const double totalMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  std::printf("%.3f %d\n", totalMs - checkMs, empty.frames);
  return 0;
}

// Paint events seen after the click: the first frame of the fade that shows
// the rows, and the first frame of the list itself once the fade is over.
class PaintWatch : public QObject {
public:
  PaintWatch(QWidget &window, QElapsedTimer &clock, int favorites)
      : window_(window), clock_(clock), favorites_(favorites) {}
  double inFade = -1, list = -1;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() != QEvent::Paint || !clock_.isValid())
      return false;
    auto *home = window_.findChild<HomeViewPage *>();
    Navigator *nav = window_.findChild<Navigator *>();
    if (!home || !nav || home->tab(kFavoritos)->model()->cardCount() != favorites_)
      return false;
    const double now = static_cast<double>(clock_.nsecsElapsed()) / 1e6;
    auto *w = qobject_cast<QWidget *>(watched);
    if (nav->isAnimating() && w && w->parentWidget() == nav && inFade < 0)
      inFade = now; // the fade's snapshot, taken again with the rows
    if (!nav->isAnimating() && watched == home->tab(kFavoritos)->list()->viewport() && list < 0)
      list = now;
    return false;
  }

private:
  QWidget &window_;
  QElapsedTimer &clock_;
  int favorites_;
};

// The child in a real window (xcb, under Xvfb): the click on the sign-in
// button to the frames that show the favourites. Prints both in ms.
int windowRun(const QString &dir, int favorites) {
  openHandedVault(dir);
  Navigator::setAnimationsEnabled(true);
  AppWindow shell([] { return new LoginPage; });
  QWidget &window = shell.window;
  shell.root.start();
  QElapsedTimer settleClock;
  settleClock.start();
  while (settleClock.elapsed() < 500)
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  auto *login = window.findChild<LoginPage *>();
  login->passwordController()->setText(QString::fromStdString(kMasterPassword));
  QElapsedTimer clock;
  PaintWatch watch(window, clock, favorites);
  qApp->installEventFilter(&watch);
  clock.start();
  login->loginButton()->click();
  while (watch.list < 0 && clock.elapsed() < 60000)
    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  std::printf("%.3f %.3f\n", watch.inFade, watch.list);
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  if (argc == 4 && std::string(argv[1]) == "--window") {
    QApplication app(argc, argv);
    return windowRun(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
  }
  if (argc == 4 && std::string(argv[1]) == "--cold") {
    QCoreApplication app(argc, argv);
    return coldRun(argv[2], QString::fromLocal8Bit(argv[3]));
  }
  if (argc == 5 && std::string(argv[1]) == "--signin") {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QApplication app(argc, argv);
    return signinRun(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]),
                     static_cast<size_t>(std::atoll(argv[4])));
  }

  if (argc == 4 && std::string(argv[1]) == "--seed") {
    // A vault kept for measuring by hand: prints the salt and the key.
    QCoreApplication app(argc, argv);
    auto store = std::make_unique<MemorySecureStore>();
    MemorySecureStore *held = store.get();
    setDefaultSecureStoreBackend(std::move(store));
    VaultDatabase::instance().setDirectory(QString::fromLocal8Bit(argv[2]));
    seedVault(VaultDatabase::instance(), std::atoi(argv[3]), fixedDate);
    std::printf("%s\n%s\n", held->entries.at("SALT_FOR_PASSWORD").c_str(),
                held->entries.at("MASTER_PASSWORD_DERIVED").c_str());
    return 0;
  }

  QCoreApplication app(argc, argv);
  auto backend = std::make_unique<MemorySecureStore>();
  MemorySecureStore *keys = backend.get();
  setDefaultSecureStoreBackend(std::move(backend));

  double ratioAt50000 = 0, signinAt50000 = 0, signinAt200000 = 0;
  int emptyAt200000 = 0;
  for (int perKind : {2000, 10000, 40000}) {
    QTemporaryDir dir;
    const VaultForChildren vault = seedForChildren(*keys, dir.path(), perKind, fixedDate);
    const double seedMs = vault.seedMs;
    const std::string &salt = vault.salt, &key = vault.key;
    const int favorites = (perKind + 9) / 10 * 5;
    std::vector<double> signins, colds;
    int emptyFrames = 0;
    for (int i = 0; i < 3; ++i) {
      colds.push_back(inFreshProcess({"--cold", "load", dir.path()}, salt, key));
      const std::vector<double> f = freshProcessFigures(
          {"--signin", dir.path(), QString::number(favorites), QString::number(perKind * 5)}, salt, key);
      if (f.size() != 2) {
        std::fprintf(stderr, "the sign-in run printed no figures\n");
        return 1;
      }
      signins.push_back(f[0]);
      emptyFrames = std::max(emptyFrames, static_cast<int>(f[1]));
    }
    const double signin = median(signins), cold = median(colds);
    std::printf("%d entries (seeded in %.0f ms): sign-in to the favourites' model filled %.1f ms, "
                "cold full load %.1f ms (medians of 3, fresh processes); empty text painted while "
                "loading, most in a run: %d\n",
                perKind * 5, seedMs, signin, cold, emptyFrames);
    if (perKind == 10000) {
      ratioAt50000 = signin / cold; // the last lines, below
      signinAt50000 = signin;
    } else if (perKind == 40000) {
      signinAt200000 = signin;
      emptyAt200000 = emptyFrames;
    } else {
      std::printf("ratio signin/coldload at %d: %.2f\n", perKind * 5, signin / cold);
    }
  }
  std::printf("ratio signin/coldload at 50000: %.2f\n", ratioAt50000);
  std::printf("ratio signin 200000/50000: %.2f\n", signinAt200000 / signinAt50000);
  std::printf("empty tab shown while loading at 200000: %d\n", emptyAt200000);
  return 0;
}
