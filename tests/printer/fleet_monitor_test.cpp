// "printset monitor" as a process over printset-printer's listeners on
// 127.0.0.1: the metrics say what each printer says, follow a change, keep
// a printer busy with another client's job up while the job prints whole,
// count its cuts, show the last apply from the fleet store, read the
// inventory again on SIGHUP and end cleanly on SIGTERM.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>

#include "tests/printer/printer_process.h"
#include "tests/printer/virtual_fleet.h"
#include "tests/support/files.h"

using vptest::Count;
using vptest::Peer;
using vptest::PrinterProcess;
using vptest::Printers;
using namespace std::chrono_literals;
using namespace std::string_literals;

namespace {
// Status stays 0 and body empty when the connection or the status line fails, which callers read
// as nobody answering.
struct HttpAnswer {
  int status = 0;
  std::string body;
};

// One GET over a connection of its own, read to its close.
HttpAnswer Get(int port, const std::string& path) {
  HttpAnswer answer;
  // A new connection per request, so one GET never waits behind another.
  const Peer peer = Peer::Tcp(port);
  if (!peer.Open()) return answer;
  // HTTP/1.0 with Connection: close makes the server close after its answer, which ends the read
  // loop.
  peer.Write("GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  std::string all;
  char buffer[65536];
  // Reads until the peer closes (0) or an error (negative), gathering the whole answer in memory.
  for (ssize_t n; (n = ::read(peer.Fd(), buffer, sizeof buffer)) > 0;)
    all.append(buffer, static_cast<size_t>(n));
  const size_t blank = all.find("\r\n\r\n");
  if (all.rfind("HTTP/1.", 0) != 0 || blank == std::string::npos) return answer;
  // "HTTP/1.x " is nine characters, so the three digits after it are the status: "HTTP/1.0 404 Not
  // Found" gives 404.
  answer.status = std::stoi(all.substr(9, 3));
  answer.body = all.substr(blank + 4);
  return answer;
}

// The value of the series of `name` for the printer, with `more` among its
// labels; none where there is no such series.
std::optional<double> Value(const std::string& metrics, const std::string& name, const std::string& printer,
                            const std::string& more = "") {
  std::istringstream in(metrics);
  for (std::string line; std::getline(in, line);) {
    // Matching the name followed by "{" picks only labelled series of exactly that name, so
    // printset_printer_up does not match printset_printer_up_other{ and unlabelled lines are never
    // returned.
    if (line.rfind(name + "{", 0) != 0) continue;
    // The labels are cut at the last brace so that the value after it is not searched as a label.
    const std::string labels = line.substr(0, line.rfind('}') + 1);
    // The closing quote is part of the match, so printer="a" does not match printer="ab".
    if (labels.find("printer=\"" + printer + "\"") == std::string::npos) continue;
    if (!more.empty() && labels.find(more) == std::string::npos) continue;
    // The value is whatever follows the last space: `printset_printer_up{printer="ready"} 1` gives
    // 1. The first matching line wins.
    return std::stod(line.substr(line.rfind(' ') + 1));
  }
  return std::nullopt;
}

// printset monitor with its log (standard error) read as its output.
class Monitor {
 public:
  explicit Monitor(std::vector<std::string> words, std::vector<std::string> env = {}) {
    // The shell's exec replaces itself with printset, so signals sent to the process reach the
    // monitor directly; $0 is the binary and "$@" the remaining words, and 2>&1 makes the log
    // readable as output.
    words.insert(words.begin(), {"-c", "exec \"$0\" monitor \"$@\" 2>&1", PRINTSET_BINARY});
    process_ = std::make_unique<PrinterProcess>(words, std::move(env), "/bin/sh");
    // The monitor prints the port it really listens on, which matters when --listen asks for port
    // 0; if that line never comes, Port() stays 0 and the tests assert on it.
    const std::smatch serving =
        process_->ReadUntil(std::regex("serving http://127\\.0\\.0\\.1:(\\d+)/metrics"), 30s);
    if (!serving.empty()) port_ = std::stoi(serving[1].str());
  }
  int Port() const { return port_; }
  std::string Metrics() const { return Get(port_, "/metrics").body; }
  // The metrics once `done` holds for them, or after a generous limit.
  std::string MetricsWhen(const std::function<bool(const std::string&)>& done) {
    // The last metrics are returned even when `done` never held, so callers still check what they
    // need.
    const auto end = std::chrono::steady_clock::now() + 60s;
    std::string metrics = Metrics();
    while (!done(metrics) && std::chrono::steady_clock::now() < end) {
      // Draining between requests both paces the polling at about 100 ms and keeps the monitor's
      // output read.
      process_->Drain(100ms);
      metrics = Metrics();
    }
    return metrics;
  }
  // The comma operator drains briefly first, then returns everything read so far.
  const std::string& Log() { return process_->Drain(10ms), process_->Text(); }
  const std::string& LogUntil(const std::string& what) {
    process_->ReadUntil(std::regex(what), 30s);
    return process_->Text();
  }
  void Stop(int signal) const { process_->Stop(signal); }
  int Wait() {
    // The output is read to its end before waiting for the exit.
    process_->ReadToEnd(30s);
    return process_->Wait();
  }

 private:
  std::unique_ptr<PrinterProcess> process_;
  int port_ = 0;
};

class FleetMonitor : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return (temp_.Path() / name).string(); }
  // Line i pairs names[i] with printer i's target, one "name target" per line; there must be no
  // more names than printers.
  std::string Inventory(const Printers& printers, const std::vector<std::string>& names) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) text += names[i] + " " + printers.Target(i) + "\n";
    std::ofstream(Path("fleet.inventory")) << text;
    return Path("fleet.inventory");
  }
  // Sets each printer's state and waits until the printers said so; one
  // left online says nothing.
  static void States(Printers& printers, const std::vector<std::string>& states) {
    // Printers start online, so only the others are told to change, and only they log a state line
    // to wait for.
    size_t changes = 0;
    for (size_t i = 0; i < states.size(); ++i) {
      if (states[i] == "online") continue;
      printers.Say(printers.Target(i) + " state " + states[i]);
      ++changes;
    }
    // Each changed printer logs one "== state: " line, so waiting for `changes` of them means
    // every printer has taken its state.
    printers.LogUntil([&](const std::string& log) { return Count(log, "== state: ") >= changes; });
  }

  TempDir temp_{"printset-monitor"};
};
}  // namespace

