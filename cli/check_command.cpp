/*
 * Implements "printset check", which reads one printer's status and prints it as a single
 * monitoring-plugin line. The command line is parsed against CheckRow's table. A target is chosen
 * from --ip alone or from the port options, and ReadFleetStatus runs on a one-printer fleet. Tell
 * writes every line, errors included, and returns one of the four plugin states as the exit
 * status.
 */
#include "cli/check_command.h"

#include <cstdio>
#include <ostream>

#include "actions/words.h"
#include "cli/command_line.h"
#include "cli/subcommands.h"
#include "engine/fleet_status.h"
#include "link/signal_cancel.h"
#include "link/targets.h"

namespace printset {

namespace {
// The exit statuses monitoring plugins use; Tell returns them as the process status.
enum PluginState { kOk = 0, kWarning = 1, kCritical = 2, kUnknown = 3 };

const char* StateWord(PluginState state) {
  switch (state) {
    case kOk:
      return "OK";
    case kWarning:
      return "WARNING";
    case kCritical:
      return "CRITICAL";
    case kUnknown:
      break;
  }
  // Reached for kUnknown and for any value outside the enum.
  return "UNKNOWN";
}

PluginState StateOf(StatusGroup group) {
  switch (group) {
    case StatusGroup::Ready:
      return kOk;
    case StatusGroup::NearEnd:
      return kWarning;
    case StatusGroup::NoAnswer:
      return kUnknown;
    // Any group other than the three above counts as critical.
    default:
      return kCritical;
  }
}

// The monitoring system reads the text up to '|' and the figures after it:
// a '|' of an error's text must not end it early.
std::string Plain(std::string text) {
  // For example, "a|b\nc" becomes "a/b c".
  for (char& c : text)
    if (c == '|' || c == '\n') c = c == '|' ? '/' : ' ';
  return text;
}

int Tell(PluginState state, const std::string& text, std::ostream& out, double seconds = -1) {
  out << "PRINTER " << StateWord(state) << " - " << Plain(text);
  // Errors pass no time, so the default −1 leaves out the performance data; the time has three
  // decimals, empty warning and critical fields, and minimum 0.
  if (seconds >= 0) {
    char figure[48];
    std::snprintf(figure, sizeof figure, " | time=%.3fs;;;0", seconds);
    out << figure;
  }
  out << std::endl;
  return state;
}
}  // namespace

const Action& CheckRow() {
  static const Action row{
      kCheckCommand,
      "Ask the printer whether it is ready, in a monitoring plugin's line and exit status",
      {RunParameter("port"), RunParameter("baud"), RunParameter("ip"), RunParameter("stall-timeout"),
       RunParameter("connect-timeout"), RunParameter("answer-timeout"), RunParameter("help")}};
  return row;
}

std::string CheckHelp() {
  std::string options;
  for (const Parameter& p : CheckRow().parameters) options += ParameterLine(p);
  return UsageLines(CheckRow()) + R"(

Asks the printer its status (DLE EOT 1 to 4) on the channel the options
name, as "printset status" does, and says it in one line the way plugins of
a monitoring system do, with the time the reading took as performance data:
    PRINTER OK - ready | time=0.012s;;;0
    PRINTER CRITICAL - paper-end (paper end, paper near its end) | time=0.015s;;;0

Values:
)" + options +
         R"(
Exit status: 0 OK (ready), 1 WARNING (paper near its end: it still
prints), 2 CRITICAL (paper end, cover open, offline, an error: it cannot
print), 3 UNKNOWN (no answer, no connection, or a bad command line).
--ip takes ADDRESS[:TCPPORT] (9100), as printset apply does.
Example: printset check --ip 192.0.2.10 --connect-timeout 2
)";
}

// Help and a bad command line never reach the printer; every parse failure reports UNKNOWN (3).
int RunCheckCommand(const std::vector<std::string>& words, std::ostream& out, std::ostream&) {
  if (AsksHelp(words)) {
    out << CheckHelp();
    return 0;
  }
  std::string error;
  const auto v =
      ParseActionWords(CheckRow(), std::vector<std::string>(words.begin() + 1, words.end()), error);
  if (!v) return Tell(kUnknown, "bad command line: " + error, out);
  // nullopt when the option was not given, its text otherwise.
  const auto given = [&](const char* name) -> std::optional<std::string> {
    if (!v->Has(name)) return std::nullopt;
    return v->Text(name);
  };
  FleetStatusOptions options;
  options.parallel = 1;
  std::vector<FleetPrinter> printer(1);
  printer[0].name = "printer";
  // A monitoring system checks many printers from one host: --ip takes
  // the TCP port with the address, as apply's does.
  const bool network = given("ip") && !given("baud") && (!given("port") || *given("port") == "Ethernet");
  std::optional<PrinterTarget> target;
  if (network) {
    if (auto p = PrinterAtAddress(*given("ip"), error)) {
      printer[0] = std::move(*p);
      // printer[0] now carries what PrinterAtAddress parsed, TCP port included; target copies its
      // PrinterTarget part.
      target = printer[0];
    } else {
      error = "--ip: " + error;
    }
  } else {
    target = TargetOfOptions({given("port"), given("baud"), given("ip")}, error);
    if (target) static_cast<PrinterTarget&>(printer[0]) = *target;
  }
  // A missing target or any bad timeout gives UNKNOWN; each timeout is read only when given,
  // leaving the option's default otherwise.
  if (!target ||
      (v->Has("stall-timeout") &&
       !ReadOption(given("stall-timeout"), ReadStallTimeout, options.stallLimit, error)) ||
      (v->Has("connect-timeout") &&
       !ReadOption(given("connect-timeout"), ReadConnectTimeout, options.connectTimeout, error)) ||
      (v->Has("answer-timeout") &&
       !ReadOption(given("answer-timeout"), ReadAnswerTimeout, options.answers, error)))
    return Tell(kUnknown, "bad command line: " + error, out);

  Transfer cancel;
  SignalCancel signals(cancel);
  // The one-printer fleet returns one result, taken at index 0.
  const PrinterStatusResult r = ReadFleetStatus(printer, options, DeviceMap::FromEnvironment(), cancel)[0];
  // An interruption reports UNKNOWN without performance data.
  if (r.cancelled || signals.Signal()) return Tell(kUnknown, "interrupted", out);
  const std::string conditions = ConditionsText(r);
  // For example, a NearEnd result exits 1, with its condition word and, when there are any, its
  // conditions in parentheses.
  return Tell(StateOf(GroupOf(r)), ConditionWord(r) + (conditions.empty() ? "" : " (" + conditions + ")"),
              out, r.seconds);
}

}  // namespace printset
