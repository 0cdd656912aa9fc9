/*
 * Runs the fleet form of "printset status": AsksFleetStatus decides from the raw words whether a
 * status command is for a fleet, Parse reads it against FleetStatusRow, FleetPrinters turns the
 * inventory or the --ip list into printers, and ReadFleetStatus asks them under a cancel tied to
 * SIGINT and SIGTERM. Without --watch it prints one line or JSON record per printer and then the
 * counts per status group; with --watch it asks every second and prints only what changed. The
 * exit status is 0 only when no printer counted needs a hand.
 */
#include "cli/fleet_status_command.h"

#include <chrono>
#include <csignal>
#include <map>
#include <optional>
#include <ostream>

#include "actions/words.h"
#include "cli/command_line.h"
#include "cli/subcommands.h"
#include "engine/fleet_status.h"
#include "engine/records.h"
#include "link/signal_cancel.h"

namespace printset {

namespace {
constexpr const char* kStatus = "status";

struct FleetStatusCommand {
  std::string inventory;
  std::vector<std::string> addresses;
  FleetStatusOptions options;
  bool json = false, help = false, watch = false;
};

// "--ip" and "--ip=…" alike.
bool IsOption(const std::string& word, const std::string& option) {
  // The prefix test includes "=", so "--ipx" does not count as "--ip".
  return word == option || word.rfind(option + "=", 0) == 0;
}
}  // namespace

// Scanning stops at "--"; any --inventory makes it a fleet, and so do two or more --ip; a single
// --ip or none leaves it to the single-printer status.
bool AsksFleetStatus(const std::vector<std::string>& words) {
  if (words.empty() || words[0] != kStatus) return false;
  int ips = 0;
  for (size_t i = 1; i < words.size() && words[i] != "--"; ++i) {
    if (IsOption(words[i], "--inventory")) return true;
    ips += IsOption(words[i], "--ip");
  }
  return ips > 1;
}

const Action& FleetStatusRow() {
  static const Action row = [] {
    Parameter ip = Option("ip", ParamKind::Text, "a printer to ask, as often as needed", "address[:port]");
    ip.repeatable = true;
    Parameter parallel = Range(Option("parallel", ParamKind::Integer, "at once", "printers"), 1, 1024);
    parallel.defaultValue = std::to_string(FleetStatusOptions{}.parallel);
    return Action{
        kStatus,
        "Ask every printer of an inventory whether it is ready to print",
        {Option("inventory", ParamKind::File, "one printer a line: NAME TARGET [--baud N]", "file"), ip,
         parallel,
         Option("watch", ParamKind::Flag, "ask again every second; a line for each printer that changed"),
         RunParameter("stall-timeout"), RunParameter("connect-timeout"), RunParameter("answer-timeout"),
         RunParameter("report"), RunParameter("help")}};
  }();
  return row;
}

std::string FleetStatusHelp() {
  std::string options;
  for (const Parameter& p : FleetStatusRow().parameters) options += ParameterLine(p);
  return UsageLines(FleetStatusRow()) + R"(

Asks every printer of the inventory (--inventory FILE, as printset apply
reads it) or of the addresses given (--ip, more than once) for its status,
many at a time, and prints one line per printer in inventory order: its
name, target, the worst condition in a word (as discover names it:
paper-end, cover-open, offline, ..., paper-near-end; ready; no-answer where
nothing answered) and every condition that keeps it from printing. Then the
fleet in counts:
    till-3 10.0.0.23: paper-end (paper end, paper near its end)
    182 ready, 10 near end, 3 paper end, 2 cover open, 1 offline, 2 no answer
--watch asks again every second until Ctrl+C: each printer's line once,
then again, after its time, each time it changes.
A single --ip or --port asks one printer as "printset status" always has.

Values:
)" + options +
         R"(
--report json gives one "printer-status" record per printer and one
"summary" record.
Exit status: 0 every printer ready (paper near its end still prints: a
warning, not a failure), 1 one is not or did not answer, 2 a bad inventory
or command line, 130/143 interrupted.
)";
}

