#include "support/test_env.h"

#include <QApplication>
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
// The memory tests bound a transfer's peak. Freed blocks wait in the
// sanitizer's quarantine, so one larger than what a transfer passes through
// keeps every transient buffer resident and the peak measures the
// quarantine instead: kept at the largest transfer's size (32 MB), so what
// it holds stays within the bounds' sanitizer allowance however the threads
// of a transfer interleave. That still holds freed blocks long enough to
// catch a use after free. ASAN_OPTIONS may still say otherwise.
extern "C" const char *__asan_default_options() {
  return "quarantine_size_mb=32";
}
#endif

int main(int argc, char **argv) {
  test_env::isolate();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setApplicationName("quorv");
  QApplication::setOrganizationName("quorv");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
