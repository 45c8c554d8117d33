/*
 * Tracks wrong passwords in a row on a millisecond clock: recordWrong counts one and sets the
 * deadline that count earns, refusedFor reports whole seconds until it passes, and recordRight
 * clears both.
 */
#include "core/session/login_lockout.h"

#include <algorithm>
#include <chrono>

LoginLockout::LoginLockout(Clock clock) : clock_(std::move(clock)) {
  // An empty clock falls back to steady_clock, which never moves back.
  if (!clock_) {
    clock_ = [] {
      using namespace std::chrono;
      return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    };
  }
}

std::int64_t LoginLockout::lockoutMsAfter(int n) {
  if (n < 3)
    return 0;
  if (n >= 5)
    return 60'000;
  // Here n is 3 or 4: 1000<<1 is 2000 ms, 1000<<2 is 4000 ms.
  return 1000LL << (n - 2); // 2 s, 4 s
}

std::int64_t LoginLockout::secondsLeft() const {
  if (!lockoutUntil_)
    return 0;
  // Whole seconds, cut down; the last second still says 1, never "0 segundos".
  return std::max<std::int64_t>(1, (*lockoutUntil_ - clock_()) / 1000);
}

std::optional<std::int64_t> LoginLockout::refusedFor() const {
  if (!lockoutUntil_ || clock_() >= *lockoutUntil_)
    return std::nullopt;
  return secondsLeft();
}

std::optional<std::int64_t> LoginLockout::recordWrong() {
  ++failedAttempts_;
  const std::int64_t ms = lockoutMsAfter(failedAttempts_);
  if (ms == 0)
    return std::nullopt;
  lockoutUntil_ = clock_() + ms;
  return secondsLeft();
}

void LoginLockout::recordRight() {
  failedAttempts_ = 0;
  lockoutUntil_.reset();
}
