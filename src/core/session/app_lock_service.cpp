/*
 * The inactivity lock is a process-wide singleton driven by a replaceable one-shot timer, which is
 * a QTimer by default. The lock time is read from preferences into lockMinutes_. resetLockTimer
 * cancels and re-arms the timer after activity, unlock or reinitialization, and on expiry lockApp
 * sets isLocked_ and runs onLock once. Actions held while locked wait in afterUnlock_ until
 * unlock() runs them. initialize() takes effect once; dispose() cancels the timer and forgets the
 * lock time until the next initialization.
 */
#include "core/session/app_lock_service.h"

#include "core/session/app_settings.h"
#include "core/session/preferences.h"

#include <QTimer>
#include <algorithm>
#include <limits>

namespace {

class QtOneShotTimer : public OneShotTimer {
public:
  QtOneShotTimer() {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::CoarseTimer);
    // The lambda captures this, and timer_ is a member, so the connection ends together with the
    // object.
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (onExpiry_)
        onExpiry_();
    });
  }
  void start(std::chrono::milliseconds interval, std::function<void()> onExpiry) override {
    onExpiry_ = std::move(onExpiry);
    // QTimer counts in int milliseconds; longer waits are clamped (about 24 days).
    const auto ms =
        std::clamp<std::chrono::milliseconds::rep>(interval.count(), 0, std::numeric_limits<int>::max());
    // A negative interval is clamped to 0, which makes the timer fire as soon as the event loop
    // reaches it.
    timer_.start(static_cast<int>(ms));
  }
  void cancel() override { timer_.stop(); }
  bool isActive() const override { return timer_.isActive(); }

private:
  QTimer timer_;
  std::function<void()> onExpiry_;
};

} // namespace

std::unique_ptr<OneShotTimer> makeQtOneShotTimer() {
  return std::make_unique<QtOneShotTimer>();
}

AppLockService &AppLockService::instance() {
  static AppLockService service;
  return service;
}

AppLockService::AppLockService() = default;

void AppLockService::setTimer(std::unique_ptr<OneShotTimer> timer) {
  if (timer_)
    timer_->cancel();
  timer_ = std::move(timer);
}

void AppLockService::readLockTime() {
  const auto stored = Preferences::getInt(AppSettings::kLockTime).value_or(0);
  // Negative or absurd stored values mean no lock rather than a wrapped time.
  lockMinutes_ = stored > 0 && stored <= std::numeric_limits<int>::max() ? static_cast<int>(stored) : 0;
}

void AppLockService::initialize() {
  if (initialized_)
    return;
  initialized_ = true;
  readLockTime();
  resetLockTimer();
}

void AppLockService::reinitialize() {
  if (timer_)
    timer_->cancel();
  isLocked_ = false;
  readLockTime();
  resetLockTimer();
}

void AppLockService::resetLockTimer() {
  if (timer_)
    timer_->cancel();
  // With no lock time, or 0, the timer stays cancelled and the lock never fires. The Qt timer is
  // created only once a positive time exists.
  if (!lockMinutes_ || *lockMinutes_ <= 0)
    return;
  if (!timer_)
    timer_ = makeQtOneShotTimer();
  // For example, a lock time of 5 minutes is converted to 300000 ms.
  timer_->start(std::chrono::minutes(*lockMinutes_), [this] { lockApp(); });
}

void AppLockService::lockApp() {
  if (isLocked_)
    return;
  isLocked_ = true;
  if (onLock)
    onLock();
}

void AppLockService::lockNow() {
  lockApp();
}

void AppLockService::unlock() {
  isLocked_ = false;
  resetLockTimer();
  // The queue is swapped out before it runs, so an action that holds a new one adds it to a fresh
  // afterUnlock_ instead of the vector being iterated.
  std::vector<std::function<void()>> held;
  held.swap(afterUnlock_);
  for (const auto &action : held)
    action();
}

void AppLockService::afterUnlock(std::function<void()> action) {
  if (isLocked_)
    holdUntilUnlock(std::move(action));
  else
    action();
}

void AppLockService::holdUntilUnlock(std::function<void()> action) {
  afterUnlock_.push_back(std::move(action));
}

void AppLockService::onUserActivity() {
  resetLockTimer();
}

void AppLockService::dispose() {
  if (timer_)
    timer_->cancel();
  // Clearing initialized_ lets initialize() run again. isLocked_ and onLock are left as they are.
  initialized_ = false;
  lockMinutes_.reset();
}
