/*
 * Runs the apply subcommand. Parse reads its words against the table ApplyRow builds once. The
 * whole profile and inventory are read before the fleet store is opened, and ApplyFleet then runs
 * every printer. Each printer's result comes back through the finished hook as that printer ends.
 * Its text or JSON is buffered and written out in inventory order, followed by a summary line or
 * record. The exit status comes from the outcome counts, or from the signal that cut the run
 * short.
 */
#include "cli/apply_command.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>

#include "actions/picture_files.h"
#include "actions/words.h"
#include "cli/command_line.h"
#include "cli/subcommands.h"
#include "core/bytes.h"
#include "core/numconv.h"
#include "engine/fleet.h"
#include "engine/records.h"
#include "link/signal_cancel.h"
#include "link/stall.h"
#include "pictures/picture_reader.h"

namespace printset {

namespace {
struct ApplyCommand {
  std::string profile, inventory;
  std::vector<std::string> addresses;
  FleetOptions options;
  std::string state;  // the store's file; empty for the default
  // Set by --no-state: no FleetStore is opened, and Parse rejects --state, --force and --nv-limit
  // beside it.
  bool noState = false;
  bool json = false, help = false;
};

std::string Number(int n) { return std::to_string(n); }
}  // namespace

const Action& ApplyRow() {
  // Built once on first call by an immediately invoked lambda, so every caller shares one table;
  // the parallel and nv-limit defaults come from a default-constructed FleetOptions, so help
  // follows its values.
  static const Action row = [] {
    Parameter profile{"profile", ParamKind::File,
                      "action lines as printset takes them after its name; no --port, --ip or --baud"};
    profile.unit = "profile";
    Parameter ip =
        Option("ip", ParamKind::Text, "a printer to apply to, instead of an inventory", "address[:port]");
    ip.repeatable = true;
    // Range bounds parallel to 1 through 1024 printers; nv-limit below takes 0 through 100000.
    Parameter parallel = Range(Option("parallel", ParamKind::Integer, "at once", "printers"), 1, 1024);
    parallel.defaultValue = Number(FleetOptions{}.parallel);
    Parameter nvLimit = Range(
        Option("nv-limit", ParamKind::Integer, "NV writes a printer may take a day", "writes"), 0, 100000);
    nvLimit.defaultValue = Number(FleetOptions{}.nvLimit);
    return Action{
        kApplyCommand,
        "Send every line of a profile to every printer of an inventory",
        {profile, Option("inventory", ParamKind::File, "one printer a line: NAME TARGET [--baud N]", "file"),
         ip, parallel, Option("dry-run", ParamKind::Flag, "print each printer's bytes and send nothing"),
         Option("check-status", ParamKind::Flag,
                "ask each printer's status first; skip one that cannot print"),
         Option("no-confirm", ParamKind::Flag,
                "do not ask the printer whether it read its last and NV-writing lines"),
         Option("state", ParamKind::File, "the fleet store (default $XDG_STATE_HOME/printset/fleet.db)",
                "file"),
         Option("no-state", ParamKind::Flag, "use no store: send every line and record nothing"),
         Option("force", ParamKind::Flag, "send every line, unchanged or over the NV budget"), nvLimit,
         RunParameter("stall-timeout"), RunParameter("connect-timeout"), RunParameter("answer-timeout"),
         RunParameter("report"), RunParameter("help")}};
  }();
  return row;
}

namespace {
// With help asked, only help is set. Otherwise the result is nullopt with error set at the first
// problem, in this order: a --port or --baud, a word the table rejects, --no-state with a store
// option, a bad timeout, then the inventory/--ip choice.
std::optional<ApplyCommand> Parse(const std::vector<std::string>& words, std::string& error) {
  ApplyCommand c;
  c.help = AsksHelp(words);
  if (c.help) return c;
  // Checked on the raw words before parsing, since the table has no --port or --baud and would
  // reject them with a less telling message.
  if (const auto option = OptionAmong(words, {"--port", "--baud"})) {
    error = *option + " has no place in apply: the inventory names each printer's port and rate";
    return std::nullopt;
  }
  // The first word is the subcommand's own name, so only the words after it are parsed.
  const auto v =
      ParseActionWords(ApplyRow(), std::vector<std::string>(words.begin() + 1, words.end()), error);
  if (!v) return std::nullopt;
  c.profile = v->Text("profile");
  c.inventory = v->Text("inventory");
  c.addresses = v->List("ip");
  c.options.parallel = v->Int("parallel");
  c.options.dryRun = v->Flag("dry-run");
  c.options.checkStatus = v->Flag("check-status");
  // Confirmation is on by default; only --no-confirm turns it off.
  c.options.confirm = !v->Flag("no-confirm");
  c.options.force = v->Flag("force");
  c.options.nvLimit = v->Int("nv-limit");
  c.state = v->Text("state");
  c.noState = v->Flag("no-state");
  // Looked for among the raw words so the message can name the option the user gave.
  if (const auto option = OptionAmong(words, {"--state", "--force", "--nv-limit"}); c.noState && option) {
    error = "--no-state keeps no store, which " + *option + " needs";
    return std::nullopt;
  }
  c.json = v->Has("report");
  if (!ReadFleetTimeouts(*v, c.options, error)) return std::nullopt;
  // Exactly one source is allowed: both empty, or both given, make the two sides equal and fail.
  if (c.inventory.empty() == c.addresses.empty()) {
    error = "apply needs either --inventory FILE or --ip ADDRESS (one or more)";
    return std::nullopt;
  }
  return c;
}

// One decimal place: 2.14 becomes "2.1 s".
std::string Seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", s);
  return text;
}

// Applied: confirmed by the printer, or only sent (the reason says why).
JsonValue Delivery(const PrinterResult& r, bool asked) {
  // JSON null unless the printer applied and confirmation was asked for; then "confirmed" or
  // "sent" by r.confirmed.
  if (r.outcome != PrinterOutcome::Applied || !asked) return {};
  return r.confirmed ? "confirmed" : "sent";
}

// The printer as the user wrote it, and the address a host name had.
std::string Named(const FleetPrinter& p) {
  // The resolved address in parentheses is added only when p.host is non-empty.
  return p.name + " " + p.target + (p.host.empty() ? "" : " (" + p.address + ")");
}

// How the store knows the printer: by its serial, or by its target.
std::string Known(const PrinterResult& r) {
  // No store key adds nothing; a Target key means no serial was read; a non-empty formerSerial is
  // reported beside the new serial.
  if (!r.key) return "";
  if (r.key->kind == KeyKind::Target) return "; no serial: known by its target";
  if (!r.formerSerial.empty())
    return "; a new printer here: serial " + r.key->value + ", was " + r.formerSerial;
  return "";
}

std::string Line(const PrinterResult& r, bool asked) {
  // Pieces go in a fixed order: outcome, confirmation, unchanged count, line, bytes and time,
  // reason, warning, store key.
  std::string line = Named(*r.printer) + ": " + PrinterOutcomeWord(r.outcome);
  if (r.outcome == PrinterOutcome::Applied && asked && r.confirmed) line += ", confirmed";
  // Left out when the whole printer is Unchanged, since the outcome word already says so.
  if (const int same = r.Unchanged(); same > 0 && r.outcome != PrinterOutcome::Unchanged)
    line += ", " + std::to_string(same) + (same == 1 ? " line" : " lines") + " unchanged";
  // The line's number and place are shown only when the outcome is not Applied.
  if (r.line && r.outcome != PrinterOutcome::Applied)
    line += " at line " + std::to_string(r.line->number) + " (" + r.line->where + ")";
  line += ", " + std::to_string(r.bytes) + " bytes in " + Seconds(r.seconds);
  if (!r.reason.empty()) line += ": " + r.reason;
  if (!r.warning.empty()) line += "; warning: " + r.warning;
  return line + Known(r);
}

// A line's send record: what went out, or "unchanged" where the printer
// had its bytes already.
JsonObject LineJson(const PrinterResult& r, const PrinterResult::Line& l, bool dryRun) {
  // Starts from the line's own run record; an unchanged line never ran, so its record is rebuilt
  // from the printer's place instead.
  SendRecord sent = l.run.record;
  if (l.unchanged) {
    sent = SendRecord{};
    // Slicing assignment overwrites only the RecordPlace base part of the record.
    static_cast<RecordPlace&>(sent) = r.place;
    sent.action = l.line->action->id;
    // The bytes the line would send: its built bytes times its send count, with a count under 1
    // taken as 1. For example, 24 built bytes with sends 3 give 72, and with sends 0 give 24.
    sent.bytes = l.line->built.size() * static_cast<uint64_t>(std::max(1, l.line->action->sends));
    sent.outcome = "unchanged";
  }
  JsonObject record = SendRecordJson(sent);
  record.Set("name", r.printer->name);
  record.Set("where", l.line->where);
  // Hex of each write appears only on a dry run and only for lines that are sent.
  if (dryRun && !l.unchanged) {
    std::vector<JsonValue> hex;
    for (const ByteString& w : l.run.writes) hex.push_back(HexDump(w));
    record.Set("writes", JsonValue::Array(hex));
  }
  record.Set("time", RecordTime());
  return record;
}

JsonObject PrinterJson(const PrinterResult& r, bool asked) {
  // Fields with nothing to say are set to JSON null rather than left out, so every printer record
  // carries the same keys.
  JsonObject record{{"type", "printer"}, {"name", r.printer->name}};
  SetPlace(record, r.place);
  record.Set("outcome", PrinterOutcomeWord(r.outcome));
  record.Set("delivery", Delivery(r, asked));
  record.Set("line", r.line ? JsonValue(r.line->number) : JsonValue());
  record.Set("where", r.line ? JsonValue(r.line->where) : JsonValue());
  record.Set("bytes", r.bytes);
  record.Set("seconds", r.seconds);
  record.Set("reason", r.reason.empty() ? JsonValue() : JsonValue(r.reason));
  record.Set("warning", r.warning.empty() ? JsonValue() : JsonValue(r.warning));
  record.Set("changed", r.Changed());
  record.Set("unchanged", r.Unchanged());
  // Only a serial key is reported here; a target key yields null.
  record.Set("serial", r.key && r.key->kind == KeyKind::Serial ? JsonValue(r.key->value) : JsonValue());
  record.Set("former-serial", r.formerSerial.empty() ? JsonValue() : JsonValue(r.formerSerial));
  record.Set("time", RecordTime());
  return record;
}

// Status 2 from BadCommandLine, with a JSON error record when json is set.
int Bad(const std::string& why, bool json, std::ostream& out, std::ostream& err) {
  return BadCommandLine(kApplyCommand, why, json, out, err);
}
}  // namespace

