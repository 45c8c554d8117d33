// The wheel over a control that does not have the keyboard focus scrolls the
// page and leaves the control alone; with the focus, the control takes it.
#include "core/session/preferences.h"
#include "entry_views/entry_form.h"
#include "pages/add_edit_page.h"
#include "pages/settings_page.h"
#include "support/app_fixture.h"
#include "support/entry_samples.h"
#include "support/wait_until.h"
#include "ui/wheel_guard.h"
#include "widgets/app_dialog.h"
#include "widgets/custom_button.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

// One notch down over the middle of `target`, as the window system sends it.
void wheelDown(QWidget *target) {
  // The centre of the target in its own coordinates; the global position is mapped from it.
  const QPointF at = QRectF(target->rect()).center();
  // An angle delta of (0, -120) is one notch downward; `false` means the direction is not
  // inverted.
  QWheelEvent wheel(at, target->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  // Sent straight to the target, so the event is handled before this returns.
  QApplication::sendEvent(target, &wheel);
}

class WheelGuardTest : public AppFixture {
protected:
  void TearDown() override {
    AppFixture::TearDown();
    // Runs after the base teardown, so the preferences this test wrote (lock_time) do not reach
    // the next test.
    Preferences::clear();
  }
  // A page of `kind` editing `entry` in a short window, so that it scrolls.
  AddEditPage *editPage(EntryKind kind, ColumnMap entry) {
    start([kind, entry] { return new AddEditPage(kind, entry); });
    // A window 420 px high makes the form taller than its view, so the page's scroll area can
    // scroll.
    fitMainWindow(*window, QRect(0, 0, 1366, 420));
    QApplication::processEvents();
    return top<AddEditPage>();
  }
  static QScrollBar *pageScroll(QWidget *page) {
    auto *area = page->findChild<QScrollArea *>();
    // Null when the page has no scroll area; callers assert on it.
    return area ? area->verticalScrollBar() : nullptr;
  }
};

} // namespace

TEST_F(WheelGuardTest, FormControlsTakeTheWheelOnlyWithTheFocus) {
  struct Control {
    const char *name;
    std::function<QWidget *(EntryForm *)> get;
    std::function<int(QWidget *)> value;
  };
  const Control controls[] = {
      {"length slider", [](EntryForm *f) -> QWidget * { return f->lengthSlider(); },
       [](QWidget *w) { return static_cast<QSlider *>(w)->value(); }},
      {"type list", [](EntryForm *f) -> QWidget * { return f->typeList(); },
       [](QWidget *w) { return static_cast<QComboBox *>(w)->currentIndex(); }},
  };
  for (const Control &c : controls) {
    for (const bool focused : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (focused ? ", focused" : ", not focused"));
      // Each run builds a fresh page, so the page starts unscrolled and the previous run's change
      // does not carry over.
      AddEditPage *page =
          editPage(EntryKind::Database, Sample<DatabaseAccess>::make("01HZX3Q4V6W8Y0A2C4E6G8J0KM").toMap());
      ASSERT_TRUE(page);
      EntryForm *form = page->form();
      QWidget *control = c.get(form);
      QScrollBar *scroll = pageScroll(page);
      ASSERT_TRUE(control && scroll);
      // Without room to scroll, the unfocused check below could not show that the page took the
      // notch.
      ASSERT_GT(scroll->maximum(), 0) << "the page scrolls";
      // Off the end of its range, so that one notch moves it either way.
      form->lengthSlider()->setValue(20);
      // Moving the length slider starts password scrambles; the test waits until none are running,
      // so the password captured next is final.
      ASSERT_TRUE(QTest::qWaitFor([&] { return form->runningScrambles() == 0; }, kEventBoundMs));
      const QString password = form->controller("password")->text();
      const QString type = form->typeList()->currentText();
      // With wheel focus, the notch would hand the control the focus and it would then take the
      // wheel.
      EXPECT_NE(control->focusPolicy(), Qt::WheelFocus) << "the wheel must not hand it the focus";
      if (focused) {
        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(control->hasFocus());
      } else if (QWidget *f = QApplication::focusWidget()) {
        f->clearFocus();
      }
      const int before = c.value(control);
      wheelDown(control);
      QApplication::processEvents();
      if (focused) {
        EXPECT_NE(c.value(control), before);
        // Focused: the control takes the notch and the page stays at the top.
        EXPECT_EQ(scroll->value(), 0);
      } else {
        EXPECT_EQ(c.value(control), before);
        EXPECT_GT(scroll->value(), 0) << "the page scrolled instead";
        // Unfocused: the notch must not make a new password or change the type.
        EXPECT_EQ(form->controller("password")->text(), password) << "no new password";
        EXPECT_EQ(form->typeList()->currentText(), type);
      }
    }
  }
}

