#pragma once
// The fixture of the script tests: printset --script run as a separate
// process against a pseudo-terminal, a TCP listener on 127.0.0.1 and a file
// mapped as LPT1, and what the same clicks send through the windows here.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCheckBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QPushButton>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/application.h"
#include "core/bytes.h"
#include "link/devices.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/pty_pair.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/simulated_printer.h"
#include "tests/support/tcp_listener.h"
#include "widgets/combobox.h"
#include "widgets/ipedit.h"

extern char** environ;

using namespace printset;

using namespace std::chrono_literals;
namespace fs = std::filesystem;

struct ScriptRun {
  int exitCode = -1;
  std::string out, err;
};

class ScriptTest : public ::testing::Test {
 protected:
  // Runs printset --script with the script text; env entries are NAME=VALUE.
  // Standard error goes to errDevice when one is named (a terminal).
  // scriptArg, when given, is passed as the script's path instead.
  ScriptRun RunScript(const std::string& script, std::vector<std::string> env = {}, bool scriptFile = true,
                      const std::string& errDevice = "", const std::vector<std::string>& extraArgs = {},
                      const std::string& scriptArgOverride = "", const std::vector<std::string>& runAs = {}) {
    const fs::path scriptPath = dir_ / "script.txt";
    if (scriptFile) std::ofstream(scriptPath, std::ios::binary) << script;
    std::string scriptArg = scriptFile ? scriptPath.string() : (dir_ / "missing.txt").string();
    if (!scriptArgOverride.empty()) scriptArg = scriptArgOverride;
    std::vector<std::string> args = runAs;
    args.insert(args.end(), {PRINTSET_BINARY, "--script", scriptArg});
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    return Spawn(args, env, errDevice);
  }

  // Runs args[0] with the test's environment: env entries (NAME=VALUE) first,
  // then every port pointing at the test's own files.
  ScriptRun Spawn(std::vector<std::string> args, const std::vector<std::string>& env,
                  const std::string& errDevice = "") {
    // The child reaches nothing real: every port points at the test's own
    // files unless the case maps one.
    // The case's own entries come first: the first of a name is the one read.
    std::vector<std::string> vars = env;
    vars.push_back("PRINTSET_LPT1=" + lpt1_.string());
    vars.push_back("QT_QPA_PLATFORM=offscreen");
    for (const char* name : {"LPT2", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8"})
      vars.push_back(std::string("PRINTSET_") + name + "=/nonexistent/printset-test/" + name);
    const ProcessRun ran = RunProcess(args, vars, dir_, errDevice);
    return {ran.exitCode, ran.out, ran.err};
  }

  // What the same clicks send through the windows here, onto LPT1.
  std::string Clicked(const std::function<void(Windows&)>& clicks) {
    RecordingDialogs boxes;
    Windows w{devices_};
    std::ofstream(lpt1_, std::ios::trunc).flush();
    clicks(w);
    EXPECT_TRUE(boxes.errors.empty());
    return ReadFile(lpt1_);
  }

  TempDir temp_{"printset-script"};
  DeviceMap devices_ = TestDevices();
  MappedPort lpt1Port_{devices_, "LPT1", temp_.Path() / "lpt1"};
  const fs::path& dir_ = temp_.Path();
  const fs::path& lpt1_ = lpt1Port_.Path();
};

inline QPushButton* Button(QWidget* window, const char* name) {
  return window->findChild<QPushButton*>(name);
}
