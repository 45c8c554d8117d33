#include "support/wait_until.h"
#include "ui/navigation_helper.h"
#include "ui/navigator.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace {
class NavigatorTest : public ::testing::Test {
protected:
  void SetUp() override {
    Navigator::setAnimationsEnabled(false);
    nav.resize(400, 800);
    nav.push(root = new QWidget);
  }
  Navigator nav;
  QWidget *root;
};
} // namespace

TEST_F(NavigatorTest, PushForResultHandsTheResultToTheCaller) {
  std::vector<QVariant> results;
  auto *page = new QWidget;
  ASSERT_TRUE(NavigationHelper::pushFast(root, page, root, [&](const QVariant &r) { results.push_back(r); }));
  EXPECT_EQ(nav.top(), page);
  EXPECT_EQ(Navigator::of(page), &nav);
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
  nav.pushForResult(first, nullptr, [&](const QVariant &r) { results.push_back(r); });
  auto *second = new QWidget;
  ASSERT_TRUE(NavigationHelper::pushReplacementFast(first, second));
  EXPECT_EQ(nav.pages(), (QList<QWidget *>{root, second}));
  ASSERT_EQ(results.size(), 1u);
  EXPECT_FALSE(results[0].isValid());

  auto *caller = new QObject;
  bool heard = false;
  nav.pushForResult(new QWidget, caller, [&](const QVariant &) { heard = true; });
  delete caller;
  nav.replaceAll(new QWidget);
  EXPECT_FALSE(heard);
  EXPECT_EQ(nav.depth(), 1);
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull()); // removed pages are deleted
}

TEST_F(NavigatorTest, FastRoutesAnimateWhenShown) {
  Navigator::setAnimationsEnabled(true);
  nav.show();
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
