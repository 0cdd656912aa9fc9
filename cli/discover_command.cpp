#include "cli/discover_command.h"

#include <unistd.h>

#include <cctype>
#include <csignal>
#include <map>
#include <optional>
#include <ostream>

#include "actions/words.h"
#include "cli/command_line.h"
#include "core/numconv.h"
#include "engine/records.h"
#include "engine/report.h"
#include "link/discover.h"
#include "link/signal_cancel.h"
#include "link/status_text.h"

namespace printset {

namespace {
struct DiscoverCommand {
  std::vector<std::string> subnets;
  ScanOptions options;
  bool large = false, inventory = false, json = false, help = false;
};

std::optional<DiscoverCommand> Parse(const std::vector<std::string>& words, std::string& error) {
  DiscoverCommand c;
  for (size_t i = 1; i < words.size(); ++i) {
    const OptionWord option = SplitOption(words[i]);
    const std::string& word = option.option;
    const auto value = [&] { return OptionValue(option, words, i, error); };
    const auto number = [&](int min, int max, int& slot) {
      const auto v = value();
      if (!v) return false;
      const auto n = TryStrToInt(*v);
      if (!n || *n < min || *n > max) {
        error = word + " takes " + std::to_string(min) + " to " + std::to_string(max) + ", not '" + *v + "'";
        return false;
      }
      slot = *n;
      return true;
    };
    int timeout = static_cast<int>(c.options.connectTimeout.count());
    if (word == "--help" || word == "-h") {
      c.help = true;
    } else if (word == "--subnet") {
      const auto v = value();
      if (!v) return std::nullopt;
      c.subnets.push_back(*v);
    } else if (word == "--tcp-port") {
      if (!number(1, 65535, c.options.tcpPort)) return std::nullopt;
    } else if (word == "--parallel") {
      if (!number(1, 1024, c.options.parallel)) return std::nullopt;
    } else if (word == "--timeout") {
      if (!number(10, 60000, timeout)) return std::nullopt;
      c.options.connectTimeout = std::chrono::milliseconds(timeout);
    } else if (word == "--answer-timeout") {
      if (!ReadOption(value(), ReadAnswerTimeout, c.options.answers, error)) return std::nullopt;
    } else if (word == "--large") {
      c.large = true;
    } else if (word == "--inventory") {
      c.inventory = true;
    } else if (word == "--report") {
      const auto v = value();
      if (!v || !ReadReport(*v, error)) return std::nullopt;
      c.json = true;
    } else {
      error = "'" + words[i] + "' is not an option of discover; see printset discover --help";
      return std::nullopt;
    }
  }
  if (c.help) return c;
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
    if (part == "-") continue;
    if (!name.empty()) name += '-';
    for (char c : part) {
      const unsigned char u = static_cast<unsigned char>(c);
      name += std::isalnum(u) ? static_cast<char>(std::tolower(u)) : '-';
    }
  }
  if (name.empty()) name = "printer-" + AddressText(p.address);
  const int seen = taken[name]++;
  return seen == 0 ? name : name + "-" + std::to_string(seen + 1);
}
}  // namespace

std::string DiscoverHelp() {
  return R"(Usage: printset discover --subnet A.B.C.D/N [--subnet ...] [--tcp-port N]
                        [--parallel N] [--timeout MS] [--answer-timeout MS]
                        [--large] [--inventory | --report json]

Connects to the printer port (9100, or --tcp-port) of every address of the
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

--inventory      print inventory lines for printset apply instead
--report json    one "found" record per open port, then one "scan" record
A scan cut short (Ctrl+C, or this machine out of descriptors) says so on
standard error and ends its list with a "# partial" line.
Exit status: 0 a printer answered, 1 none did or the scan failed on this
machine, 2 a bad command line, 130/143 interrupted.
Example: printset discover --subnet 10.0.0.0/24 --inventory > tills.txt
)";
}

int RunDiscoverCommand(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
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
  if (*size > kLargeScan && !c->large)
    return bad("the subnets hold " + std::to_string(*size) + " addresses, more than a /20 (" +
               std::to_string(kLargeScan) + "); give --large if you mean to scan them all");
  const auto targets = SubnetsAddresses(c->subnets, error);
  if (!targets) return bad(error);
  ScanOptions options = c->options;
  std::string note;
  options.parallel = FitParallel(options.parallel, note);
  if (!note.empty()) err << "printset: note: " << note << std::endl;

  Transfer cancel;
  SignalCancel signals(cancel);
  const bool progress = !json && isatty(STDERR_FILENO);
  const size_t total = targets->addresses.size();
  const ScanResult scan = ScanForPrinters(targets->addresses, options, cancel, [&](size_t done, size_t all) {
    if (progress && (done % 64 == 0 || done == all))
      err << "\r" << done << " of " << all << " addresses" << std::flush;
  });
  if (progress) err << "\r\x1b[K" << std::flush;

  int printers = 0;
  std::map<std::string, int> taken;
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
  for (const FoundPrinter& p : scan.found) {
    if (json) {
      WriteRecordLine(out, JsonObject{{"type", "found"},
                                      {"action", "discover"},
                                      {"address", AddressText(p.address)},
                                      {"port", p.tcpPort},
                                      {"printer", p.answered},
                                      {"model", p.identity.model},
                                      {"serial", p.identity.serial},
                                      {"firmware", p.identity.firmware},
                                      {"maker", p.identity.maker},
                                      {"status", p.answered ? JsonValue(StatusWord(p.status)) : JsonValue()},
                                      {"ready", p.status.Ready()}});
    } else if (!p.answered && !c->inventory) {
      out << Target(p) << "  " << NoPrinterAnswerText(p.tcpPort) << '\n';
    }
  }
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
  out.flush();
  const std::string found = std::to_string(printers) + (printers == 1 ? " printer" : " printers") + " found";
  if (!scan.localError.empty()) {
    err << "printset: the scan stopped after " << scan.scanned << " of " << total
        << " addresses: " << scan.localError << "; " << found << " until then" << std::endl;
    return 1;
  }
  if (signals.Signal()) {
    err << "printset: " << (signals.Signal() == SIGTERM ? "terminated" : "interrupted") << " after "
        << scan.scanned << " of " << total << " addresses; " << found << " until then, the list is partial"
        << std::endl;
    return signals.ExitCode();
  }
  if (printers == 0) err << "printset: no printer found on " << total << " addresses" << std::endl;
  return printers > 0 ? 0 : 1;
}

}  // namespace printset
