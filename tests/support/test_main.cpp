// Test entry point: a QApplication on the offscreen platform, so window
// tests use real widgets without a display.
#include <gtest/gtest.h>

#include <QApplication>
#include <csignal>
#include <cstdlib>

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  std::signal(SIGPIPE, SIG_IGN);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  // Death tests re-run the test in a fresh process rather than fork one
  // whose listener and worker threads would be gone.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  return RUN_ALL_TESTS();
}
