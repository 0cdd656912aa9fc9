#pragma once
// The task-level command line: "printset ACTION [VALUES…] [--port P]
// [--baud N] [--ip ADDRESS] [--stall-timeout S] [--dry-run] [--report json]",
// and "printset actions", "printset preview", "printset --version". It
// runs the one run path over the printer link: no window is made.
#include <chrono>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "actions/action.h"
#include "link/printer_link.h"

namespace printset {

inline constexpr double kDefaultStallSeconds = 10;

struct ActionCommand {
  const Action* action = nullptr;
  Values values;
  std::string port;  // resolved: --port, Ethernet for --ip alone, else the default
  bool defaultPort = false;
  std::string baud;
  std::string ip;
  std::chrono::milliseconds stallLimit{static_cast<int64_t>(kDefaultStallSeconds * 1000)};
  // 0: the network library's own (5 s).
  std::chrono::milliseconds connectTimeout{0};
  AnswerWindows answers;
  bool confirm = false;
  bool dryRun = false;
  bool json = false;
  bool help = false;
};

// Reads the words after the program's name, the first naming `action`. A
// bad word gives the reason in `error`.
std::optional<ActionCommand> ParseActionCommand(const Action& action, const std::vector<std::string>& words,
                                                std::string& error);

// --help or -h among the options after the command's name.
bool AsksHelp(const std::vector<std::string>& words);

// The channel the command names.
ChannelChoice ChoiceOf(const ActionCommand& c);
// True when the words ask for --report json, so that even a bad command
// line answers with a record.
bool WantsJson(const std::vector<std::string>& words);
// A bad command line: one line on standard error, an error record with
// --report json; 2, the exit status.
int BadCommandLine(const std::string& command, const std::string& why, bool json, std::ostream& out,
                   std::ostream& err);

// --stall-timeout as the transfer takes it; zero for no limit.
std::chrono::milliseconds StallLimit(const ActionCommand& c);

// The options every sending command reads alike. Nothing (false), with
// `error` set, for a value they do not take.
std::optional<std::chrono::milliseconds> ReadStallTimeout(const std::string& seconds, std::string& error);
// --connect-timeout SECONDS: how long a printer may take to accept the connection.
std::optional<std::chrono::milliseconds> ReadConnectTimeout(const std::string& seconds, std::string& error);
// --answer-timeout MS: every status and identity query waits this long, as given.
std::optional<AnswerWindows> ReadAnswerTimeout(const std::string& ms, std::string& error);
bool ReadReport(const std::string& value, std::string& error);
// An option's value read by one of the readers above into `slot`; false,
// with `error` set, for none or one the reader refuses.
template <class T, class Reader>
bool ReadOption(const std::optional<std::string>& value, Reader read, T& slot, std::string& error) {
  if (!value) return false;
  const auto parsed = read(*value, error);
  if (!parsed) return false;
  slot = *parsed;
  return true;
}

// The time-outs a fleet's command was given into its options (stallLimit,
// connectTimeout, answers); false, with `error` set, for one refused.
template <class Options>
bool ReadFleetTimeouts(const Values& v, Options& options, std::string& error) {
  // The values are checked: the readers only convert them.
  return !((v.Has("stall-timeout") &&
            !ReadOption(v.Text("stall-timeout"), ReadStallTimeout, options.stallLimit, error)) ||
           (v.Has("connect-timeout") &&
            !ReadOption(v.Text("connect-timeout"), ReadConnectTimeout, options.connectTimeout, error)) ||
           (v.Has("answer-timeout") &&
            !ReadOption(v.Text("answer-timeout"), ReadAnswerTimeout, options.answers, error)));
}

// "printset actions": every action, its parameters and description.
std::string ActionsText();
// "printset ACTION --help", with an example.
std::string ActionHelp(const Action& action);
// An example command line of the action.
std::string ActionExample(const Action& action);

// The options that start a window or a script rather than a task.
bool IsWindowOption(const std::string& word);
// True when the words start a window or a script (no words, or window
// options alone); everything else is the command line's.
bool StartsWindow(const std::vector<std::string>& words);

// Runs the command line: 0 done, 1 a refusal or an error, 2 a bad command
// line (nothing sent), 130/143 interrupted by SIGINT/SIGTERM. `help` is the
// text of printset --help.
int RunCommandLine(const std::vector<std::string>& words, const std::string& help, std::ostream& out,
                   std::ostream& err);

}  // namespace printset
