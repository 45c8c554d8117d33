// The application as the window benchmarks run it: a seeded vault handed to
// fresh processes with its keys, and the window opened on a first page over
// whatever vault VaultDatabase points at.
#pragma once

#include "app/main_app.h"
#include "bench_vault.h"
#include "core/database/vault_database.h"
#include "core/platform/default_secure_store.h"

#include <QApplication>
#include <QEvent>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace bench {

// A vault of `perKind` entries per kind seeded in `dir` through VaultDatabase,
// whose keys land in `keys`, then let go of so that children can open it.
struct VaultForChildren {
  double seedMs = 0;
  std::string salt, key;                    // for inFreshProcess
  std::unique_ptr<QTemporaryDir> elsewhere; // where VaultDatabase points meanwhile
};
inline VaultForChildren seedForChildren(MemorySecureStore &keys, const QString &dir, int perKind,
                                        const DateFn &date) {
  VaultDatabase &db = VaultDatabase::instance();
  db.setDirectory(dir);
  VaultForChildren out;
  out.seedMs = ms([&] { seedVault(db, perKind, date); });
  db.closeDatabase();
  out.elsewhere = std::make_unique<QTemporaryDir>(); // lets go of the vault's lock
  db.setDirectory(out.elsewhere->path());
  out.salt = keys.entries.at("SALT_FOR_PASSWORD");
  out.key = keys.entries.at("MASTER_PASSWORD_DERIVED");
  return out;
}

// In the child: the vault in `dir` under the keys its parent handed over.
inline void openHandedVault(const QString &dir) {
  auto backend = std::make_unique<MemorySecureStore>();
  takeHandedKeys(*backend);
  setDefaultSecureStoreBackend(std::move(backend));
  VaultDatabase::instance().setDirectory(dir);
}

// A few turns of the event loop: what the first frame sets off.
inline void settle() {
  for (int i = 0; i < 5; ++i)
    QApplication::processEvents();
}

inline int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A top-level window that tells when a frame has gone to the screen: the
// backing store is painted and flushed while the window handles its update
// request.
class FramedWindow : public QWidget {
public:
  std::function<void()> onFrame;

protected:
  bool event(QEvent *e) override {
    const bool handled = QWidget::event(e);
    if (e->type() == QEvent::UpdateRequest && onFrame)
      onFrame();
    return handled;
  }
};

// What the user sees of the UI thread: every ~20 ms a thread of its own
// posts an input, the pointer moving from one of two hover-tracked controls
// to the other, and the window repaints for it once the UI thread gets to
// it. The figure is the longest time from an input to the frame that shows
// it. A control that is not on screen (covered by a page) has the window
// repaint a corner instead, as any input it must answer would.
class InputToFrame : public QObject {
public:
  InputToFrame(FramedWindow &window, std::vector<QWidget *> hoverTargets)
      : window_(window), targets_(std::move(hoverTargets)) {
    window_.onFrame = [this] { frameShown(); };
  }
  ~InputToFrame() override {
    stop();
    window_.onFrame = nullptr;
  }
  void start() {
    stop();
    longest_ = 0;
    pending_.reset();
    running_ = true;
    thread_ = std::thread([this] {
      int64_t next = nowNs();
      while (running_.load()) {
        QCoreApplication::postEvent(this, new Move(nowNs()));
        next += 20'000'000;
        std::this_thread::sleep_for(std::chrono::nanoseconds(std::max<int64_t>(0, next - nowNs())));
      }
    });
  }
  // Stops the inputs; the longest gap so far in ms, an input still waiting
  // for its frame included.
  double stopMs() {
    stop();
    if (pending_)
      longest_ = std::max(longest_, nowNs() - *pending_);
    pending_.reset();
    return static_cast<double>(longest_) / 1e6;
  }

protected:
  void customEvent(QEvent *e) override {
    if (e->type() != Move::kType || !running_.load())
      return;
    const int64_t sent = static_cast<Move *>(e)->sentNs;
    if (!pending_)
      pending_ = sent;
    // The pointer leaves one control and enters the other.
    hovered_ = (hovered_ + 1) % 2;
    bool shown = false;
    for (size_t i = 0; i < targets_.size() && i < 2; ++i) {
      QWidget *w = targets_[i];
      w->setAttribute(Qt::WA_UnderMouse, int(i) == hovered_);
      if (w->isVisible()) {
        w->update();
        shown = true;
      }
    }
    if (!shown)
      window_.update(QRect(0, 0, 4, 4));
  }

private:
  struct Move : QEvent {
    static inline const QEvent::Type kType = static_cast<QEvent::Type>(QEvent::registerEventType());
    explicit Move(int64_t sent) : QEvent(kType), sentNs(sent) {}
    int64_t sentNs;
  };
  void stop() {
    running_ = false;
    if (thread_.joinable())
      thread_.join();
  }
  void frameShown() {
    if (!pending_)
      return;
    longest_ = std::max(longest_, nowNs() - *pending_);
    pending_.reset();
  }

  FramedWindow &window_;
  std::vector<QWidget *> targets_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::optional<int64_t> pending_; // the earliest input not yet shown
  int64_t longest_ = 0;
  int hovered_ = 0;
};

// The main window and the application in it, opened on `firstPage` once
// start() is called.
struct AppWindow {
  explicit AppWindow(std::function<QWidget *()> firstPage)
      : root(prepared(window), {.trayAvailable = false,
                                .exitProcess = [](int) {},
                                .clock = {},
                                .firstPage = std::move(firstPage)}) {}

  FramedWindow window;
  MainApp root;

private:
  static QWidget &prepared(QWidget &window) {
    prepareMainWindow(window);
    return window;
  }
};

} // namespace bench
