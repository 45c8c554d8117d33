#pragma once

#include <QCoreApplication>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

// Waits until what the last step set going is over: work on the pool done
// and delivered, and zero-delay timers, queued calls and deferred deletes
// run, until rounds of events in a row find nothing more on the pool.
inline void settlePendingWork(int ms = 10000) {
  QThreadPool *pool = QThreadPool::globalInstance();
  int idleRounds = 0;
  const bool idle = QTest::qWaitFor(
      [&] {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        idleRounds = pool->activeThreadCount() == 0 ? idleRounds + 1 : 0;
        return idleRounds >= 3;
      },
      ms);
  EXPECT_TRUE(idle) << "work on the thread pool did not end";
}