TEST_F(FleetMonitor, SaysWhatEachPrinterSaysAndFollowsAChange) {
  Printers printers(6);
  const std::vector<std::string> names = {"ready", "near", "out", "open", "off", "mute"};
  States(printers, {"online", "paper-near-end", "paper-end", "cover-open", "offline", "silent"});
  Monitor monitor({"--inventory", Inventory(printers, names), "--listen", "127.0.0.1:0", "--interval", "1",
                   "--answer-timeout", "300", "--no-state"});
  ASSERT_NE(monitor.Port(), 0) << monitor.Log();
  // An empty optional is below any number, so a printer with no polls series yet keeps the wait
  // going.
  std::string metrics = monitor.MetricsWhen([&](const std::string& m) {
    return std::all_of(names.begin(), names.end(), [&](const std::string& n) {
      return Value(m, "printset_printer_polls_total", n) >= 1;
    });
  });

  struct Expected {
    const char* name;
    // A ready of -1 means the series must be absent: a printer that never answers has no readiness
    // to report.
    double up, ready;
    const char* condition;  // the one set, where the printer answers
  };
  for (const Expected& e : {Expected{"ready", 1, 1, nullptr}, Expected{"near", 1, 0, "paper-near-end"},
                            Expected{"out", 1, 0, "paper-end"}, Expected{"open", 1, 0, "cover-open"},
                            Expected{"off", 1, 0, "offline"}, Expected{"mute", 0, -1, nullptr}}) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(Value(metrics, "printset_printer_up", e.name), e.up);
    EXPECT_EQ(Value(metrics, "printset_printer_busy", e.name), 0);
    if (e.ready >= 0) {
      EXPECT_EQ(Value(metrics, "printset_printer_ready", e.name), e.ready);
    } else {
      EXPECT_EQ(Value(metrics, "printset_printer_ready", e.name), std::nullopt);
    }
    if (e.condition) {
      EXPECT_EQ(Value(metrics, "printset_printer_condition", e.name, "condition=\""s + e.condition + "\""),
                1);
    }
  }
  // The other conditions of an answering printer are present at 0.
  EXPECT_EQ(Value(metrics, "printset_printer_condition", "ready", "condition=\"paper-end\""), 0);
  // For the silent printer, no condition series exist at all.
  EXPECT_EQ(Value(metrics, "printset_printer_condition", "mute", "condition=\"paper-end\""), std::nullopt);
  // Every poll of the silent printer fails, so its error count equals its poll count.
  EXPECT_EQ(Value(metrics, "printset_printer_poll_errors_total", "mute"),
            Value(metrics, "printset_printer_polls_total", "mute"));
  // Who it is, as GS I answers: the listener's own serial.
  EXPECT_NE(metrics.find("printset_printer_info{printer=\"ready\",target=\"" + printers.Target(0) +
                         "\",maker=\"printset\",model=\"printset-printer\",serial=\"VP"),
            std::string::npos)
      << metrics;
  // The newlines around it make this the exact unlabelled series with the value 6, one per
  // inventory line.
  EXPECT_NE(metrics.find("\nprintset_monitor_printers 6\n"), std::string::npos);

  // The page: what is wrong where, the ones that need a hand first.
  const HttpAnswer page = Get(monitor.Port(), "/");
  EXPECT_EQ(page.status, 200);
  // The page lists the printer out of paper before the ready one.
  EXPECT_LT(page.body.find(">out<"), page.body.find(">ready<")) << page.body;
  EXPECT_NE(page.body.find("paper end"), std::string::npos) << page.body;
  EXPECT_EQ(Get(monitor.Port(), "/nothing").status, 404);

  // The ready one runs out of paper: seen by its first poll after.
  const double before = *Value(metrics, "printset_printer_polls_total", "ready");
  printers.Say(printers.Target(0) + " state paper-end");
  // The five changes made by States plus this one give six state lines once the switch has
  // happened.
  printers.LogUntil([&](const std::string& log) { return Count(log, "== state: ") >= 6; });
  // The poll count right after the switch is the baseline for the bound below; `before` is shown
  // only if that check fails.
  const double switched = *Value(monitor.Metrics(), "printset_printer_polls_total", "ready");
  metrics = monitor.MetricsWhen(
      [](const std::string& m) { return Value(m, "printset_printer_ready", "ready") == 0; });
  EXPECT_EQ(Value(metrics, "printset_printer_condition", "ready", "condition=\"paper-end\""), 1);
  // A poll in flight at the switch may still have read the old state.
  EXPECT_LE(*Value(metrics, "printset_printer_polls_total", "ready"), switched + 2) << before;
  // The monitor logs each change as name, target and old -> new state.
  EXPECT_NE(monitor.Log().find("ready " + printers.Target(0) + ": ready -> paper-end"), std::string::npos)
      << monitor.Log();
}

