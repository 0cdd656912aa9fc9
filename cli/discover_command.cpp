/*
 * Runs "printset discover": reads the words against DiscoverRow, counts the subnets' addresses
 * before expanding them, scans them with ScanForPrinters under a cancel tied to SIGINT and
 * SIGTERM, and prints what answered. Output takes one of three forms chosen by the parsed command:
 * plain lines listing answering printers and then the open ports that answered nothing, inventory
 * lines for answering printers only, or one JSON record per open port followed by a scan record. A
 * scan cut short by a signal or a local error is marked partial, and the exit status reports it.
 */
#include "cli/discover_command.h"

#include <unistd.h>

#include <cctype>
#include <csignal>
#include <map>
#include <optional>
#include <ostream>

#include "actions/words.h"
#include "cli/command_line.h"
#include "cli/subcommands.h"
#include "core/numconv.h"
#include "engine/records.h"
#include "engine/report.h"
#include "link/discover.h"
#include "link/signal_cancel.h"
#include "link/status_text.h"

namespace printset {

namespace {
// The parsed command; options starts from the ScanOptions defaults and takes the parsed port,
// parallel, timeout and answer windows.
struct DiscoverCommand {
  std::vector<std::string> subnets;
  ScanOptions options;
  bool large = false, inventory = false, json = false, help = false;
};

}  // namespace

const Action& DiscoverRow() {
  // Built once on first use; the defaults shown in help come from a default-constructed
  // ScanOptions, so they follow it.
  static const Action row = [] {
    const ScanOptions defaults;
    Parameter subnet = Option("subnet", ParamKind::Text, "a subnet to scan, as often as needed", "a.b.c.d/n");
    subnet.repeatable = true;
    Parameter port =
        Range(Option("tcp-port", ParamKind::Integer, "the printers' TCP port", "port"), 1, 65535);
    port.defaultValue = std::to_string(defaults.tcpPort);
    Parameter parallel = Range(Option("parallel", ParamKind::Integer, "at once", "addresses"), 1, 1024);
    parallel.defaultValue = std::to_string(defaults.parallel);
    Parameter timeout = Range(
        Option("timeout", ParamKind::Integer, "how long each address may take to accept", "ms"), 10, 60000);
    timeout.defaultValue = std::to_string(defaults.connectTimeout.count());
    return Action{kDiscoverCommand,
                  "Find the printers of the subnets given",
                  {subnet, port, parallel, timeout, RunParameter("answer-timeout"),
                   Option("large", ParamKind::Flag, "scan a subnet larger than /20 (4096 addresses)"),
                   Option("inventory", ParamKind::Flag, "print inventory lines for printset apply instead"),
                   RunParameter("report"), RunParameter("help")}};
  }();
  return row;
}

namespace {
std::optional<DiscoverCommand> Parse(const std::vector<std::string>& words, std::string& error) {
  DiscoverCommand c;
  // Help is checked before parsing, so "discover --help" answers even when other words would be
  // refused.
  c.help = AsksHelp(words);
  if (c.help) return c;
  // Drops words[0], the command's name, so words must hold at least that one word.
  const auto v =
      ParseActionWords(DiscoverRow(), std::vector<std::string>(words.begin() + 1, words.end()), error);
  if (!v) return std::nullopt;
  c.subnets = v->List("subnet");
  c.options.tcpPort = v->Int("tcp-port");
  c.options.parallel = v->Int("parallel");
  c.options.connectTimeout = std::chrono::milliseconds(v->Int("timeout"));
  // Only a given --answer-timeout replaces the answer windows; otherwise the ScanOptions default
  // stays.
  if (v->Has("answer-timeout") &&
      !ReadOption(v->Text("answer-timeout"), ReadAnswerTimeout, c.options.answers, error))
    return std::nullopt;
  c.large = v->Flag("large");
  c.inventory = v->Flag("inventory");
  // json is set whenever --report was given; which values --report accepts is the row's rule.
  c.json = v->Has("report");
  // Checked after parsing, so an absent --subnet gets this reason rather than a generic one.
  if (c.subnets.empty()) {
    error = "discover scans only the subnets it is given: --subnet A.B.C.D/N";
    return std::nullopt;
  }
  if (c.inventory && c.json) {
    error = "--inventory and --report json are two ways to print the same: choose one";
    return std::nullopt;
  }
  return c;
}

std::string Target(const FoundPrinter& p) {
  return AddressText(p.address) + (p.tcpPort == 9100 ? "" : ":" + std::to_string(p.tcpPort));
}

// A name for the inventory: the model and serial, in lower case with
// hyphens, made unique.
std::string InventoryName(const FoundPrinter& p, std::map<std::string, int>& taken) {
  std::string name;
  for (const std::string& part : {FoundValue(p.identity.model), FoundValue(p.identity.serial)}) {
    // A part FoundValue shows as "-", meaning unknown, is left out of the name.
    if (part == "-") continue;
    if (!name.empty()) name += '-';
    for (char c : part) {
      const unsigned char u = static_cast<unsigned char>(c);
      // Each byte that is not a letter or digit becomes a hyphen, so a model "TM-T88 V" gives
      // "tm-t88-v".
      name += std::isalnum(u) ? static_cast<char>(std::tolower(u)) : '-';
    }
  }
  // With neither model nor serial known, the address names the printer.
  if (name.empty()) name = "printer-" + AddressText(p.address);
  // taken counts each base name: the first printer keeps it, the second gets "-2", the third "-3".
  const int seen = taken[name]++;
  return seen == 0 ? name : name + "-" + std::to_string(seen + 1);
}
}  // namespace

std::string DiscoverHelp() {
  std::string options;
  for (const Parameter& p : DiscoverRow().parameters) options += ParameterLine(p);
  return UsageLines(DiscoverRow()) + "\n\n" +
         R"(Connects to the printer port (9100, or --tcp-port) of every address of the
subnets given, many at a time (--parallel, 256), each within --timeout
milliseconds (500), and asks each open port how it is (DLE EOT) and which
printer it is (GS I). The first answer may take up to 1000 ms, the rest a
multiple of the first's time (--answer-timeout MS: each query that long).
Prints one line per printer, sorted by address: address, model, serial,
firmware and its status in a word (the worst condition: paper-end,
cover-open, cutter-error, offline, ..., paper-near-end; or ready); an open
port that answers nothing is listed apart, never as a printer. Each address
is asked once, however the subnets overlap.

A scan is a deliberate act: discover scans only the subnets it is given,
and one larger than /20 (4096 addresses) needs --large. Scan only networks
you look after.

--parallel raises this process's limit of open files (ulimit -n) as far as
the hard limit lets it, and scans fewer at a time, with a note, past that.

Values:
)" + options +
         R"(
--report json gives one "found" record per open port, then one "scan" record.
A scan cut short (Ctrl+C, or this machine out of descriptors) says so on
standard error and ends its list with a "# partial" line.
Exit status: 0 a printer answered, 1 none did or the scan failed on this
machine, 2 a bad command line, 130/143 interrupted.
Example: printset discover --subnet 10.0.0.0/24 --inventory > tills.txt
)";
}

