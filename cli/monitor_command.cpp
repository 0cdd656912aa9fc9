/*
 * Implements printset monitor. It parses and checks the options, reads the inventory, then runs a
 * FleetPoller that asks each printer on an interval while an HttpServer renders the poller's
 * snapshot as /metrics or as an HTML page. The main thread blocks SIGHUP, SIGINT and SIGTERM
 * before the poller or server exists, then waits for them with sigwait. SIGHUP rereads the
 * inventory and hands it to the poller, while the other two signals end the loop and leave the try
 * block, destroying the server and then the poller. Changes of status and the end of the first
 * full round are logged to err through a mutex-guarded Log.
 */
#include "cli/monitor_command.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>

#include "actions/words.h"
#include "cli/command_line.h"
#include "cli/subcommands.h"
#include "engine/fleet_poll.h"
#include "engine/report.h"
#include "monitor/http_server.h"
#include "monitor/metrics.h"

namespace printset {

namespace {
struct MonitorCommand {
  std::string inventory, listen, state;
  bool noState = false, help = false;
  // Carries the parallel count, interval and timeouts straight to FleetPoller; storePath is added
  // later in RunMonitorCommand.
  FleetPollOptions options;
};

std::optional<MonitorCommand> Parse(const std::vector<std::string>& words, std::string& error) {
  MonitorCommand c;
  // Help is answered before any other check, so --help prints even beside bad values.
  c.help = AsksHelp(words);
  if (c.help) return c;
  // Refused before the row is parsed, with a reason that points to the inventory instead of the
  // parser's own message.
  if (const auto option = OptionAmong(words, {"--port", "--baud", "--ip"})) {
    error = *option + " has no place in monitor: the inventory names each printer";
    return std::nullopt;
  }
  const auto v =
      ParseActionWords(MonitorRow(), std::vector<std::string>(words.begin() + 1, words.end()), error);
  if (!v) return std::nullopt;
  c.inventory = v->Text("inventory");
  c.listen = v->Text("listen");
  c.state = v->Text("state");
  c.noState = v->Flag("no-state");
  c.options.parallel = v->Int("parallel");
  c.options.interval = std::chrono::seconds(v->Int("interval"));
  if (!ReadFleetTimeouts(*v, c.options, error)) return std::nullopt;
  // Both given at once is refused rather than letting one quietly win.
  if (c.noState && !c.state.empty()) {
    error = "--state and --no-state say opposite things";
    return std::nullopt;
  }
  // An empty text counts as not given; monitor cannot run without both values.
  if (c.inventory.empty() || c.listen.empty()) {
    error = "monitor needs --inventory FILE and --listen ADDRESS:PORT";
    return std::nullopt;
  }
  return c;
}

// One line at a time on stderr, from the polling threads and the main one.
class Log {
 public:
  explicit Log(std::ostream& err) : err_(err) {}
  // The lock keeps lines from the polling threads and the main thread whole, and std::endl flushes
  // each line while the lock is still held.
  void operator()(const std::string& line) {
    std::lock_guard lock(mutex_);
    err_ << RecordTime() << " " << line << std::endl;
  }

