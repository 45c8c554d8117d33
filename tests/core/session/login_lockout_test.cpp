/*
 * Checks the login lockout against an injected millisecond clock: the delay after wrong passwords
 * in a row, how long a try is refused, and the reset after a right one.
 */
#include "core/session/login_lockout.h"

#include <gtest/gtest.h>

namespace {

TEST(LoginLockout, GrowsWithWrongPasswordsInARowAndARightOneStartsAgain) {
  std::int64_t now = 5'000;
  LoginLockout lockout([&] { return now; });
  struct Step {
    int n;
    std::optional<std::int64_t> seconds;
  };
  // Two free tries; then 2 s, 4 s, and 60 s from the fifth wrong try on.
  const Step steps[] = {{1, {}}, {2, {}}, {3, 2}, {4, 4}, {5, 60}, {6, 60}, {7, 60}};
  for (const Step &s : steps) {
    EXPECT_EQ(lockout.recordWrong(), s.seconds) << s.n;
    EXPECT_EQ(lockout.failedAttempts(), s.n);
    if (s.seconds) {
      EXPECT_EQ(lockout.lockoutUntil(), now + *s.seconds * 1000) << s.n;
      // With 1 ms of the lockout left, refusedFor rounds up to 1 second.
      now += *s.seconds * 1000 - 1;
      EXPECT_EQ(lockout.refusedFor(), 1) << "cut down to whole seconds, but never to 0";
      now += 1;
    }
    EXPECT_EQ(lockout.refusedFor(), std::nullopt) << s.n;
  }
  lockout.recordRight();
  EXPECT_EQ(lockout.failedAttempts(), 0);
  EXPECT_EQ(lockout.lockoutUntil(), std::nullopt);
  EXPECT_EQ(lockout.recordWrong(), std::nullopt); // number 1 again
}

} // namespace
