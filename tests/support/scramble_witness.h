#pragma once

#include "core/util/matrix_fx.h"
#include "support/wait_until.h"

#include <QObject>
#include <QString>

// Runs a scramble of its own to its end. It ticks on the same interval as
// every other scramble, so one started before it has had all its ticks by
// then: whatever they would have done has been done.
inline ::testing::AssertionResult waitForAWholeScramble() {
  QObject owner;
  bool ended = false;
  startMatrixEffect(
      [&](int) {
        ended = true;
        return QString();
      },
      1, [](const QString &) {}, &owner);
  return waitUntil([&] { return ended; }, "a scramble of the test's own to end");
}