namespace {
std::optional<FleetStatusCommand> Parse(const std::vector<std::string>& words, std::string& error) {
  FleetStatusCommand c;
  c.help = AsksHelp(words);
  if (c.help) return c;
  // These are refused before parsing, with a reason specific to fleets rather than the parser's.
  if (const auto option = OptionAmong(words, {"--port", "--baud"})) {
    error = *option + " has no place in the status of a fleet: the inventory names each printer's port";
    return std::nullopt;
  }
  if (const auto option = OptionAmong(words, {"--dry-run", "--confirm"})) {
    error = *option + " asks one printer: give a single --ip or --port";
    return std::nullopt;
  }
  const auto v =
      ParseActionWords(FleetStatusRow(), std::vector<std::string>(words.begin() + 1, words.end()), error);
  if (!v) return std::nullopt;
  c.inventory = v->Text("inventory");
  c.addresses = v->List("ip");
  c.options.parallel = v->Int("parallel");
  c.json = v->Has("report");
  c.watch = v->Flag("watch");
  // Stall, connect and answer time-outs go straight into the fleet options; a refused value fails
  // the parse with error set.
  if (!ReadFleetTimeouts(*v, c.options, error)) return std::nullopt;
  // Giving both is refused here; giving neither is left to FleetPrinters and the empty check in
  // RunFleetStatusCommand.
  if (!c.inventory.empty() && !c.addresses.empty()) {
    error = "status asks either the printers of --inventory FILE or those of --ip, not both";
    return std::nullopt;
  }
  return c;
}

std::string Line(const PrinterStatusResult& r) {
  const std::string conditions = ConditionsText(r);
  return r.printer->name + " " + r.printer->target + ": " + ConditionWord(r) +
         (conditions.empty() ? "" : " (" + conditions + ")");
}

JsonObject PrinterStatusJson(const PrinterStatusResult& r) {
  JsonObject record{{"type", "printer-status"}, {"action", kStatus}, {"name", r.printer->name}};
  SetPlace(record, r.place);
  record.Set("time", RecordTime());
  record.Set("answered", r.status.Answered());
  record.Set("ready", r.status.Ready());
  record.Set("condition", ConditionWord(r));
  JsonObject conditions;
  // Only what was answered: a condition of an unanswered query is unknown.
  for (const ConditionBits& bits : kConditionBits)
    conditions.Set(bits.name, r.status.replies[static_cast<size_t>(bits.query - 1)]
                                  ? JsonValue(r.status.Has(bits.condition))
                                  : JsonValue());
  record.Set("conditions", conditions);
  record.Set("error", r.error.empty() ? JsonValue() : JsonValue(r.error));
  record.Set("seconds", r.seconds);
  return record;
}
// Asks every second until a signal: each printer's line once, then again
// each time it changes, with its time. Ends with the last round's status.
int Watch(const FleetStatusCommand& c, const std::vector<FleetPrinter>& printers, Transfer& cancel,
          std::ostream& out) {
  using namespace std::chrono_literals;
  // Each printer's previous line by position, empty at first, so every printer's first line
  // prints.
  std::vector<std::string> last(printers.size());
  bool allWell = true;
  try {
    while (!cancel.Cancelled()) {
      const std::vector<PrinterStatusResult> results =
          ReadFleetStatus(printers, c.options, DeviceMap::FromEnvironment(), cancel);
      // A round cut short by a signal is dropped: its results are neither printed nor counted.
      if (cancel.Cancelled()) break;
      // Reset each round, so the exit status reflects the last complete round only.
      allWell = true;
      for (size_t i = 0; i < results.size(); ++i) {
        const PrinterStatusResult& r = results[i];
        allWell = allWell && !NeedsAHand(GroupOf(r));
        const std::string line = Line(r);
        if (line == last[i]) continue;
        last[i] = line;
        if (c.json)
          WriteRecordLine(out, PrinterStatusJson(r));
        else
          out << RecordTime() << " " << line << std::endl;
      }
      // The loop test sees the cancel after this wait; an ESendCancelled thrown anywhere in the
      // loop ends the watch the same way.
      cancel.Sleep(1s);
    }
  } catch (const ESendCancelled&) {
  }
  return allWell ? 0 : 1;
}
}  // namespace

int RunFleetStatusCommand(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  const bool json = WantsJson(words);
  const auto bad = [&](const std::string& why) { return BadCommandLine(kStatus, why, json, out, err); };
  std::string error;
  const auto c = Parse(words, error);
  if (!c) return bad(error);
  if (c->help) {
    out << FleetStatusHelp();
    return 0;
  }
  std::vector<FleetPrinter> printers;
  try {
    // A bad inventory or address becomes a bad command line, exit status 2, before anything is
    // asked.
    printers = FleetPrinters(c->inventory, c->addresses);
  } catch (const EBadFleetInput& e) {
    return bad(e.what());
  }
  if (printers.empty()) return bad(c->inventory + ": the inventory names no printer");

  const auto start = std::chrono::steady_clock::now();
  Transfer cancel;
  SignalCancel signals(cancel);
  // Watch returns its own status and prints no summary.
  if (c->watch) return Watch(*c, printers, cancel, out);
  const std::vector<PrinterStatusResult> results =
      ReadFleetStatus(printers, c->options, DeviceMap::FromEnvironment(), cancel);
  // The elapsed time covers the whole fleet query, for the summary's seconds.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::map<StatusGroup, int> counts;
  bool allWell = true;
  for (const PrinterStatusResult& r : results) {
    // Printers left unasked by a cancel are neither listed nor counted, though the summary's
    // printers value counts every result.
    if (r.cancelled) continue;
    const StatusGroup group = GroupOf(r);
    ++counts[group];
    allWell = allWell && !NeedsAHand(group);
    if (json)
      WriteRecordLine(out, PrinterStatusJson(r));
    else
      out << Line(r) << '\n';
  }
  if (json) {
    JsonObject summary{{"type", "summary"}, {"action", kStatus}};
    summary.Set("printers", static_cast<uint64_t>(results.size()));
    // JSON writes every group, zero counts included; the plain line below omits Error and Other
    // when no printer is in them.
    for (StatusGroup g : kStatusGroups) summary.Set(StatusGroupWord(g), counts[g]);
    summary.Set("seconds", seconds);
    summary.Set("time", RecordTime());
    WriteRecordLine(out, summary);
  } else {
    std::string line;
    for (StatusGroup g : kStatusGroups) {
      // The rarer groups only where a printer is in them.
      if ((g == StatusGroup::Error || g == StatusGroup::Other) && counts[g] == 0) continue;
      line += (line.empty() ? "" : ", ") + std::to_string(counts[g]) + " " + StatusGroupWord(g);
    }
    out << line << std::endl;
  }
  // Checked after printing, so the partial list still appears and the signal's exit status takes
  // precedence over readiness.
  if (signals.Signal()) {
    err << "printset: " << (signals.Signal() == SIGTERM ? "terminated" : "interrupted")
        << ": the printers not listed were not asked" << std::endl;
    return signals.ExitCode();
  }
  return allWell ? 0 : 1;
}

}  // namespace printset