TEST_F(FleetMonitor, PromtoolAcceptsTheExposition) {
  // Without promtool the exposition cannot be checked, so the test is skipped.
  if (!std::filesystem::exists("/usr/bin/promtool"))
    GTEST_SKIP() << "promtool (Debian's prometheus) is not installed";
  Printers printers(2);
  States(printers, {"online", "paper-near-end"});
  // A name with the characters a label value must escape.
  std::ofstream(Path("odd.inventory"))
      << "\"till \\1\" " << printers.Target(0) << "\nnear " << printers.Target(1) << "\n";
  Monitor monitor(
      {"--inventory", Path("odd.inventory"), "--listen", "127.0.0.1:0", "--interval", "1", "--no-state"});
  ASSERT_NE(monitor.Port(), 0) << monitor.Log();
  const std::string metrics = monitor.MetricsWhen([](const std::string& m) {
    // In the exposition the backslash appears doubled, as the label-value escaping requires.
    return m.find("printset_printer_cuts_total{printer=\"near\"") != std::string::npos &&
           m.find("printset_printer_cuts_total{printer=\"till \\\\1\"") != std::string::npos;
  });
  std::ofstream(Path("metrics.txt")) << metrics;
  // The file is passed as $0 and the exit status is echoed, so the status is read from the output
  // instead of from the shell's own exit.
  PrinterProcess promtool(
      {"-c", "promtool check metrics < \"$0\" 2>&1; echo \"exit $?\"", Path("metrics.txt")}, {}, "/bin/sh");
  EXPECT_NE(promtool.ReadToEnd().find("exit 0"), std::string::npos) << promtool.Text() << metrics;
  promtool.Wait();
}

