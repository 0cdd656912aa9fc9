// Test entry point: a QApplication on the offscreen platform, so window
// tests use real widgets without a display.
#include <gtest/gtest.h>

#include <QApplication>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // A fleet store of this process's own, so that no test finds another's
  // printers in it (nor the user's); a test that wants one names it.
  char state[] = "/tmp/printset-state-XXXXXX";
  const bool ownState = mkdtemp(state) != nullptr;
  if (ownState) setenv("XDG_STATE_HOME", state, 1);
  std::signal(SIGPIPE, SIG_IGN);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  // Death tests re-run the test in a fresh process rather than fork one
  // whose listener and worker threads would be gone.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const int result = RUN_ALL_TESTS();
  std::error_code ignored;
  if (ownState) std::filesystem::remove_all(state, ignored);
  return result;
}
