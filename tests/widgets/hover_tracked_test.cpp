#include "support/wait_until.h"
#include "widgets/circle_icon_button.h"
#include "widgets/custom_button.h"
#include "widgets/icon_button.h"
#include "widgets/list_tile.h"

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {
// Counts the paints the widget is sent, so a repaint asked at enter or
// leave shows.
struct PaintCounter : QObject {
  int paints = 0;
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::Paint)
      ++paints;
    return false;
  }
};

template <class W> bool isHovered(QWidget *w) {
  return static_cast<W *>(w)->hovered();
}
} // namespace

// The four buttons that draw a hover state: it follows enter and leave, each
// change repaints, the hovered look differs from the plain one and goes
// away again, and the cursor stays what each sets.
TEST(HoverTracked, EnterAndLeaveRepaintTheHoverLookOfEachButton) {
  struct Case {
    const char *name;
    std::function<QWidget *()> make;
    std::function<bool(QWidget *)> hovered;
    Qt::CursorShape cursor;
    bool looksHovered;
  };
  const Case cases[] = {
      {"circle icon button", [] { return new CircleIconButton(AppIcons::Icon::Add, "Add", [] {}); },
       isHovered<CircleIconButton>, Qt::PointingHandCursor, true},
      {"raised button", [] { return new CustomButton("Save", [] {}); }, isHovered<CustomButton>,
       Qt::PointingHandCursor, true},
      {"disabled raised button", [] { return new CustomButton("Save"); }, isHovered<CustomButton>,
       Qt::PointingHandCursor, false},
      {"icon button", [] { return new IconButton(AppIcons::Icon::Copy, "Copy"); }, isHovered<IconButton>,
       Qt::PointingHandCursor, true},
      {"clickable tile",
       [] {
         auto *tile = new ListTile(AppIcons::Icon::Copy);
         tile->setTitle("Row");
         tile->setClickable(true);
         return tile;
       },
       isHovered<ListTile>, Qt::PointingHandCursor, true},
      {"plain tile",
       [] {
         auto *tile = new ListTile(AppIcons::Icon::Copy);
         tile->setTitle("Row");
         return tile;
       },
       isHovered<ListTile>, Qt::ArrowCursor, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<QWidget> w(c.make());
    w->resize(w->sizeHint().expandedTo(QSize(200, 56)).boundedTo(w->maximumSize()));
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    w->clearFocus(); // focus draws the same as hover on some
    ASSERT_FALSE(w->hasFocus());
    // The window may open under the pointer: it starts from a leave.
    QEvent outside(QEvent::Leave);
    QApplication::sendEvent(w.get(), &outside);
    PaintCounter counter;
    w->installEventFilter(&counter);
    EXPECT_FALSE(c.hovered(w.get()));
    EXPECT_EQ(w->cursor().shape(), c.cursor);
    const QImage plain = w->grab().toImage();

    const QPointF inside(w->width() / 2.0, w->height() / 2.0);
    QEnterEvent enter(inside, inside, w->mapToGlobal(inside));
    QApplication::sendEvent(w.get(), &enter);
    EXPECT_TRUE(c.hovered(w.get()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }, kEventBoundMs));
    EXPECT_EQ(w->grab().toImage() != plain, c.looksHovered);

    const int paintsBefore = counter.paints;
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w.get(), &leave);
    EXPECT_FALSE(c.hovered(w.get()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints > paintsBefore; }, kEventBoundMs));
    EXPECT_EQ(w->grab().toImage(), plain);
    EXPECT_EQ(w->cursor().shape(), c.cursor);
    w->removeEventFilter(&counter);
  }
}
