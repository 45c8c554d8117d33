#pragma once

#include "core/platform/heap_pages.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

// Long work off the UI thread. `work` runs on Qt's global thread pool; what it
// returns, or what it throws, comes back on the UI thread as a
// BackgroundResult handed to `done`. When `context` is gone by then (the page
// was closed meanwhile) the result is dropped without calling `done`.
//
// The work must not touch widgets; the vault core's calls are synchronous and
// may run there as long as nothing on the UI thread uses the same objects
// until `done` runs.
template <class T> class BackgroundResult {
public:
  // The work's value, or its exception rethrown.
  T take() {
    if (error_)
      std::rethrow_exception(error_);
    return std::move(*value_);
  }
  // The same, or `otherwise` when the work failed: for ends where a failure
  // and an empty result say the same.
  T valueOr(T otherwise) {
    try {
      return take();
    } catch (const std::exception &) {
      return otherwise;
    }
  }
  bool failed() const { return error_ != nullptr; }
  std::exception_ptr error() const { return error_; }

private:
  template <class W, class D> friend void runInBackground(QObject *, W, D);
  std::optional<T> value_;
  std::exception_ptr error_;
};

template <> class BackgroundResult<void> {
public:
  void take() {
    if (error_)
      std::rethrow_exception(error_);
  }
  bool failed() const { return error_ != nullptr; }
  std::exception_ptr error() const { return error_; }

private:
  template <class W, class D> friend void runInBackground(QObject *, W, D);
  std::exception_ptr error_;
};

template <class Work, class Done> void runInBackground(QObject *context, Work work, Done done) {
  using T = std::invoke_result_t<Work &>;
  auto result = std::make_shared<BackgroundResult<T>>();
  // A QPointer may only be read on the thread that owns the object: it is
  // made and checked on the UI thread; the worker only posts to the app.
  QPointer<QObject> guard(context);
  QThreadPool::globalInstance()->start(
      [result, guard, work = std::move(work), done = std::move(done)]() mutable {
        try {
          if constexpr (std::is_void_v<T>)
            work();
          else
            result->value_.emplace(work());
        } catch (...) {
          result->error_ = std::current_exception();
        }
        // What the work freed in this worker's heap can then be given back.
        markHeapOfThisThread();
        auto deliver = [result, guard, done = std::move(done)]() mutable {
          if (guard)
            done(*result);
        };
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(deliver), Qt::QueuedConnection);
      });
}

// Lets go of `value` on a worker of Qt's global thread pool, then hands the
// freed pages back (see releaseFreedMemoryLater): freeing tens of thousands
// of records takes the UI thread longer than a frame.
template <class T> void releaseInBackground(T value) {
  auto held = std::make_shared<T>(std::move(value));
  QThreadPool::globalInstance()->start([held = std::move(held)]() mutable {
    held.reset();
    releaseFreedMemoryLater();
  });
}
