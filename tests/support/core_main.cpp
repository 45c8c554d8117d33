/*
 * Runs every registered test under a named QCoreApplication, calling test_env::isolate before the
 * application exists.
 */
#include "support/test_env.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv) {
  test_env::isolate();
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName("quorv");
  QCoreApplication::setOrganizationName("quorv");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
