#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The lock's one-shot timer, behind an interface so tests can drive time.
class OneShotTimer {
public:
  virtual ~OneShotTimer() = default;
  // Starts (or restarts) the timer; `onExpiry` runs once when it runs out.
  virtual void start(std::chrono::milliseconds interval, std::function<void()> onExpiry) = 0;
  virtual void cancel() = 0;
  virtual bool isActive() const = 0;
};

// A QTimer on the event loop.
std::unique_ptr<OneShotTimer> makeQtOneShotTimer();

// The process-wide inactivity lock: after "lock_time" minutes without
// reported activity it runs `onLock` once, until it is released or re-armed.
class AppLockService {
public:
  static AppLockService &instance();

  // The action run when the lock fires (set by the root view).
  std::function<void()> onLock;

  // Reads the lock time and arms the timer; only the first call after start
  // or after dispose() does anything.
  void initialize();
  // Clears the lock, reads the lock time again and restarts the timer.
  void reinitialize();
  // Releases the lock and restarts the timer with the time already held;
  // then runs what afterUnlock held back.
  void unlock();
  // Runs `action` now, or, while locked, once the next unlock() (a correct
  // password) has released the lock: a result the user must learn of, but
  // not on the sign-in page.
  void afterUnlock(std::function<void()> action);
  // The same, held back in any case until the next unlock(): for a result
  // whose work the lock interrupted, whatever has happened to the lock since.
  void holdUntilUnlock(std::function<void()> action);
  // Activity restarts the full lock time (also while locked).
  void onUserActivity();
  // Locks at once, as the timer's expiry does (nothing while locked).
  void lockNow();
  // Turns the lock off until the next initialize() or reinitialize().
  void dispose();

  bool isLocked() const { return isLocked_; }
  bool isInitialized() const { return initialized_; }
  std::optional<int> lockMinutes() const { return lockMinutes_; }
  bool isTimerRunning() const { return timer_ && timer_->isActive(); }

  // Replaces the timer (tests hand in one they drive by hand).
  void setTimer(std::unique_ptr<OneShotTimer> timer);

  AppLockService(const AppLockService &) = delete;
  AppLockService &operator=(const AppLockService &) = delete;

private:
  AppLockService();
  void readLockTime();
  void resetLockTimer();
  void lockApp();

  std::unique_ptr<OneShotTimer> timer_;
  bool isLocked_ = false;
  bool initialized_ = false;
  std::optional<int> lockMinutes_;
  std::vector<std::function<void()>> afterUnlock_;
};
