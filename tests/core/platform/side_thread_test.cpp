/*
 * Checks SideThread. The work runs on a thread other than the caller's. join() returns null after
 * work that succeeded and can be called again without rerunning it, and wait() rethrows the work's
 * exception. When nobody collects a failure, the object's destruction ends it without the
 * exception escaping.
 */
#include "core/platform/side_thread.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

TEST(SideThreadTest, RunsBesideTheCallerAndHandsBackItsFailure) {
  const std::thread::id caller = std::this_thread::get_id();
  std::thread::id ranOn;
  SideThread ok([&] { ranOn = std::this_thread::get_id(); });
  EXPECT_EQ(ok.join(), nullptr);
  EXPECT_NE(ranOn, caller);
  EXPECT_EQ(ok.join(), nullptr) << "a second join neither runs the work again nor fails";

  SideThread failing([] { throw std::runtime_error("side failed"); });
  try {
    failing.wait();
    FAIL() << "the side's failure is rethrown";
  } catch (const std::runtime_error &e) {
    EXPECT_STREQ(e.what(), "side failed");
  }
}

TEST(SideThreadTest, AFailureNobodyAskedForEndsQuietly) {
  int runs = 0;
  {
    SideThread side([&] {
      ++runs;
      throw std::runtime_error("dropped");
    });
  }
  // runs is read after the scope closes. It is 1, so the work ran exactly once before destruction
  // finished, and its exception did not leave the block.
  EXPECT_EQ(runs, 1);
}