std::string ApplyHelp() {
  std::string options;
  // The values section lists each parameter of the same table Parse reads.
  for (const Parameter& p : ApplyRow().parameters) options += ParameterLine(p);
  return UsageLines(ApplyRow()) + R"(

Sends every line of PROFILE to every printer of the inventory (--inventory
FILE) or of the addresses given (--ip, as often as needed), each line one
send exactly as "printset LINE" would make it. The whole profile and the
inventory are checked first: a bad line exits with 2 naming FILE:LINE and
nothing is sent. Printers run in parallel (printers on one serial or
parallel device one at a time); a printer stops at its first line that
fails, the others go on.

PROFILE   action lines as the command line takes them after "printset",
          "#" comments and blank lines; files relative to the profile's
          folder; no --port, --ip or --baud.
              print-speed 300
              density dark
              nv-logo-store logo.png --fit 576 --dither atkinson
FILE      one printer a line: NAME TARGET [--baud N], TARGET an IPv4 address
          or a host name with an optional :TCPPORT (9100), a port name
          (COM3, LPT1) or a device path (/dev/ttyUSB0); "#" comments. Host
          names are looked up once, before anything is sent.
              front-till   10.0.0.21
              back-office  till-2.shop:9100
              kitchen      /dev/ttyUSB0 --baud 9600

Values:
)" + options +
         R"(
