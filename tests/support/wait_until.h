#pragma once

#include <QTest>
#include <gtest/gtest.h>

// The bound of a wait for an event: far above what any step takes on a
// loaded machine under the sanitizers, so it only ends a test that would
// otherwise hang. A wait that passes never comes near it.
inline constexpr int kEventBoundMs = 60000;

// Processes events until `happened` holds; a miss fails with `what`.
// Use as ASSERT_TRUE(waitUntil(...)).
template <class Predicate>
::testing::AssertionResult waitUntil(Predicate happened, const char *what, int ms = kEventBoundMs) {
  if (QTest::qWaitFor(happened, ms))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "still waiting after " << ms << " ms for: " << what;
}
