#include <sys/stat.h>
#include <unistd.h>

#include <QtGlobal>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/qt_dialogs.h"
#include "app/script.h"
#include "cli/command_line.h"
#include "link/devices.h"
#include "link/port_doctor.h"
#include "widgets/live_link.h"

extern char** environ;

using namespace printset;

namespace {
// Qt's own notes ("This plugin does not support raise()") mean nothing to a
// user and would mix into a script's output.
void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtFatalMsg) {
    std::cerr << message.toStdString() << std::endl;
    std::abort();
  }
}

// A mistyped variable must not quietly send somewhere else.
bool EnvironmentIsSound() {
  const auto problems = DeviceMap::EnvironmentProblems(environ);
  for (const std::string& p : problems) std::cerr << "printset: " << p << std::endl;
  return problems.empty();
}

// Qt aborts when it finds no display; a shell deserves a line and an exit.
bool HasDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && *platform && std::strncmp(platform, "xcb", 3) != 0 &&
      std::strncmp(platform, "wayland", 7) != 0)
    return true;
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (display && *display) || (wayland && *wayland);
}

int RunScript(int argc, char** argv, const char* path, ScriptRunner::Options options) {
  std::ifstream file;
  std::istream* script = &std::cin;
  if (std::strcmp(path, "-") != 0) {
    struct stat st {};
    if (::stat(path, &st) == 0 && S_ISDIR(st.st_mode)) {
      std::cerr << "script: '" << path << "' is a directory" << std::endl;
      return ScriptRunner::kLineFailed;
    }
    file.open(path, std::ios::binary);
    if (!file) {
      std::cerr << "script: cannot read '" << path << "'" << std::endl;
      return ScriptRunner::kLineFailed;
    }
    script = &file;
  }
  // The same windows, never shown: no display is needed.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  PrintsetApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("printset"));
  ScriptDialogs boxes(std::cout);
  SetDialogs(&boxes);
  int result;
  {
    Windows windows(DeviceMap::FromEnvironment());
    // A long send shows its progress where someone is watching.
    windows.Form1->Link().SetProgressStyle(isatty(STDERR_FILENO) ? ProgressStyle::TerminalLine
                                                                 : ProgressStyle::Silent);
    ScriptRunner runner(windows, boxes, std::cout, std::cerr, options);
    result = runner.Run(*script);
  }
  SetDialogs(nullptr);
  return result;
}
}  // namespace

int main(int argc, char** argv) {
  // A printer that drops the connection must not end the program.
  std::signal(SIGPIPE, SIG_IGN);
  if (const char* debug = std::getenv("PRINTSET_DEBUG"); !debug || std::strcmp(debug, "1") != 0)
    qInstallMessageHandler(QuietQtMessages);

  // A task on the command line: the run path and the link, no window.
  // Anything that is not a window's option is the command line's, so a
  // typo never opens a window.
  if (const std::vector<std::string> words(argv + 1, argv + argc); !StartsWindow(words)) {
    if (!EnvironmentIsSound()) return 2;
    return RunCommandLine(words, ScriptHelp(), std::cout, std::cerr);
  }

  const char* script = nullptr;
  bool ports = false;
  bool service = false;
  ScriptRunner::Options options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--ports") == 0) {
      ports = true;
    } else if (std::strcmp(argv[i], "--service") == 0) {
      service = true;
    } else if (std::strcmp(argv[i], "--stop-on-error") == 0) {
      options.stopOnError = true;
    } else if (std::strcmp(argv[i], "--report") == 0) {
      if (i + 1 >= argc || std::strcmp(argv[i + 1], "json") != 0) {
        std::cerr << "printset: --report takes 'json'\n";
        return 2;
      }
      options.json = true;
      ++i;
    } else if (std::strcmp(argv[i], "--script") == 0) {
      if (i + 1 >= argc) {
        std::cerr << "printset: --script needs a file ('-' for standard input)\n";
        return 2;
      }
      script = argv[++i];
    }
  }
  if (options.json && !script) {
    std::cerr << "printset: --report json goes with --script or an action\n";
    return 2;
  }
  if (options.stopOnError && !script) {
    std::cerr << "printset: --stop-on-error goes with --script\n";
    return 2;
  }
  if (!EnvironmentIsSound()) return ScriptRunner::kLineFailed;
  if (ports) {
    const DeviceMap devices = DeviceMap::FromEnvironment();
    const auto states = CheckPorts(devices, environ);
    std::cout << PortReport(states, FindDevices(states), devices.NetPort());
    return 0;
  }
  if (script) return RunScript(argc, argv, script, options);

  if (!HasDisplay()) {
    std::cerr << "printset: no display to open the window on (DISPLAY is not set); printset --help lists "
                 "the commands that need none"
              << std::endl;
    return 1;
  }
  PrintsetApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("printset"));
  QtDialogs boxes;
  SetDialogs(&boxes);
  Windows windows(DeviceMap::FromEnvironment());
  if (service) windows.Form1->ShowServiceView();
  ShowCentred(windows.Form1.get());
  const int result = app.exec();
  SetDialogs(nullptr);
  return result;
}
