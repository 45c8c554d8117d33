#include "support/test_env.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv) {
  test_env::isolate();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setApplicationName("quorv");
  QApplication::setOrganizationName("quorv");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