TEST_F(FleetMonitor, ABusyPrinterIsUpAndItsJobPrintsWhole) {
  Printers printers(1);
  Monitor monitor({"--inventory", Inventory(printers, {"till"}), "--listen", "127.0.0.1:0", "--interval", "1",
                   "--answer-timeout", "300", "--no-state"});
  ASSERT_NE(monitor.Port(), 0) << monitor.Log();
  // The job starts only once the monitor has seen the printer ready.
  monitor.MetricsWhen([](const std::string& m) { return Value(m, "printset_printer_ready", "till") == 1; });

  // Another program's long job: it holds the printer's connection while it
  // sends, so the monitor's connection waits its turn, unanswered.
  Peer job = Peer::Tcp(std::stoi(printers.Ports()[0]));
  ASSERT_TRUE(job.Open());
  // The job is not finished and its connection stays open, so the printer serves nobody else
  // meanwhile.
  job.Write("first half of a long receipt\n");
  std::string metrics = monitor.MetricsWhen(
      [](const std::string& m) { return Value(m, "printset_printer_busy", "till") == 1; });
  EXPECT_EQ(Value(metrics, "printset_printer_busy", "till"), 1) << metrics;
  EXPECT_EQ(Value(metrics, "printset_printer_up", "till"), 1);
  // A poll left waiting on a busy printer is not counted as an error.
  EXPECT_EQ(Value(metrics, "printset_printer_poll_errors_total", "till"), 0);

  // The s suffix makes a std::string that keeps the embedded zero byte; a plain literal would end
  // there.
  job.Write("second half, then the cut\n\x1DV\x00"s);
  job.Close();
  const std::string& log = printers.LogUntil(
      [](const std::string& l) { return l.find("second half, then the cut") != std::string::npos; });
  const size_t first = log.find("first half of a long receipt"),
               second = log.find("second half, then the cut");
  ASSERT_NE(first, std::string::npos) << log;
  ASSERT_NE(second, std::string::npos) << log;
  // Nothing of the monitor's between the halves: the job printed whole.
  EXPECT_EQ(log.substr(first, second - first).find("status query"), std::string::npos) << log;
  // Busy falls back to 0 once the job's connection has closed and the monitor's query is answered.
  metrics = monitor.MetricsWhen([](const std::string& m) {
    return Value(m, "printset_printer_busy", "till") == 0 && Value(m, "printset_printer_ready", "till") == 1;
  });
  EXPECT_EQ(Value(metrics, "printset_printer_busy", "till"), 0) << metrics;
}

