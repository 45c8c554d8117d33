/*
 * Moves calls from other threads onto the application's thread through a shared queue that the
 * application's event loop drains, then wakes the waiting callers and hands back any exception
 * each call threw.
 */
#include "core/platform/app_thread_calls.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

namespace AppThreadCalls {

namespace {

// Lives on the stack of the thread blocked in run until done is set, so its pointer in the queue
// stays valid.
struct Pending {
  const std::function<void()> *call;
  std::exception_ptr error;
  bool done = false;
};

std::mutex mutex;
std::condition_variable finished;
std::deque<Pending *> queue;

} // namespace

void run(const std::function<void()> &call) {
  QCoreApplication *app = QCoreApplication::instance();
  // Without an application there is no loop to post to, and waiting on its own thread would block
  // the loop that must run the call.
  if (!app || QThread::currentThread() == app->thread()) {
    call();
    return;
  }
  Pending pending{&call, nullptr, false};
  {
    std::lock_guard lock(mutex);
    queue.push_back(&pending);
  }
  // One drain is posted per call, but each drain empties the whole queue, so a later drain may
  // find nothing left to run.
  QMetaObject::invokeMethod(
      app, [] { runWaiting(); }, Qt::QueuedConnection);
  std::unique_lock lock(mutex);
  finished.wait(lock, [&] { return pending.done; });
  if (pending.error)
    std::rethrow_exception(pending.error);
}

void runWaiting() {
  while (true) {
    Pending *next = nullptr;
    {
      std::lock_guard lock(mutex);
      if (queue.empty())
        return;
      next = queue.front();
      queue.pop_front();
    }
    try {
      (*next->call)();
    } catch (...) {
      next->error = std::current_exception();
    }
    std::lock_guard lock(mutex);
    next->done = true;
    finished.notify_all();
  }
}

} // namespace AppThreadCalls