--check-status skips a printer that cannot print; paper near its end still
prints (applied with a warning). Unless --no-confirm, each printer's last
line and every line that writes its NV memory (the NV logo, the vendor's
settings) is followed by a status query the printer answers only once it
has read everything: "confirmed", or "sent" with the reason where the
printer cannot say. --report json gives the send records with the
printer's name, one "printer" record per printer and one "summary" record.

A line per printer as it finishes, then the summary:
    front-till 10.0.0.21: applied, confirmed, 24 bytes in 0.1 s
    198 applied, 1 failed, 1 skipped in 2.1 s; 198 confirmed
Exit status: 0 every printer applied (or dry run), 1 one failed or was
skipped, 2 a bad profile, inventory or command line (a target that is a
regular file, one printer under two names), 130/143 interrupted (every
printer cut short is named).
)";
}

int RunApplyCommand(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  // Read from the raw words before parsing, so even a bad command line is reported as a JSON
  // record when --report json was given.
  const bool json = WantsJson(words);
  std::string error;
  const auto c = Parse(words, error);
  if (!c) return Bad(error, json, out, err);
  if (c->help) {
    out << ApplyHelp();
    return 0;
  }
  Profile profile;
  std::vector<FleetPrinter> printers;
  try {
    // Pictures of every format the machine reads, not just bitmaps.
    profile = ReadProfile(c->profile, PictureFiles(&LoadPictureFile));
    // Profile and inventory are read in full before anything is sent; EBadFleetInput from either
    // ends the run with status 2.
    printers = FleetPrinters(c->inventory, c->addresses);
  } catch (const EBadFleetInput& e) {
    return Bad(e.what(), json, out, err);
  }
  // An empty printer list ends the run as a bad command line (2) before the store is opened.
  if (printers.empty()) return Bad(c->inventory + ": the inventory names no printer", json, out, err);

  // The store is opened before anything is sent: one that cannot be used
  // stops the run here.
  std::unique_ptr<FleetStore> store;
  if (!c->noState) {
    try {
      // An empty --state means the default path.
      store = std::make_unique<FleetStore>(c->state.empty() ? DefaultFleetStorePath() : c->state);
    } catch (const EFleetStore& e) {
      // A store that cannot be opened exits 1, not 2: the command line itself was valid.
      if (json) WriteRecordLine(out, ErrorJson(kApplyCommand, "failed", e.what(), 1));
      err << "printset: " << e.what() << "; nothing sent" << std::endl;
      return 1;
    }
  }
  // A copy, since c is const and the options need the store's pointer; the store lives to the end
  // of this function, past the fleet run.
  ApplyCommand run = *c;
  run.options.store = store.get();

  const auto start = std::chrono::steady_clock::now();
  // The counter on stderr is drawn only to a terminal and never alongside JSON.
  const bool progress = !json && isatty(STDERR_FILENO);
  size_t done = 0;
  // A dry run sends nothing, so no confirmation is counted or reported for it.
  const bool confirming = c->options.confirm && !c->options.dryRun;
  FleetHooks hooks;
  // Each printer's text is made as it ends and written in inventory order,
  // so that two runs compare line by line.
  std::vector<std::optional<std::string>> told(printers.size());
  size_t written = 0;
  // Stores each printer's text as it ends, then writes the run of finished printers from `written`
  // onward. For example, with three printers finishing in the order 2, 0, 1: after 2 nothing is
  // written, after 0 only printer 0, and after 1 printers 1 and 2.
  hooks.finished = [&](const PrinterResult& r) {
    ++done;
    std::ostringstream text;
    if (json) {
      for (const PrinterResult::Line& l : r.lines) text << LineJson(r, l, c->options.dryRun).Text() << "\n";
      text << PrinterJson(r, confirming).Text() << "\n";
    } else {
      if (c->options.dryRun) {
        text << "# " << Named(*r.printer) << "\n";
        for (const PrinterResult::Line& l : r.lines) {
          // Which lines the printer has, where a store could tell.
          if (r.key)
            text << "# " << l.line->where << " " << l.line->action->id
                 << (l.unchanged ? ": unchanged" : ": to send") << "\n";
          for (const ByteString& w : l.run.writes) text << HexDump(w) << "\n";
        }
      }
      text << Line(r, confirming) << "\n";
    }
    // The index is the printer's position in `printers`, found by pointer subtraction, so
    // r.printer must point into that vector.
    told[static_cast<size_t>(r.printer - printers.data())] = text.str();
    // Erases the progress counter's line before output is written; the counter is redrawn after
    // it.
    if (progress) err << "\r\x1b[K";
    for (; written < told.size() && told[written]; ++written) out << *told[written];
    out.flush();
    if (progress) err << done << " of " << printers.size() << " printers done" << std::flush;
  };
  // Given to SignalCancel and to ApplyFleet as the run's cancel; afterwards signals.Signal() tells
  // whether a signal arrived.
  Transfer cancel;
  SignalCancel signals(cancel);
  const std::vector<PrinterResult> results =
      ApplyFleet(profile, printers, run.options, DeviceMap::FromEnvironment(), cancel, hooks);
  // Clears the last progress count so the summary starts on a clean line.
  if (progress) err << "\r\x1b[K" << std::flush;

  std::map<PrinterOutcome, int> counts;
  int confirmed = 0, warned = 0;
  for (const PrinterResult& r : results) {
    ++counts[r.outcome];
    if (r.outcome == PrinterOutcome::Applied && r.confirmed) ++confirmed;
    if (!r.warning.empty()) ++warned;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The map's operator[] yields 0 for an outcome no printer had.
  const int applied = counts[PrinterOutcome::Applied], dryRun = counts[PrinterOutcome::DryRun],
            cancelled = counts[PrinterOutcome::Cancelled], notStarted = counts[PrinterOutcome::NotStarted];
  if (json) {
    // Each count under its printers' outcome word.
    JsonObject summary{{"type", "summary"}, {"action", "apply"}};
    // Every outcome in kPrinterOutcomes gets a key, zero counts included.
    for (PrinterOutcome o : kPrinterOutcomes) summary.Set(PrinterOutcomeWord(o), counts[o]);
    summary.Set("seconds", seconds);
    summary.Set("time", RecordTime());
    WriteRecordLine(out, summary);
  } else {
    if (c->options.dryRun)
      out << dryRun << " dry run";
    else
      out << applied << " applied";
    if (const int same = counts[PrinterOutcome::Unchanged]; same > 0) out << ", " << same << " unchanged";
    out << ", " << counts[PrinterOutcome::Failed] << " failed, " << counts[PrinterOutcome::Skipped]
        << " skipped";
    if (cancelled || notStarted) out << ", " << cancelled << " cancelled, " << notStarted << " not started";
    out << " in " << Seconds(seconds);
    // What the count of applied printers rests on, after it.
    if (confirming && applied > 0) out << "; " << confirmed << " confirmed";
    if (warned) out << "; " << warned << (warned == 1 ? " warning" : " warnings");
    out << std::endl;
  }
  // A signal decides the exit status over the outcome counts; SIGTERM is worded "terminated", any
  // other signal "interrupted".
  if (signals.Signal()) {
    err << "printset: " << (signals.Signal() == SIGTERM ? "terminated" : "interrupted") << ": " << cancelled
        << " printers cut short, " << notStarted << " not started; each is named above" << std::endl;
    return signals.ExitCode();
  }
  // Exit 0 only when every result is Applied, DryRun or Unchanged; any other outcome gives 1.
  return applied + dryRun + counts[PrinterOutcome::Unchanged] == static_cast<int>(results.size()) ? 0 : 1;
}

}  // namespace printset
