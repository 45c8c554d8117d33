#pragma once

#include <cstdint>
#include <functional>
#include <optional>

// The growing lock-out after wrong passwords in a row: none for the first
// two, then 2 s, 4 s, and 60 s for the fifth and every later one.
class LoginLockout {
public:
  // Milliseconds on a clock that only moves forward.
  using Clock = std::function<std::int64_t()>;

  explicit LoginLockout(Clock clock = {});

  // The lock-out that the n-th wrong password in a row earns, in ms.
  static std::int64_t lockoutMsAfter(int n);

  // Whole seconds still to wait while attempts are refused; none otherwise.
  std::optional<std::int64_t> refusedFor() const;
  // Counts a wrong password and starts the lock-out it earns; returns the
  // whole seconds of that lock-out from now, if there is one.
  std::optional<std::int64_t> recordWrong();
  void recordRight();

  int failedAttempts() const { return failedAttempts_; }
  std::optional<std::int64_t> lockoutUntil() const { return lockoutUntil_; }

private:
  std::int64_t secondsLeft() const;
  Clock clock_;
  int failedAttempts_ = 0;
  std::optional<std::int64_t> lockoutUntil_;
};