// As it opens, the edit page has the focus in its first text field: a notch
// over the type list scrolls, and confirming stores the type as it was.
TEST_F(WheelGuardTest, AnEditPageOpensOnItsFirstTextFieldAndTheWheelLeavesTheType) {
  createMasterKey("master");
  const std::string id = "01HZX3Q4V6W8Y0A2C4E6G8J0KM";
  const DatabaseAccess stored = Sample<DatabaseAccess>::make(id);
  // The entry is stored first, so confirming updates that row; the count check below shows no
  // second row was added.
  VaultDatabase::instance().entries<DatabaseAccess>().insert(stored.toMap());
  AddEditPage *page = editPage(EntryKind::Database, stored.toMap());
  ASSERT_TRUE(page);
  window->activateWindow();
  // The window must be active for the focus check to reflect real keyboard focus.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  settle();
  EntryForm *form = page->form();
  // The editor of "db_name" holds the focus, so the type list does not.
  EXPECT_EQ(QApplication::focusWidget(), form->editorOf("db_name"));
  const QString type = form->typeList()->currentText();
  wheelDown(form->typeList());
  QApplication::processEvents();
  EXPECT_EQ(form->typeList()->currentText(), type);
  page->confirmButton()->click();
  settle();
  const auto rows = VaultDatabase::instance().entries<DatabaseAccess>().getAll();
  ASSERT_EQ(rows.size(), 1u);
  // The stored type equals the one shown before the notch.
  EXPECT_EQ(QString::fromStdString(rows[0].dbType), type);
}

TEST_F(WheelGuardTest, TheDatePickerAndASpinBoxTakeTheWheelOnlyWithTheFocus) {
  AddEditPage *page = editPage(EntryKind::Token, Sample<Token>::make("01HZX3Q4V6W8Y0A2C4E6G8J0KN").toMap());
  ASSERT_TRUE(page);
  AppDialog *picker = page->form()->openDatePicker();
  auto *calendar = picker->findChild<QCalendarWidget *>();
  ASSERT_TRUE(calendar);
  // The wheel goes to the day grid's viewport, the widget that receives the pointer's events.
  auto *days = calendar->findChild<QTableView *>();
  ASSERT_TRUE(days);
  // Inside the open dialog, which holds the focus while it is open.
  auto *spin = new QSpinBox(picker);
  spin->setRange(0, 10);
  spin->setValue(5);
  spin->show();

  struct Case {
    const char *name;
    QWidget *control, *target;
    std::function<int()> value;
  };
  const Case cases[] = {
      {"date picker", calendar, days->viewport(),
       [&] { return calendar->yearShown() * 12 + calendar->monthShown(); }},
      {"spin box", spin, spin, [&] { return spin->value(); }},
  };
  for (const Case &c : cases) {
    for (const bool focused : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (focused ? ", focused" : ", not focused"));
      if (focused)
        c.control->setFocus(Qt::TabFocusReason);
      else if (QWidget *f = QApplication::focusWidget())
        f->clearFocus();
      const int before = c.value();
      wheelDown(c.target);
      QApplication::processEvents();
      if (focused)
        EXPECT_NE(c.value(), before);
      else
        EXPECT_EQ(c.value(), before);
    }
  }
}

TEST_F(WheelGuardTest, TheLockTimeListTakesTheWheelOnlyWithTheFocus) {
  start([] { return new SettingsPage(false, [](bool) {}); });
  fitMainWindow(*window, QRect(0, 0, 1366, 420));
  auto *page = top<SettingsPage>();
  ASSERT_TRUE(page);
  QComboBox *box = page->lockTimeBox();
  // Starts from 0, so the unfocused run (which comes first) can check that nothing was chosen.
  Preferences::setInt("lock_time", 0);
  for (const bool focused : {false, true}) {
    SCOPED_TRACE(focused ? "focused" : "not focused");
    if (focused)
      box->setFocus(Qt::TabFocusReason);
    else if (QWidget *f = QApplication::focusWidget())
      f->clearFocus();
    const int before = box->currentIndex();
    wheelDown(box);
    QApplication::processEvents();
    if (focused) {
      EXPECT_NE(box->currentIndex(), before);
    } else {
      EXPECT_EQ(box->currentIndex(), before);
      EXPECT_EQ(Preferences::getInt("lock_time"), 0) << "nothing chosen";
    }
  }
}

// Maps the widget under the pointer to the control to guard. The slider and combo box map to
// themselves, and the spin box's inner editor maps to the spin box. A scroll bar, a plain window
// and the combo box's popup list map to null.
TEST(WheelGuard, FindsTheControlUnderThePointerButNotScrollBarsOrAnOpenList) {
  QWidget window;
  auto *layout = new QVBoxLayout(&window);
  auto *slider = new QSlider(Qt::Horizontal);
  auto *bar = new QScrollBar(Qt::Vertical);
  auto *combo = new QComboBox;
  combo->addItems({"a", "b"});
  auto *spin = new QSpinBox;
  for (QWidget *w : {static_cast<QWidget *>(slider), static_cast<QWidget *>(bar),
                     static_cast<QWidget *>(combo), static_cast<QWidget *>(spin)})
    layout->addWidget(w);
  EXPECT_EQ(WheelGuard::guardedControl(slider), slider);
  EXPECT_EQ(WheelGuard::guardedControl(bar), nullptr);
  EXPECT_EQ(WheelGuard::guardedControl(combo), combo);
  EXPECT_EQ(WheelGuard::guardedControl(spin->findChild<QLineEdit *>()), spin) << "its editor";
  EXPECT_EQ(WheelGuard::guardedControl(&window), nullptr);
  EXPECT_EQ(WheelGuard::guardedControl(combo->view()), nullptr) << "the open list scrolls itself";
}
