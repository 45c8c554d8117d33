/*
 * Checks that a second SingleInstance under the same name hands over to the first and stops
 * listening, that the first then emits activated with an empty argument list, and that the slot
 * connected to it shows a hidden window again. It also checks that the prepared main window keeps
 * 400 by 800 as both its minimum and maximum size, has no maximise hint, and ignores a larger
 * resize.
 */
#include "main_app.h"
#include "platform/single_instance.h"

#include <QSignalSpy>
#include <QWidget>
#include <gtest/gtest.h>

TEST(SingleInstance, LaterStartHandsOverAnEmptyListAndTheWindowComesBack) {
  const QString name = "quorv_test_instance";
  SingleInstance first(name);
  ASSERT_FALSE(first.handOverToRunningInstance()) << "nobody runs yet";
  ASSERT_TRUE(first.isListening());

  QWidget window;
  prepareMainWindow(window);
  QObject::connect(&first, &SingleInstance::activated, &window, [&] { activateWindow(window); });
  window.hide(); // as when it sits in the tray

  QSignalSpy spy(&first, &SingleInstance::activated);
  SingleInstance second(name);
  EXPECT_TRUE(second.handOverToRunningInstance());
  EXPECT_FALSE(second.isListening());
  // Waits up to 3 s for the handed-over message to arrive and be processed in the event loop.
  ASSERT_TRUE(spy.wait(3000));
  EXPECT_EQ(spy.first().first().toStringList(), QStringList());
  EXPECT_TRUE(window.isVisible());
}

TEST(MainWindow, FixedSizeWithoutMaximise) {
  QWidget window;
  prepareMainWindow(window);
  EXPECT_EQ(window.windowTitle(), "quorv");
  EXPECT_EQ(window.minimumSize(), QSize(400, 800));
  EXPECT_EQ(window.maximumSize(), QSize(400, 800));
  EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
  window.resize(800, 1000);
  EXPECT_EQ(window.size(), QSize(400, 800));
}
