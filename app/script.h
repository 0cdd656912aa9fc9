#pragma once
// Scripted operation: runs lines such as "select Form1.dk COM3",
// "click Form1.Button6" or "do density dark" against the real windows and
// their handlers.
#include <deque>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "core/dialogs.h"

class QObject;
class QWidget;

#include "engine/report.h"

namespace printset {

struct Windows;

// Boxes become lines on the output; file dialogs take the script's answers.
class ScriptDialogs : public Dialogs {
 public:
  explicit ScriptDialogs(std::ostream& out) : out_(out) {}
  void ShowMessage(const std::string& text) override;
  void ShowError(const std::string& text) override;
  std::optional<std::string> OpenFileName(const std::string& filter) override;
  std::optional<std::string> SaveFileName(const std::string& filter) override { return OpenFileName(filter); }

  // The answer of the next file dialog, open or save; nothing means cancel.
  std::deque<std::optional<std::string>> fileAnswers;
  // Error boxes, notices and "Connect error" so far: every box but the two
  // that tell of success.
  int failures = 0;
  // One JSON object per line instead of text, for an audit log.
  bool json = false;
  // The script line running now, for the JSON report.
  int line = 0;

 private:
  std::ostream& out_;
};

class ScriptRunner {
 public:
  struct Options {
    // End the run at the first box that tells of a problem.
    bool stopOnError = false;
    // Output as JSON Lines: boxes, sends, prints and lists.
    bool json = false;
  };
  ScriptRunner(Windows& windows, ScriptDialogs& dialogs, std::ostream& out, std::ostream& err,
               Options options);
  ~ScriptRunner();

  // Runs the lines (LF, CRLF or CR line ends, a UTF-8 byte-order mark
  // allowed) until the main window closes. 0 when all ran and no box told
  // of a problem, kBoxShown when one did, kLineFailed at the first line
  // that cannot run.
  int Run(std::istream& script);

  static constexpr int kBoxShown = 1;
  static constexpr int kLineFailed = 2;

  // The script's commands, in the order the help lists them.
  struct Command {
    const char* name;
    // Runs the rest of the line; an empty result means it ran, else the
    // reason it cannot.
    std::string (ScriptRunner::*run)(const std::string& rest);
  };
  static const std::vector<Command>& Commands();

 private:
  std::string RunLine(const std::string& line);
  // The commands (script.cpp, script_controls.cpp, script_list.cpp).
  std::string Wait(const std::string& rest);
  std::string WaitShown(const std::string& rest);
  std::string File(const std::string& rest);
  std::string Do(const std::string& rest);
  std::string List(const std::string& rest);
  std::string Select(const std::string& rest);
  std::string Type(const std::string& rest);
  std::string Tick(const std::string& rest);
  std::string Untick(const std::string& rest);
  std::string Click(const std::string& rest);
  std::string Spin(const std::string& rest);
  std::string Print(const std::string& rest);

  void ListControls(const std::string& instance);
  QWidget* Window(const std::string& instance) const;
  QObject* Control(const std::string& name, std::string& reason) const;
  // The control of a line "COMMAND Instance.control [ARGUMENT]": the
  // control, enabled unless `mayBeDisabled`, and the argument.
  QObject* Target(const std::string& command, const std::string& rest, bool takesArgument, bool mayBeDisabled,
                  std::string& argument, std::string& reason);
  std::string SetTicked(const std::string& rest, bool ticked);
  void Json(const JsonObject& object);

  Windows& windows_;
  ScriptDialogs& dialogs_;
  Options options_;
  // The control of the line running now, for the sends it makes.
  std::string control_;
  // The action of a "do" line running now.
  std::string action_;
  std::ostream& out_;
  std::ostream& err_;
};

// The window instances a script names, in their order of creation.
const std::vector<std::string>& ScriptWindowNames();

// The text of printset --help.
std::string ScriptHelp();

}  // namespace printset
