/*
 * Tests the Navigator page stack. Pushing for a result hands the closing value to the caller. A
 * replaced page reports an invalid result, and a deleted caller hears nothing. Removed pages are
 * deleted later through deferred delete. When the navigator is shown, transitions animate while
 * the stack changes at once. Work a page leaves with `afterFirstFrame` runs after the overlay's
 * first paint, or at the next event-loop turn when there is no transition. The fixture turns
 * animations off and pushes a root page, so every test starts at depth 1.
 */
#include "support/wait_until.h"
#include "ui/navigation_helper.h"
#include "ui/navigator.h"

#include <QApplication>
#include <QStackedWidget>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>
#include <utility>

namespace {
class NavigatorTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The animation switch is static and shared, so any test that turns it on turns it off again
    // before it ends.
    Navigator::setAnimationsEnabled(false);
    nav.resize(400, 800);
    // The root keeps the stack from ever being empty; `pop` refuses to remove the last page.
    nav.push(root = new QWidget);
  }
  Navigator nav;
  QWidget *root;
};
} // namespace

TEST_F(NavigatorTest, PushForResultHandsTheResultToTheCaller) {
  std::vector<QVariant> results;
  auto *page = new QWidget;
  // `root` is both the page pushed from and the receiver of the result; the callback appends to
  // `results` by reference.
  ASSERT_TRUE(NavigationHelper::pushFast(root, page, root, [&](const QVariant &r) { results.push_back(r); }));
  EXPECT_EQ(nav.top(), page);
  EXPECT_EQ(Navigator::of(page), &nav);
  // Closing with 42 pops the page and calls the callback exactly once, with that value.
  EXPECT_TRUE(Navigator::closePage(page, 42));
  EXPECT_EQ(nav.top(), root);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].toInt(), 42);

  EXPECT_FALSE(nav.pop()); // the last page stays
  EXPECT_EQ(nav.depth(), 1);
}

TEST_F(NavigatorTest, ReplacedPagesReportNoResultAndDeadCallersHearNothing) {
  std::vector<QVariant> results;
  QPointer<QWidget> first = new QWidget;
  // `first` is a QPointer, so the check at the end can tell that the page was deleted without
  // touching freed memory.
  nav.pushForResult(first, nullptr, [&](const QVariant &r) { results.push_back(r); });
  auto *second = new QWidget;
  // Replacing `first` calls its callback with an invalid QVariant; the stack becomes root, then
  // second.
  ASSERT_TRUE(NavigationHelper::pushReplacementFast(first, second));
  EXPECT_EQ(nav.pages(), (QList<QWidget *>{root, second}));
  ASSERT_EQ(results.size(), 1u);
  EXPECT_FALSE(results[0].isValid());

  auto *caller = new QObject;
  bool heard = false;
  nav.pushForResult(new QWidget, caller, [&](const QVariant &) { heard = true; });
  // The caller is deleted before its page is removed, so `replaceAll` must not call the callback
  // bound to it.
  delete caller;
  nav.replaceAll(new QWidget);
  EXPECT_FALSE(heard);
  EXPECT_EQ(nav.depth(), 1);
  QApplication::processEvents();
  // Removed pages go through deferred delete, which runs only when these posted events are
  // dispatched.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull()); // removed pages are deleted
}

TEST_F(NavigatorTest, FastRoutesAnimateWhenShown) {
  Navigator::setAnimationsEnabled(true);
  nav.show();
  // Transitions play only for an exposed window, so the test waits for exposure first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&nav));
  auto *page = new QWidget;
  NavigationHelper::pushFast(root, page);
  EXPECT_TRUE(nav.isAnimating());
  EXPECT_EQ(nav.top(), page); // the stack is already changed
  EXPECT_TRUE(waitUntil([&] { return !nav.isAnimating(); }, "the push's animation to end"));
  nav.pop();
  EXPECT_TRUE(nav.isAnimating());
  EXPECT_EQ(nav.top(), root);
  EXPECT_TRUE(waitUntil([&] { return !nav.isAnimating(); }, "the pop's animation to end"));
  Navigator::setAnimationsEnabled(false);
}

namespace {
// A page that leaves work for after its first frame when it first shows,
// as the detail page does.
class LatePage : public QWidget {
public:
  explicit LatePage(QStringList &log) : log_(log) {}

protected:
  void showEvent(QShowEvent *event) override {
    QWidget::showEvent(event);
    // `std::exchange` returns the old flag, so only the first show registers work; later shows
    // return here.
    if (std::exchange(shown_, true))
      return;
    // The page must already sit in a navigator when it shows. The page is passed as context; the
    // test below shows that the work never runs if the page is popped before its frame.
    Navigator::of(this)->afterFirstFrame(this, [this] { log_ << "work"; });
  }

private:
  QStringList &log_;
  bool shown_ = false;
};

// Logs the paints of the transition's overlay: the navigator's child that is
// not its page stack.
class OverlayPaints : public QObject {
public:
  OverlayPaints(Navigator &nav, QStringList &log) : nav_(nav), log_(log) {}

protected:
  // Logs only paints of the navigator's direct child widgets that are not a QStackedWidget. It
  // always returns false, so the paint still reaches the widget.
  bool eventFilter(QObject *watched, QEvent *event) override {
    auto *w = qobject_cast<QWidget *>(watched);
    if (event->type() == QEvent::Paint && w && w->parentWidget() == &nav_ &&
        !qobject_cast<QStackedWidget *>(w))
      log_ << "frame";
    return false;
  }

private:
  Navigator &nav_;
  QStringList &log_;
};
} // namespace

TEST_F(NavigatorTest, WorkLeftForThePagesFirstFrameRunsAfterIt) {
  nav.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&nav));
  QStringList log;
  OverlayPaints paints(nav, log);
  // Installed on the application, so it sees events for every object, including the overlay.
  qApp->installEventFilter(&paints);

  // With the transition: after the frame that first shows the page.
  Navigator::setAnimationsEnabled(true);
  nav.push(new LatePage(log), RouteTransition::FastSlide);
  // Pushing runs no work and paints nothing synchronously.
  EXPECT_TRUE(log.isEmpty());
  ASSERT_TRUE(QTest::qWaitFor([&] { return log.contains("work"); }, 5000)) << "the work never ran";
  // "frame" comes first, so the overlay painted before the work ran.
  EXPECT_EQ(log.first(), "frame");
  EXPECT_EQ(log.count("work"), 1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !nav.isAnimating(); }, 5000));

  // A page gone before its frame leaves nothing behind.
  log.clear();
  nav.push(new LatePage(log), RouteTransition::FastSlide);
  // Popped at once, before its first frame.
  nav.pop();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !nav.isAnimating() && log.contains("frame"); }, 5000));
  QApplication::processEvents();
  // The event loop has turned again after the pop and no work was logged, so the removed page left
  // nothing behind.
  EXPECT_FALSE(log.contains("work"));

  // Without one: at the next turn of the event loop.
  Navigator::setAnimationsEnabled(false);
  log.clear();
  nav.push(new LatePage(log));
  EXPECT_TRUE(log.isEmpty());
  QApplication::processEvents();
  // Without a transition there is no overlay, so the log holds the work alone.
  EXPECT_EQ(log, QStringList{"work"});
  // Removed before `paints` goes out of scope.
  qApp->removeEventFilter(&paints);
}