int RunDiscoverCommand(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  // Read from the raw words before parsing, so even a refused command line answers with a JSON
  // record.
  const bool json = WantsJson(words);
  const auto bad = [&](const std::string& why) {
    return BadCommandLine(kDiscoverCommand, why, json, out, err);
  };
  std::string error;
  const auto c = Parse(words, error);
  if (!c) return bad(error);
  if (c->help) {
    out << DiscoverHelp();
    return 0;
  }
  // Counted before any address is listed: a refused /8 costs nothing.
  const auto size = SubnetsSize(c->subnets, error);
  if (!size) return bad(error);
  // Strictly greater, so a subnet of exactly kLargeScan addresses passes without --large.
  if (*size > kLargeScan && !c->large)
    return bad("the subnets hold " + std::to_string(*size) + " addresses, more than a /20 (" +
               std::to_string(kLargeScan) + "); give --large if you mean to scan them all");
  const auto targets = SubnetsAddresses(c->subnets, error);
  if (!targets) return bad(error);
  ScanOptions options = c->options;
  std::string note;
  // FitParallel may lower parallel to what the open-file limit allows, explaining why in note.
  options.parallel = FitParallel(options.parallel, note);
  if (!note.empty()) err << "printset: note: " << note << std::endl;

  Transfer cancel;
  // SignalCancel ties SIGINT and SIGTERM to this Transfer while it lives; the scan checks the
  // Transfer to stop early.
  SignalCancel signals(cancel);
  // Progress goes only to a terminal and never with JSON, so redirected standard error stays free
  // of carriage returns.
  const bool progress = !json && isatty(STDERR_FILENO);
  const size_t total = targets->addresses.size();
  const ScanResult scan = ScanForPrinters(targets->addresses, options, cancel, [&](size_t done, size_t all) {
    // Updates every 64 addresses and on the last; the leading "\r" rewrites the same line, and the
    // write after the scan clears it with ESC [K.
    if (progress && (done % 64 == 0 || done == all))
      err << "\r" << done << " of " << all << " addresses" << std::flush;
  });
  if (progress) err << "\r\x1b[K" << std::flush;

  int printers = 0;
  std::map<std::string, int> taken;
  // First pass: answering printers only, counted for the exit status and printed in inventory or
  // plain form.
  for (const FoundPrinter& p : scan.found) {
    if (!p.answered) continue;
    ++printers;
    if (c->inventory) {
      out << InventoryName(p, taken) << " " << Target(p) << '\n';
    } else if (!json) {
      out << Target(p) << "  " << FoundValue(p.identity.model) << "  serial " << FoundValue(p.identity.serial)
          << "  firmware " << FoundValue(p.identity.firmware) << "  " << StatusWord(p.status) << '\n';
    }
  }
  // Second pass: with JSON every open port gets a record, answered or not; in plain form the
  // silent ports follow the printers, and the inventory leaves them out.
  for (const FoundPrinter& p : scan.found) {
    if (json) {
      JsonObject record{{"type", "found"}, {"action", "discover"}, {"address", AddressText(p.address)}};
      // The target as a send record names it, port and all.
      SetPlace(record, {"Ethernet", "network", AddressText(p.address) + ":" + std::to_string(p.tcpPort), 0});
      record.Set("printer", p.answered);
      record.Set("model", p.identity.model);
      record.Set("serial", p.identity.serial);
      record.Set("firmware", p.identity.firmware);
      record.Set("maker", p.identity.maker);
      // An unanswered port gets a null status rather than a word.
      record.Set("status", p.answered ? JsonValue(StatusWord(p.status)) : JsonValue());
      record.Set("ready", p.status.Ready());
      WriteRecordLine(out, record);
    } else if (!p.answered && !c->inventory) {
      out << Target(p) << "  " << NoPrinterAnswerText(p.tcpPort) << '\n';
    }
  }
  // Complete only when every address was scanned and no signal arrived.
  const bool complete = scan.Complete(total) && !signals.Signal();
  if (json) {
    WriteRecordLine(
        out, JsonObject{{"type", "scan"},
                        {"action", "discover"},
                        {"addresses", static_cast<uint64_t>(total)},
                        {"scanned", static_cast<uint64_t>(scan.scanned)},
                        {"printers", printers},
                        {"complete", complete},
                        {"error", scan.localError.empty() ? JsonValue() : JsonValue(scan.localError)}});
  } else if (!complete) {
    // A list cut short must not pass for the whole subnet, also where it
    // is kept as an inventory.
    out << "# partial: " << scan.scanned << " of " << total << " addresses scanned\n";
  }
  // Standard output is flushed before the closing messages go to standard error, so they come
  // after the list on a shared terminal.
  out.flush();
  const std::string found = std::to_string(printers) + (printers == 1 ? " printer" : " printers") + " found";
  // A local error takes precedence over a signal and exits 1 even when printers were found.
  if (!scan.localError.empty()) {
    err << "printset: the scan stopped after " << scan.scanned << " of " << total
        << " addresses: " << scan.localError << "; " << found << " until then" << std::endl;
    return 1;
  }
  if (signals.Signal()) {
    err << "printset: " << (signals.Signal() == SIGTERM ? "terminated" : "interrupted") << " after "
        << scan.scanned << " of " << total << " addresses; " << found << " until then, the list is partial"
        << std::endl;
    // 130 or 143, by the signal received.
    return signals.ExitCode();
  }
  if (printers == 0) err << "printset: no printer found on " << total << " addresses" << std::endl;
  return printers > 0 ? 0 : 1;
}

}  // namespace printset
