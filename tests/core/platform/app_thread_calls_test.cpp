// Calls made from a worker run on the application's thread, their errors
// come back to the worker, and a UI thread that waits for the worker can
// serve them meanwhile.
#include "core/platform/app_thread_calls.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

TEST(AppThreadCalls, RunOnTheAppThreadWithTheirErrors) {
  QThread *appThread = QCoreApplication::instance()->thread();
  QThread *ranOn = nullptr;
  std::string error;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    AppThreadCalls::run([&] { ranOn = QThread::currentThread(); });
    try {
      AppThreadCalls::run([] { throw std::runtime_error("The secure key store failed: x"); });
    } catch (const std::exception &e) {
      error = e.what();
    }
    done = true;
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return done.load(); }, kEventBoundMs));
  worker.join();
  EXPECT_EQ(ranOn, appThread);
  EXPECT_EQ(error, "The secure key store failed: x");

  // On the app thread itself: run at once.
  bool here = false;
  AppThreadCalls::run([&] { here = true; });
  EXPECT_TRUE(here);
}

TEST(AppThreadCalls, AWaitingUiThreadServesThem) {
  // Shared, so that a worker left waiting past a failure writes to nothing gone.
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread worker([done] {
    AppThreadCalls::run([] {});
    *done = true;
  });
  // No event loop runs here: only runWaiting() lets the worker on.
  const QDeadlineTimer bound(20000);
  while (!*done && !bound.hasExpired()) {
    AppThreadCalls::runWaiting();
    std::this_thread::yield();
  }
  if (!*done) {
    worker.detach();
    FAIL() << "runWaiting() did not run the worker's call within 20 s";
  }
  worker.join();
  QCoreApplication::processEvents(); // the posted wake-up finds nothing left
}
