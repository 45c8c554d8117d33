#pragma once

#include "core/platform/heap_pages.h"

#include <exception>
#include <functional>
#include <system_error>
#include <thread>
#include <utility>

// Work that runs on a thread of its own while the caller goes on with
// something else. `join` waits for it and hands back what it threw, so every
// caller gets the same exception hand-off. When no thread can be started the
// work runs on the caller at `join`: slower, same result. The thread's heap is
// marked at the end, so that releaseFreedMemory reaches what it allocated.
class SideThread {
public:
  template <class Work> explicit SideThread(Work &&work) : work_(std::forward<Work>(work)) {
    try {
      thread_ = std::thread([this] {
        run();
        markHeapOfThisThread();
      });
    } catch (const std::system_error &) {
    }
  }
  SideThread(const SideThread &) = delete;
  SideThread &operator=(const SideThread &) = delete;
  // Waits; a failure nobody asked for is dropped.
  ~SideThread() { join(); }

  // Whether the work has a thread of its own (until the join); without one it
  // runs at `join`, which matters to a caller whose own progress depends on
  // the work going on meanwhile.
  bool started() const { return thread_.joinable(); }

  // Waits for the work and gives what it threw, or null.
  std::exception_ptr join() {
    if (thread_.joinable())
      thread_.join();
    else if (work_)
      run();
    work_ = nullptr;
    return error_;
  }
  // Waits for the work and rethrows what it threw.
  void wait() {
    if (std::exception_ptr error = join())
      std::rethrow_exception(error);
  }

private:
  void run() {
    try {
      work_();
    } catch (...) {
      error_ = std::current_exception();
    }
  }

  std::function<void()> work_;
  std::exception_ptr error_;
  std::thread thread_;
};
