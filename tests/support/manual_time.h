#pragma once

#include "core/session/app_lock_service.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>

// Time that moves only when a test says so: a clock and one-shot timers
// that fire when advance() passes their deadline.
class ManualTime {
public:
  class Timer : public OneShotTimer {
  public:
    explicit Timer(ManualTime &time) : time_(time) {}
    void start(std::chrono::milliseconds interval, std::function<void()> onExpiry) override {
      deadline_ = time_.now + interval.count();
      onExpiry_ = std::move(onExpiry);
      active_ = true;
      ++starts;
      lastInterval = interval.count();
    }
    void cancel() override { active_ = false; }
    bool isActive() const override { return active_; }
    void fireIfDue() {
      if (active_ && time_.now >= deadline_) {
        active_ = false;
        if (onExpiry_)
          onExpiry_();
      }
    }
    int starts = 0;
    std::int64_t lastInterval = 0;

  private:
    ManualTime &time_;
    std::int64_t deadline_ = 0;
    std::function<void()> onExpiry_;
    bool active_ = false;
  };

  // A timer for the lock service; the service owns it, this keeps a handle.
  std::unique_ptr<OneShotTimer> makeTimer() {
    auto t = std::make_unique<Timer>(*this);
    timer = t.get();
    return t;
  }
  std::function<std::int64_t()> clock() {
    return [this] { return now; };
  }
  // Moves time on in steps, so a deadline inside the span fires on time.
  void advance(std::int64_t ms) {
    const std::int64_t end = now + ms;
    while (now < end) {
      now = std::min(end, now + 100);
      if (timer)
        timer->fireIfDue();
    }
  }

  std::int64_t now = 1'000'000;
  Timer *timer = nullptr;
};
