/*
 * Implements printset history. It opens the fleet store read-only and, for every stored printer or
 * for the ones a word names, writes a header with the last apply and today's NV write count,
 * followed by each line applied, optionally only those from --since on. Text output uses local
 * times. JSON output gives one stored-printer record followed by one applied record per line. A
 * --since that does not parse is refused before the store is opened, and any EFleetStore thrown
 * while reading becomes StoreCommandFailed's status.
 */
#include "cli/history_command.h"

#include <ostream>

#include "actions/words.h"
#include "cli/command_line.h"
#include "cli/stored_printers.h"
#include "cli/subcommands.h"
#include "engine/report.h"

namespace printset {

const Action& HistoryRow() {
  // Built once in a lambda so the printer value can be marked optional before the row is kept.
  static const Action row = [] {
    Parameter printer = PrinterParameter("one printer by its name, serial or target; every printer without");
    // Without this the parser would demand a printer; when it is left out, every printer is
    // listed.
    printer.mayBeLeftOut = true;
    return Action{kHistoryCommand,
                  "List what the fleet store says each printer got",
                  {printer, StateParameter(),
                   Option("since", ParamKind::Text,
                          "only lines from then on: a local day YYYY-MM-DD or an ISO time "
                          "YYYY-MM-DDTHH:MM[:SS][Z|+HH:MM]",
                          "when"),
                   RunParameter("report"), RunParameter("help")}};
  }();
  return row;
}

std::string HistoryHelp() {
  std::string options;
  for (const Parameter& p : HistoryRow().parameters) options += ParameterLine(p);
  return UsageLines(HistoryRow()) + R"(

Lists what printset apply recorded in the fleet store: for each printer,
oldest first, its name, target, serial (or that the store knows it by its
target), when it last got a line and how many NV writes it took today;
then each line it got, with the local time, whether the printer confirmed
it ("confirmed"), it went out whole on a channel that cannot tell ("sent")
or was cut short ("partial"), the profile's file:line, the action, and
whether it wrote the printer's NV memory. The store is only read; where
there is none yet, history says so and makes none.

Values:
)" + options +
         R"(
    front 127.0.0.1:9100 (serial S-77): last applied 2026-12-13 21:40:12, 1 NV write today
      2026-12-13 21:40:12  confirmed  /etc/shop.profile:2  density  NV write

--report json gives one "stored-printer" record per printer and one
"applied" record per line after it, times in UTC. Exit status: 0 listed,
1 no store, a printer the store does not know or a store that cannot be
read, 2 a bad command line.
)";
}

namespace {
std::string Header(const StoredPrinter& p, int nvToday) {
  return PrinterText(p) + ": last applied " + (p.lastApplied ? LocalTimeText(*p.lastApplied) : "never") +
         ", " + std::to_string(nvToday) + (nvToday == 1 ? " NV write" : " NV writes") + " today";
}

std::string LineText(const AppliedLine& l) {
  std::string outcome = LineOutcomeWord(l.outcome);
  // Padded, or cut, to 9 characters so the profile column lines up: "confirmed" fills it exactly,
  // and "sent" gets five spaces.
  outcome.resize(9, ' ');
  return "  " + LocalTimeText(l.at) + "  " + outcome + "  " + l.profile + ":" + std::to_string(l.line) +
         "  " + l.action + (l.nvWrite ? "  NV write" : "");
}

JsonObject StoredPrinterJson(const StoredPrinter& p, int nvToday) {
  JsonObject record{{"type", "stored-printer"}};
  SetStoredPrinter(record, p);
  // The key is always present, holding an empty JsonValue for a printer with no apply.
  record.Set("last-applied", p.lastApplied ? JsonValue(RecordTime(*p.lastApplied)) : JsonValue());
  record.Set("nv-writes-today", nvToday);
  return record;
}

// The line as it was recorded: the name and target it had then.
JsonObject AppliedJson(const AppliedLine& l) {
  JsonObject record{{"type", "applied"}, {"name", l.name}};
  // A printer the store knows by its target gets an empty serial rather than the target repeated.
  record.Set("serial", l.printer.kind == KeyKind::Serial ? JsonValue(l.printer.value) : JsonValue());
  record.Set("target", l.target);
  record.Set("time", RecordTime(l.at));
  record.Set("profile", l.profile);
  record.Set("line", l.line);
  record.Set("action", l.action);
  record.Set("setting", l.setting.empty() ? JsonValue() : JsonValue(l.setting));
  record.Set("outcome", LineOutcomeWord(l.outcome));
  record.Set("nv-write", l.nvWrite);
  return record;
}
}  // namespace

int RunHistoryCommand(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  const bool json = WantsJson(words);
  if (AsksHelp(words)) {
    out << HistoryHelp();
    return 0;
  }
  std::string error;
  const auto v =
      ParseActionWords(HistoryRow(), std::vector<std::string>(words.begin() + 1, words.end()), error);
  if (!v) return BadCommandLine(kHistoryCommand, error, json, out, err);
  // The assignment in the condition both parses --since and keeps the result; a value that fails
  // to parse is refused before any store is opened.
  std::optional<StoreClock::time_point> since;
  if (v->Has("since") && !(since = ParseSince(v->Text("since"))))
    return BadCommandLine(
        kHistoryCommand,
        "--since '" + v->Text("since") +
            "' is neither a date YYYY-MM-DD nor an ISO time YYYY-MM-DDTHH:MM[:SS][Z|+HH:MM]",
        json, out, err);
  const auto store = StoreOrTell(kHistoryCommand, v->Text("state"), StoreAccess::ReadOnly, json, out, err);
  if (!store) return 1;
  // Decides below whether a printer with no lines since --since is still shown.
  const bool one = v->Has("printer");
  try {
    std::vector<StoredPrinter> printers = store->Printers();
    if (one) {
      // Unlike forget, a name shared by several printers is not refused here: every match is
      // listed.
      printers = PrintersNamed(printers, v->Text("printer"));
      if (printers.empty())
        return UnknownPrinter(kHistoryCommand, v->Text("printer"), *store, json, out, err);
    }
    // Taken once, so every printer's NV count is for the same local day even if the loop runs past
    // midnight.
    const auto today = LocalDay(StoreClock::now());
    // Tells an empty store apart from a --since that filtered out every printer.
    bool told = false;
    for (const StoredPrinter& p : printers) {
      const std::vector<AppliedLine> lines = store->History(p.key, since);
      // Asked for lines since a time, the fleet's printers that got none are
      // left out; a printer asked for by name is always shown.
      if (since && lines.empty() && !one) continue;
      told = true;
      const int nvToday = store->NvWritesOn(p.key, today);
      if (json) {
        WriteRecordLine(out, StoredPrinterJson(p, nvToday));
        for (const AppliedLine& l : lines) WriteRecordLine(out, AppliedJson(l));
        continue;
      }
      out << Header(p, nvToday) << "\n";
      for (const AppliedLine& l : lines) out << LineText(l) << "\n";
    }
    if (!told && !json) {
      // A named printer that matched nothing has already returned, so printers is empty only when
      // the store has none. Otherwise told stayed false only because --since left out every
      // printer, which means *since is set on the next branch.
      if (printers.empty())
        out << "the fleet store " << store->Path() << " knows no printer yet\n";
      else
        out << "no printer got a line since " << LocalTimeText(*since) << "\n";
    }
    // The lines end in "\n" rather than endl, so the output is flushed once here.
    out << std::flush;
  } catch (const EFleetStore& e) {
    return StoreCommandFailed(kHistoryCommand, e.what(), json, out, err);
  }
  return 0;
}

}  // namespace printset
