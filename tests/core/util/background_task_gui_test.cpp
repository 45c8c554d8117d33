/*
 * Checks the helpers that move work onto Qt's thread pool. Work runs off the calling thread, and
 * its value or exception comes back through BackgroundResult on the UI thread. A result whose
 * context QObject has been deleted is never delivered. Values handed to releaseInBackground are
 * destroyed on a worker thread.
 */
#include "core/util/background_task.h"
#include "support/wait_until.h"

#include <QObject>
#include <QTest>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

TEST(BackgroundTask, ValueAndErrorComeBackOnTheUiThread) {
  QObject context;
  QThread *uiThread = QThread::currentThread();
  QThread *workThread = nullptr;
  std::optional<std::string> value;
  // The result arrives as a posted event, so qWaitFor spins the event loop until the callback has
  // run.
  runInBackground(
      &context,
      [&] {
        workThread = QThread::currentThread();
        return std::string("done");
      },
      [&](BackgroundResult<std::string> &r) {
        EXPECT_EQ(QThread::currentThread(), uiThread);
        value = r.take();
      });
  ASSERT_TRUE(QTest::qWaitFor([&] { return value.has_value(); }, kEventBoundMs));
  EXPECT_EQ(*value, "done");
  EXPECT_NE(workThread, uiThread);

  std::string message;
  runInBackground(
      &context, []() -> void { throw std::runtime_error("Master password not found."); },
      [&](BackgroundResult<void> &r) {
        try {
          // take() rethrows the exception thrown by the work, with its message unchanged.
          r.take();
        } catch (const std::exception &e) {
          message = e.what();
        }
      });
  ASSERT_TRUE(QTest::qWaitFor([&] { return !message.empty(); }, kEventBoundMs));
  EXPECT_EQ(message, "Master password not found.");
}

TEST(BackgroundTask, AResultForAContextThatIsGoneIsDropped) {
  auto context = std::make_unique<QObject>();
  std::atomic<bool> release{false};
  bool called = false;
  runInBackground(
      context.get(),
      [&] {
        // Holding the work back until the context is deleted makes the deletion come before the
        // result is posted.
        while (!release)
          QThread::msleep(1);
        return std::make_unique<int>(7); // move-only results are fine
      },
      [&](BackgroundResult<std::unique_ptr<int>> &) { called = true; });
  context.reset();
  release = true;
  // The work has posted its result once it is done; delivered here.
  ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(kEventBoundMs));
  // Delivering the posted events now would call the callback if the result had not been dropped.
  QCoreApplication::sendPostedEvents();
  EXPECT_FALSE(called);
}

TEST(BackgroundTask, AValueLetGoInTheBackgroundIsFreedOnAWorker) {
  struct Noted {
    std::shared_ptr<std::atomic<QThread *>> freedOn;
    ~Noted() {
      if (freedOn)
        freedOn->store(QThread::currentThread());
    }
  };
  auto freedOn = std::make_shared<std::atomic<QThread *>>(nullptr);
  // Only the middle element records its thread, which is enough to show the elements were
  // destroyed off this thread.
  std::vector<Noted> values(3);
  values[1].freedOn = freedOn;
  releaseInBackground(std::move(values));
  ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(5000));
  ASSERT_NE(freedOn->load(), nullptr);
  EXPECT_NE(freedOn->load(), QThread::currentThread());
}
