#pragma once
// The task-level command line: "printset ACTION [VALUES…] [--port P]
// [--baud N] [--ip ADDRESS] [--dry-run] [--report json]". It reads the
// action table and the printer link only: no window is made.
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "actions/action.h"

namespace printset {

// The main window's start values, which the command line shares.
inline constexpr const char* kDefaultPort = "LPT1";
inline constexpr const char* kDefaultBaud = "19200";
// The factory-default address of the printer's network interface.
inline constexpr const char* kFactoryDefaultAddress = "192.168.123.100";

// The port list's names in its order: LPT1, LPT2, COM1 … COM8, Ethernet.
const std::vector<std::string>& PortNames();
// The rate list's entries: 2400 … 115200.
const std::vector<std::string>& BaudNames();
// Four decimal numbers of 0 to 255 with dots between, and nothing else.
bool IsIPv4(const std::string& text);

struct ActionCommand {
  const Action* action = nullptr;
  Values values;
  std::string port = kDefaultPort;
  std::string baud = kDefaultBaud;
  std::string ip = kFactoryDefaultAddress;
  bool dryRun = false;
  bool json = false;
  bool help = false;
};

// Reads the words after the program's name. A bad word gives the reason,
// with the allowed values, in `error`.
std::optional<ActionCommand> ParseActionCommand(const std::vector<std::string>& words, std::string& error);

// The same for words whose first names `action`, which need not be a row
// of the table.
std::optional<ActionCommand> ParseActionCommand(const Action& action, const std::vector<std::string>& words,
                                                std::string& error);

// "printset ID [VALUE]… [--NAME VALUE]… [--FLAG]", and the help line of one
// parameter: what it allows, its default and description.
std::string Usage(const Action& action);
std::string ParameterLine(const Parameter& p);

// The values of `action` from positional words and --name options: each
// checked against its parameter, defaults filled in. An empty result with
// `error` set when a value is not allowed.
std::optional<Values> ParseValues(const Action& action, const std::vector<std::string>& positional,
                                  const std::vector<std::pair<std::string, std::string>>& named,
                                  std::string& error);

// "printset actions": every action, its parameters and description.
std::string ActionsText();
// "printset ACTION --help".
std::string ActionHelp(const Action& action);

// True when the words name an action or "actions" (not an option).
bool IsActionCommandLine(const std::vector<std::string>& words);

// Runs the command line: 0 sent, 1 a notice or an error, 2 a bad command
// line (nothing sent).
int RunActionCommandLine(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);

}  // namespace printset