TEST_F(FleetMonitor, CountsCutsAndShowsTheLastApply) {
  Printers printers(2);
  const std::string inventory = Inventory(printers, {"applied", "other"});
  std::ofstream(Path("shop.profile")) << "density dark\n";
  const std::string store = Path("fleet.db");
  // The first printer alone gets the profile.
  std::ofstream(Path("one.inventory")) << "applied " << printers.Target(0) << "\n";
  // The apply runs next to the printers, and its output and exit code come back together.
  const auto [out, exitCode] = printers.RunBeside(
      {"apply", Path("shop.profile"), "--inventory", Path("one.inventory"), "--state", store},
      PRINTSET_BINARY);
  ASSERT_EQ(exitCode, 0) << out;

  // The monitor watches both printers and reads the last applies from the same store.
  Monitor monitor({"--inventory", inventory, "--listen", "127.0.0.1:0", "--interval", "1", "--state", store});
  ASSERT_NE(monitor.Port(), 0) << monitor.Log();
  std::string metrics = monitor.MetricsWhen([](const std::string& m) {
    return Value(m, "printset_printer_cuts_total", "applied", "kind=\"cumulative\"").has_value() &&
           Value(m, "printset_printer_last_apply_timestamp_seconds", "applied").has_value();
  });
  const auto applied = Value(metrics, "printset_printer_last_apply_timestamp_seconds", "applied");
  ASSERT_TRUE(applied) << metrics;
  const double now =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  // The apply happened moments ago; ten minutes of slack allows for a slow machine.
  EXPECT_NEAR(*applied, now, 600);
  // The other printer has no apply in the store, so it has no timestamp series.
  EXPECT_EQ(Value(metrics, "printset_printer_last_apply_timestamp_seconds", "other"), std::nullopt);

  const double cuts = *Value(metrics, "printset_printer_cuts_total", "applied", "kind=\"cumulative\"");
  {
    const Peer job = Peer::Tcp(std::stoi(printers.Ports()[0]));
    ASSERT_TRUE(job.Open());
    // Five cuts; GS r 1 answered in turn says they are done.
    EXPECT_EQ(job.Ask("\x1DV\x00\x1DV\x01\x1DV\x00\x1DV\x00\x1DV\x01\x1Dr\x01"s, 1).size(), 1u);
  }
  metrics = monitor.MetricsWhen([&](const std::string& m) {
    return Value(m, "printset_printer_cuts_total", "applied", "kind=\"cumulative\"") == cuts + 5;
  });
  EXPECT_EQ(Value(metrics, "printset_printer_cuts_total", "applied", "kind=\"cumulative\""), cuts + 5);
  // Here the resettable counter is expected to stand at the same value as the cumulative one.
  EXPECT_EQ(Value(metrics, "printset_printer_cuts_total", "applied", "kind=\"resettable\""), cuts + 5);
}

TEST_F(FleetMonitor, ReadsTheInventoryAgainOnSighupAndEndsOnSigterm) {
  Printers printers(3);
  std::ofstream(Path("fleet.inventory"))
      << "a " << printers.Target(0) << "\nb " << printers.Target(1) << "\n";
  // A store not there yet is looked for, never made.
  Monitor monitor({"--inventory", Path("fleet.inventory"), "--listen", "127.0.0.1:0", "--interval", "1",
                   "--state", Path("later.db")});
  ASSERT_NE(monitor.Port(), 0) << monitor.Log();
  const std::string first = monitor.MetricsWhen([](const std::string& m) {
    return Value(m, "printset_printer_polls_total", "a") >= 1 &&
           Value(m, "printset_printer_polls_total", "b") >= 1;
  });
  const double polled = *Value(first, "printset_printer_polls_total", "a");

  // b leaves, c comes; a keeps what was seen of it.
  std::ofstream(Path("fleet.inventory"))
      << "a " << printers.Target(0) << "\nc " << printers.Target(2) << "\n";
  // Stop sends the signal; SIGHUP makes the monitor read the inventory file again.
  monitor.Stop(SIGHUP);
  std::string metrics = monitor.MetricsWhen([](const std::string& m) {
    // The reload is complete once c has been polled and b's series are gone.
    return Value(m, "printset_printer_polls_total", "c") >= 1 && !Value(m, "printset_printer_up", "b");
  });
  EXPECT_EQ(Value(metrics, "printset_printer_up", "c"), 1) << metrics;
  EXPECT_EQ(Value(metrics, "printset_printer_up", "b"), std::nullopt);
  // a's poll count carries on from before the reload instead of starting over.
  EXPECT_GE(Value(metrics, "printset_printer_polls_total", "a"), polled);
  // One reload so far; the exact line rules out any other count.
  EXPECT_NE(metrics.find("\nprintset_monitor_inventory_reloads_total 1\n"), std::string::npos) << metrics;

  // A broken inventory changes nothing and says so.
  std::ofstream(Path("fleet.inventory")) << "a not-a-target:99999\n";
  monitor.Stop(SIGHUP);
  EXPECT_NE(monitor.LogUntil("cannot read the inventory again").find("cannot read the inventory again"),
            std::string::npos);
  metrics = monitor.Metrics();
  // The failed reload left the previous printers in place.
  EXPECT_EQ(Value(metrics, "printset_printer_up", "c"), 1) << metrics;

  monitor.Stop(SIGTERM);
  EXPECT_EQ(monitor.Wait(), 0) << monitor.Log();
  EXPECT_NE(monitor.Log().find("terminated, stopping"), std::string::npos) << monitor.Log();
  // After the exit nothing accepts the connection, so Get gives its default status of 0.
  EXPECT_EQ(Get(monitor.Port(), "/metrics").status, 0);  // nobody listens any more
  EXPECT_FALSE(std::filesystem::exists(Path("later.db")));
}