 private:
  std::ostream& err_;
  std::mutex mutex_;
};

std::string Describe(const PolledPrinter& p) {
  // For a busy printer only the condition word is shown; otherwise what is wrong follows in
  // parentheses, as "CONDITION (CONDITIONS)".
  const std::string wrong = p.busy ? "" : ConditionsText(p.last);
  return p.Condition() + (wrong.empty() ? "" : " (" + wrong + ")");
}
}  // namespace

const Action& MonitorRow() {
  static const Action row = [] {
    // Bounded from 1 second to 86400, one day.
    Parameter interval =
        Range(Option("interval", ParamKind::Integer, "ask each printer this often", "seconds"), 1, 86400);
    interval.defaultValue = "60";
    Parameter parallel = Range(Option("parallel", ParamKind::Integer, "polls at once", "printers"), 1, 1024);
    // The default shown in help is taken from FleetPollOptions itself, so help and behaviour
    // agree.
    parallel.defaultValue = std::to_string(FleetPollOptions{}.parallel);
    return Action{
        kMonitorCommand,
        "Ask every printer of an inventory on a schedule and serve their status as metrics",
        {Option("inventory", ParamKind::File, "one printer a line: NAME TARGET [--baud N]", "file"),
         Option("listen", ParamKind::Text, "where to serve /metrics and the page /", "address:port"),
         interval, parallel,
         Option("state", ParamKind::File, "the fleet store to read the last apply from", "file"),
         Option("no-state", ParamKind::Flag, "read no fleet store"), RunParameter("stall-timeout"),
         RunParameter("connect-timeout"), RunParameter("answer-timeout"), RunParameter("help")}};
  }();
  return row;
}

std::string MonitorHelp() {
  std::string options;
  for (const Parameter& p : MonitorRow().parameters) options += ParameterLine(p);
  return UsageLines(MonitorRow()) + R"(

Asks every printer of the inventory (as printset apply reads it) for its
status, identity and maintenance counters, one short connection a printer,
every --interval seconds, the printers' turns spread over the interval, and
serves what they said over HTTP until SIGTERM or Ctrl+C:
    /metrics  Prometheus's text format: printset_printer_up, _busy,
              _ready, _condition{condition="paper-end"}, _info{model=,
              serial=, firmware=}, the counters (_cuts_total, ...), the
              time of the last poll and of the last apply, the poll's
              duration and errors
    /         a page with the table of printers, what is wrong, since when
A printer that takes the connection but answers nothing after it has
answered before is busy with another program's job: up, not down. SIGHUP
reads the inventory again; printers of the same name and target keep what
was seen of them. The log goes to standard error.

Values:
)" + options +
         R"(
The last apply comes from the fleet store ($XDG_STATE_HOME/printset/fleet.db,
or --state FILE) where there is one; one not there yet is looked for again
every few seconds, never made.
Exit status: 0 after SIGTERM or SIGINT, 1 the address cannot be served or
the store is there but cannot be read, 2 a bad inventory or command line.
)";
}

