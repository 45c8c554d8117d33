// Opening an entry's detail page over a vault of 50,000 entries (10,000 per
// kind, two tags each), offscreen with the page transition playing, the way a
// card tap does: from the tap to the first frame that shows the page (the
// transition's first frame), and to the page showing its rows, for the last
// entry of each kind.
#include "app/main_app.h"
#include "bench_window.h"
#include "core/database/vault_database.h"
#include "core/platform/default_secure_store.h"
#include "entry_views/entry_kind_view.h"
#include "pages/entry_detail_page.h"
#include "pages/home_view_page.h"
#include "pages/page_routes.h"
#include "ui/navigator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace bench;

constexpr int kDetailPerKind = 5 * kPerKind;

std::map<std::string, std::string> seed() {
  std::vector<SeededEntry> entries;
  const DateFn date = [] { return std::string("2024-03-05T14:07:00.123456"); };
  seedVault(VaultDatabase::instance(), kDetailPerKind, date, 10, &entries);
  std::map<std::string, std::string> last; // entity type -> id of its last entry
  for (const auto &[id, type] : entries)
    last[type] = id;
  return last;
}

// The first paint on the navigator's own children once armed: the
// transition's overlay, or the page stack when nothing animates.
class FrameWatch : public QObject {
public:
  explicit FrameWatch(Navigator &nav) : nav_(nav) {}
  bool armed = false, painted = false;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (armed && event->type() == QEvent::Paint) {
      auto *w = qobject_cast<QWidget *>(watched);
      if (w && w->parentWidget() == &nav_)
        painted = true;
    }
    return false;
  }

private:
  Navigator &nav_;
};

double elapsedMs(const QElapsedTimer &clock) {
  return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir dir;
  qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
  QApplication app(argc, argv);
  setDefaultSecureStoreBackend(std::make_unique<MemorySecureStore>());
  VaultDatabase::instance().setDirectory(dir.path());
  const std::map<std::string, std::string> last = seed();
  Navigator::setAnimationsEnabled(true);

  AppWindow shell([] { return new HomeViewPage; });
  shell.root.start();
  QElapsedTimer wait;
  wait.start();
  while (wait.elapsed() < 1000)
    QApplication::processEvents(QEventLoop::AllEvents, 50); // the stores load after the first frame
  Navigator &nav = *shell.root.state()->navigator();
  FrameWatch watch(nav);
  qApp->installEventFilter(&watch);

  std::vector<double> allFirst;
  for (EntryKind kind : kAllKinds) {
    const EntryKindView &view = entryKindView(kind);
    const QString id = QString::fromStdString(last.at(view.entityType));
    std::vector<double> first, shown;
    int rows = 0;
    for (int round = 0; round < 15; ++round) {
      QElapsedTimer clock;
      watch.painted = false;
      watch.armed = false;
      clock.start();
      PageRoutes::openFast(nav.top(), PageRoutes::entryDetailPage(kind, id));
      watch.armed = true; // the snapshots taken on the way are no frames
      auto *page = static_cast<EntryDetailPage *>(nav.top());
      while (!watch.painted && clock.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
      first.push_back(elapsedMs(clock));
      while ((page->view() != EntryDetailPage::View::Entry || page->rows().isEmpty()) &&
             clock.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
      shown.push_back(elapsedMs(clock));
      rows = static_cast<int>(page->rows().size());
      // The transition ends, then the page goes without one.
      while (nav.isAnimating())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
      Navigator::setAnimationsEnabled(false);
      nav.pop();
      settle();
      Navigator::setAnimationsEnabled(true);
    }
    allFirst.insert(allFirst.end(), first.begin(), first.end());
    std::printf("%-10s detail page (%d rows): first frame median %.2f ms, max %.2f ms; rows shown median "
                "%.2f ms, max %.2f ms\n",
                view.entityType, rows, median(first), *std::max_element(first.begin(), first.end()),
                median(shown), *std::max_element(shown.begin(), shown.end()));
  }
  std::printf("detail first frame, slowest of every open at 50000: %.2f ms\n",
              *std::max_element(allFirst.begin(), allFirst.end()));
  std::printf("detail first frame ms at 50000: %.2f\n", median(allFirst));
  return 0;
}