TEST_F(FleetMonitor, RefusesWhatItCannotServe) {
  // Port 9 on loopback is only an inventory entry; these runs are expected to stop on their
  // arguments or setup.
  std::ofstream(Path("fleet.inventory")) << "a 127.0.0.1:9\n";
  // A port this test holds.
  const int held = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(::bind(held, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(held, 1), 0);
  ::getsockname(held, reinterpret_cast<sockaddr*>(&addr), &len);
  const std::string busy = "127.0.0.1:" + std::to_string(ntohs(addr.sin_port));

  struct Case {
    std::vector<std::string> words;
    // In this table, argument errors end with 2 and failures while setting up end with 1.
    int exitCode;
    const char* says;
  };
  const std::string inventory = Path("fleet.inventory");
  // A file with the store's name but text inside, for the case where the store cannot be read.
  std::ofstream(Path("damaged.db")) << "not a database, whatever its name says\n";
  for (const Case& c : {
           Case{{"--inventory", inventory}, 2, "--listen"},
           Case{{"--inventory", inventory, "--listen", "127.0.0.1:65536"}, 2, "not a TCP port"},
           Case{{"--inventory", inventory, "--listen", "printers:9464"}, 2, "not an IPv4 address"},
           Case{{"--inventory", inventory, "--listen", "127.0.0.1:0", "--interval", "0"}, 2, "interval"},
           Case{{"--inventory", inventory, "--listen", "127.0.0.1:0", "--ip", "127.0.0.1"}, 2, "--ip"},
           Case{{"--inventory", Path("missing"), "--listen", "127.0.0.1:0"}, 2, "missing"},
           Case{{"--inventory", inventory, "--listen", busy}, 1, "cannot listen on"},
           Case{{"--inventory", inventory, "--listen", "127.0.0.1:0", "--state", Path("damaged.db")},
                1,
                "damaged.db"},
       }) {
    // The same shell wrapper as Monitor, so the error text on standard error is part of the
    // output.
    std::vector<std::string> words = {"-c", "exec \"$0\" monitor \"$@\" 2>&1", PRINTSET_BINARY};
    words.insert(words.end(), c.words.begin(), c.words.end());
    PrinterProcess run(words, {}, "/bin/sh");
    const std::string out = run.ReadToEnd(30s);
    EXPECT_EQ(run.Wait(), c.exitCode) << out;
    // Each case must name what it refused, such as the option or the file.
    EXPECT_NE(out.find(c.says), std::string::npos) << c.says << "\n" << out;
  }
  ::close(held);
}