int RunMonitorCommand(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  // Monitor has no JSON report, so every refusal is written as text.
  const auto bad = [&](const std::string& why) {
    return BadCommandLine(kMonitorCommand, why, false, out, err);
  };
  std::string error;
  const auto c = Parse(words, error);
  if (!c) return bad(error);
  if (c->help) {
    out << MonitorHelp();
    return 0;
  }
  const auto where = ParseListenAddress(c->listen, error);
  if (!where) return bad(error);
  std::vector<FleetPrinter> printers;
  try {
    printers = ReadInventory(c->inventory);
  } catch (const EBadFleetInput& e) {
    return bad(e.what());
  }
  // Empty inventories are also refused on SIGHUP, so the poller is never left with no printers.
  if (printers.empty()) return bad(c->inventory + ": the inventory names no printer");

  // The signals wait for sigwait below, on this thread alone: blocked here
  // before any thread starts, so that every thread inherits the mask.
  sigset_t signals, saved;
  sigemptyset(&signals);
  for (int s : {SIGHUP, SIGINT, SIGTERM}) sigaddset(&signals, s);
  pthread_sigmask(SIG_BLOCK, &signals, &saved);
  // Restores the caller's mask on every way out of this function, including the catch blocks
  // below.
  struct Restore {
    sigset_t mask;
    ~Restore() { pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
  } restore{saved};

  Log log(err);
  FleetPollOptions options = c->options;
  // --no-state leaves storePath unset; otherwise it is --state or the default store path.
  if (!c->noState) options.storePath = c->state.empty() ? DefaultFleetStorePath() : c->state;
  MonitorFacts facts;
  // Fixed at start; each HTTP request copies these facts and adds the current reload count.
  facts.started = std::chrono::system_clock::now();
  facts.interval = options.interval;
  // Atomic because the request handler reads it while the main thread increments it after each
  // SIGHUP.
  std::atomic<uint64_t> reloads{0};
  try {
    // The first round in counts, once every printer was asked: from then on
    // the metrics name every printer.
    std::mutex firstMutex;
    std::map<StatusGroup, int> firstRound;
    // Counts down once for each printer's first poll; with 3 printers the summary is logged by the
    // third one.
    size_t firstLeft = printers.size();
    const auto firstPoll = [&](const PolledPrinter& p) {
      std::lock_guard lock(firstMutex);
      ++firstRound[GroupOf(p.last)];
      if (--firstLeft != 0) return;
      std::string counts;
      // Walks kStatusGroups so the counts appear in that fixed order, and groups that counted 0
      // are left out.
      for (StatusGroup g : kStatusGroups)
        if (firstRound[g] != 0)
          counts += (counts.empty() ? "" : ", ") + std::to_string(firstRound[g]) + " " + StatusGroupWord(g);
      log("printset monitor: every printer asked once: " + counts);
    };
    FleetPoller poller(std::move(printers), options, DeviceMap::FromEnvironment(),
                       [&](const PolledPrinter& before, const PolledPrinter& after) {
                         // On a first poll "was" is empty, so a differing status is logged without
                         // the "was ->" part.
                         const std::string was = before.polled ? Describe(before) : "";
                         const std::string now = Describe(after);
                         if (was != now)
                           log(after.printer.name + " " + after.printer.target + ": " +
                               (was.empty() ? "" : was + " -> ") + now);
                         // Only a printer's first poll counts toward the first round.
                         if (!before.polled) firstPoll(after);
                       });
    // The handler reads poller snapshots; the server is declared after the poller, so it is
    // destroyed first and never calls into a destroyed poller.
    const HttpServer server(*where, [&](const std::string& path) -> HttpResponse {
      MonitorFacts now = facts;
      now.reloads = reloads.load();
      if (path == "/metrics") return {200, kMetricsContentType, MetricsText(poller.Snapshot(), now)};
      if (path == "/") return {200, "text/html; charset=utf-8", StatusPage(poller.Snapshot(), now)};
      return {404, "text/plain; charset=utf-8", "not found: / and /metrics are served\n"};
    });
    // The port logged is the one the server reports, not the text from --listen.
    log("printset monitor: serving http://" + where->address + ":" + std::to_string(server.Port()) +
        "/metrics, " + std::to_string(poller.Snapshot().size()) + " printers, each asked every " +
        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(options.interval).count()) + " s");
    for (;;) {
      int signal = 0;
      // A failed sigwait is retried rather than treated as a stop.
      if (sigwait(&signals, &signal) != 0) continue;
      // SIGINT and SIGTERM both stop; only the logged word differs.
      if (signal != SIGHUP) {
        log(std::string("printset monitor: ") + (signal == SIGTERM ? "terminated" : "interrupted") +
            ", stopping");
        break;
      }
      try {
        std::vector<FleetPrinter> again = ReadInventory(c->inventory);
        // An empty reread is handled like an unreadable one: logged, and the poller keeps its
        // printers.
        if (again.empty()) throw EBadFleetInput(c->inventory + ": the inventory names no printer");
        const size_t count = again.size();
        poller.Replace(std::move(again));
        // Counted only after Replace succeeds, so the metrics count successful reloads only.
        ++reloads;
        log("printset monitor: inventory read again: " + std::to_string(count) + " printers");
      } catch (const EBadFleetInput& e) {
        log(std::string(
                "printset monitor: cannot read the inventory again, the printers stay as they were: ") +
            e.what());
      }
    }
  } catch (const EFleetStore& e) {
    // A store that exists but cannot be read, or a runtime_error from the server or poller, ends
    // monitor with status 1.
    err << "printset monitor: " << e.what() << std::endl;
    return 1;
  } catch (const std::runtime_error& e) {
    err << "printset monitor: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}

}  // namespace printset
