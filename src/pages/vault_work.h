#pragma once

#include "core/util/background_task.h"

#include <QObject>
#include <QPointer>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class QWidget;

// Long work on the vault (export, import, the merge's compare and commit) off
// the UI thread. The vault database has one connection and caches that are not
// thread-safe, so while the work runs nothing on the UI thread may reach it:
//  - a layer over the window takes every key and click and shows a spinner
//    (the lock key is still heard, see LockKey);
//  - the lock (the inactivity lock or the lock key) waits until the work
//    has ended, and then runs;
//  - once the lock has come, or `page` is gone, any transaction the work
//    commits on the connection is refused (rolled back), and its result is
//    dropped without calling `done`.
// `done` runs on the UI thread with the work's value or error otherwise.
namespace VaultWork {

// Whether a work is running now (UI thread).
bool running();
// How often a running work has been told to stop so far (the lock came or
// its page went); readable from any thread.
int stopsRequested();

namespace detail {

struct Shared {
  std::atomic<bool> stop{false}; // the lock came or the page went: commits are refused, the result dropped
  std::mutex mutex;
  std::condition_variable ended;
  bool finished = false;
};

// The gate around one work, owned by the UI thread.
class Gate : public QObject {
public:
  // `letEnd`: the lock does not stop the work (its commits are kept).
  Gate(QWidget *page, bool letEnd);
  ~Gate() override;
  std::shared_ptr<Shared> shared() const { return shared_; }
  // Ends the gate (the work is done): lifts the layer and the commit refusal,
  // gives the lock back and runs it if it came meanwhile. True when the
  // result is to be dropped.
  bool close();
  // Whether the lock came while the gate stood (known once it is closed).
  bool lockCame() const { return lockCame_; }

private:
  void stopAndWait();
  std::shared_ptr<Shared> shared_;
  QPointer<QWidget> page_;
  QPointer<QWidget> layer_;
  bool closed_ = false;
  bool lockCame_ = false;
};

template <class Work> auto guarded(std::shared_ptr<Shared> shared, Work work) {
  return [shared, work = std::move(work)]() mutable {
    struct Ended {
      Shared &s;
      ~Ended() {
        std::lock_guard lock(s.mutex);
        s.finished = true;
        s.ended.notify_all();
      }
    } ended{*shared};
    return work();
  };
}

} // namespace detail

template <class Work, class Done> void run(QWidget *page, Work work, Done done) {
  auto *gate = new detail::Gate(page, false);
  runInBackground(gate, detail::guarded(gate->shared(), std::move(work)),
                  [gate, done = std::move(done)](auto &result) mutable {
                    const bool drop = gate->close();
                    gate->deleteLater();
                    if (!drop)
                      done(result);
                  });
}

// The same for a write the user has confirmed and must learn the end of (an
// export's file, an import's commit): the lock lets it end, keeping what it
// commits, and comes right after it; only `page` going (or the process)
// still stops it. `done(result, lockCame)` runs however it ended, after the
// lock's action when the lock came meanwhile.
template <class Work, class Done> void runToEnd(QWidget *page, Work work, Done done) {
  auto *gate = new detail::Gate(page, true);
  runInBackground(gate, detail::guarded(gate->shared(), std::move(work)),
                  [gate, done = std::move(done)](auto &result) mutable {
                    gate->close();
                    const bool lockCame = gate->lockCame();
                    gate->deleteLater();
                    done(result, lockCame);
                  });
}

} // namespace VaultWork
