/*
 * Drives the singleton app lock with a manually advanced clock to check when it arms, fires and
 * rereads its lock time. SetUp injects the ManualTime timer and counts onLock calls. It then
 * reinitializes with a lock time of 0 to clear any state left by an earlier test, and removes the
 * preference afterwards. TearDown detaches the callback and the timer so the singleton keeps
 * nothing of this fixture.
 */
#include "core/session/app_lock_service.h"
#include "core/session/preferences.h"
#include "support/manual_time.h"

#include <gtest/gtest.h>

namespace {

class AppLockServiceTest : public ::testing::Test {
protected:
  void SetUp() override {
    Preferences::clear();
    lock.dispose();
    lock.setTimer(time.makeTimer());
    lock.onLock = [this] { ++locks; };
    // A lock time of 0 means no lock, so this reinitialize resets the state without arming a
    // timer.
    Preferences::setInt("lock_time", 0);
    lock.reinitialize(); // back to not locked
    Preferences::remove("lock_time");
  }
  void TearDown() override {
    lock.dispose();
    lock.onLock = nullptr;
    lock.setTimer(nullptr);
    Preferences::clear();
  }
  AppLockService &lock = AppLockService::instance();
  ManualTime time;
  int locks = 0;
};

// Timer intervals and clock advances are in milliseconds, so one minute of lock time arms a 60000
// ms interval.
constexpr std::int64_t kMinute = 60'000;

} // namespace

TEST_F(AppLockServiceTest, NoLockTimeNeverFires) {
  // A missing, zero or negative lock time all mean no lock. No call may arm the timer, and an hour
  // passes without firing.
  for (const std::optional<int> minutes :
       {std::optional<int>(), std::optional<int>(0), std::optional<int>(-5)}) {
    lock.dispose();
    if (minutes)
      Preferences::setInt("lock_time", *minutes);
    lock.initialize();
    lock.onUserActivity();
    lock.unlock();
    EXPECT_FALSE(lock.isTimerRunning());
    time.advance(60 * kMinute);
    EXPECT_EQ(locks, 0);
  }
}

TEST_F(AppLockServiceTest, FiresOnceUntilReleasedThenAfterTheFullTimeAgain) {
  Preferences::setInt("lock_time", 1);
  lock.initialize();
  ASSERT_TRUE(lock.isTimerRunning());
  EXPECT_EQ(time.timer->lastInterval, kMinute);

  // The clock stops 100 ms short of the minute, so nothing has fired yet.
  time.advance(kMinute - 100);
  EXPECT_EQ(locks, 0);
  lock.onUserActivity(); // restarts the full minute
  time.advance(kMinute - 100);
  EXPECT_EQ(locks, 0);
  // The last 100 ms complete a full minute since the activity, so the lock fires exactly once.
  time.advance(100);
  EXPECT_EQ(locks, 1);
  EXPECT_TRUE(lock.isLocked());

  // Activity while locked still runs a timer, whose expiry does nothing.
  lock.onUserActivity();
  EXPECT_TRUE(lock.isTimerRunning());
  time.advance(kMinute);
  EXPECT_EQ(locks, 1);

  // Unlocking starts a full minute again from here, which the 100 ms split below shows.
  lock.unlock();
  EXPECT_FALSE(lock.isLocked());
  time.advance(kMinute - 100);
  EXPECT_EQ(locks, 1);
  time.advance(100);
  EXPECT_EQ(locks, 2);
}

TEST_F(AppLockServiceTest, InitializeReadsOnceReinitializeReadsAgain) {
  Preferences::setInt("lock_time", 5);
  lock.initialize();
  Preferences::setInt("lock_time", 1);
  lock.initialize(); // already initialised: keeps 5
  EXPECT_EQ(lock.lockMinutes(), 5);
  lock.reinitialize();
  EXPECT_EQ(lock.lockMinutes(), 1);
  // The reread value of one minute is what the timer is armed with.
  EXPECT_EQ(time.timer->lastInterval, kMinute);

  // Unlock keeps the time held and does not read the store.
  Preferences::setInt("lock_time", 10);
  lock.unlock();
  EXPECT_EQ(time.timer->lastInterval, kMinute);

  // A re-read of 0 turns the lock off; reinitialize also clears a fired lock.
  time.advance(kMinute);
  ASSERT_TRUE(lock.isLocked());
  Preferences::setInt("lock_time", 0);
  lock.reinitialize();
  EXPECT_FALSE(lock.isLocked());
  EXPECT_FALSE(lock.isTimerRunning());
}

TEST_F(AppLockServiceTest, DisposeTurnsTheLockOffUntilReadAgain) {
  Preferences::setInt("lock_time", 1);
  lock.initialize();
  lock.dispose();
  EXPECT_FALSE(lock.isTimerRunning());
  EXPECT_FALSE(lock.isInitialized());
  // dispose forgets the minutes it read, so nothing is reported rather than 1.
  EXPECT_EQ(lock.lockMinutes(), std::nullopt);
  lock.onUserActivity();
  lock.unlock();
  EXPECT_FALSE(lock.isTimerRunning());
  // Neither activity nor unlock rearms a disposed lock, so ten minutes pass without a lock.
  time.advance(10 * kMinute);
  EXPECT_EQ(locks, 0);

  lock.initialize(); // initialised again after dispose: reads and arms
  EXPECT_TRUE(lock.isTimerRunning());
}
