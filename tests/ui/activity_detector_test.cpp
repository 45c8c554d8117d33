// What counts as activity for the inactivity lock, and the throttle that
// keeps the timer restarts to about two a second.
#include "ui/activity_detector.h"

#include "core/session/app_lock_service.h"
#include "core/session/app_settings.h"
#include "core/session/preferences.h"
#include "support/manual_time.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

class ActivityDetectorTest : public ::testing::Test {
protected:
  void SetUp() override {
    Preferences::setInt(AppSettings::kLockTime, 1);
    auto &lock = AppLockService::instance();
    lock.dispose();
    lock.setTimer(time.makeTimer());
    window = std::make_unique<QWidget>();
    auto *column = new QVBoxLayout(window.get());
    stack = new QWidget(window.get());
    column->addWidget(stack);
    field = new QLineEdit(stack);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    detector = std::make_unique<ActivityDetector>(stack, time.clock());
  }
  void TearDown() override {
    detector.reset();
    window.reset();
    auto &lock = AppLockService::instance();
    lock.dispose();
    lock.setTimer(nullptr);
    Preferences::clear();
  }
  // How many times the lock's timer was restarted so far.
  int restarts() const { return time.timer->starts; }

  ManualTime time;
  std::unique_ptr<QWidget> window;
  QWidget *stack = nullptr;
  QLineEdit *field = nullptr;
  std::unique_ptr<ActivityDetector> detector;
};

void wheel(QWidget *w) {
  QWheelEvent event(QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &event);
}

void move(QWidget *w, Qt::MouseButtons held) {
  QMouseEvent event(QEvent::MouseMove, QPointF(8, 8), w->mapToGlobal(QPointF(8, 8)), Qt::NoButton, held,
                    Qt::NoModifier);
  QApplication::sendEvent(w, &event);
}

} // namespace

TEST_F(ActivityDetectorTest, PressesDragsKeysAndTheWheelCountHoverAndReleasesDoNot) {
  struct Case {
    const char *name;
    std::function<void(QWidget *)> send;
    bool counts;
  };
  const Case cases[] = {
      {"a pointer press", [](QWidget *f) { QTest::mousePress(f, Qt::LeftButton); }, true},
      {"a move with the button held", [](QWidget *f) { move(f, Qt::LeftButton); }, true},
      {"a key typed in a field", [](QWidget *f) { QTest::keyPress(f, Qt::Key_A); }, true},
      {"Tab", [](QWidget *f) { QTest::keyPress(f, Qt::Key_Tab); }, true},
      {"the wheel", [](QWidget *f) { wheel(f); }, true},
      {"hovering", [](QWidget *f) { move(f, Qt::NoButton); }, false},
      {"a pointer release", [](QWidget *f) { QTest::mouseRelease(f, Qt::LeftButton); }, false},
      {"a key released", [](QWidget *f) { QTest::keyRelease(f, Qt::Key_A); }, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    time.advance(ActivityDetector::kThrottleMs + 100);
    const int before = restarts();
    c.send(field);
    EXPECT_EQ(restarts(), before + (c.counts ? 1 : 0));
  }
  // Outside the page stack nothing counts.
  QLineEdit elsewhere;
  elsewhere.show();
  time.advance(ActivityDetector::kThrottleMs + 100);
  const int before = restarts();
  QTest::keyPress(&elsewhere, Qt::Key_A);
  wheel(&elsewhere);
  EXPECT_EQ(restarts(), before);
}

TEST_F(ActivityDetectorTest, TypingWithoutPauseKeepsTheLockAwayAtMostTwoRestartsASecond) {
  const int before = restarts();
  // Two minutes of typing, a key every 100 ms: the one-minute lock never fires.
  for (int i = 0; i < 1200; ++i) {
    QTest::keyClick(field, Qt::Key_A);
    time.advance(100);
  }
  EXPECT_FALSE(AppLockService::instance().isLocked());
  // At most one report per 500 ms, not one per key.
  EXPECT_LE(restarts() - before, 2 * 120 + 1);
  // Once the typing stops, the lock fires after the full time.
  time.advance(60'000);
  EXPECT_TRUE(AppLockService::instance().isLocked());
}
