// printset status of a fleet and printset check as processes, with
// printset-printer in one state or another as the printers on 127.0.0.1.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <regex>

#include "tests/printer/printer_process.h"
#include "tests/printer/virtual_fleet.h"
#include "tests/support/files.h"

using vptest::PrinterProcess;
using vptest::Printers;

namespace {
struct Result {
  std::string out;
  int exitCode = -1;
};

// Reads the output to its end before waiting, so `out` holds everything the process wrote before
// `exitCode` is taken.
Result Printset(std::vector<std::string> words, std::vector<std::string> env = {}) {
  PrinterProcess p(std::move(words), std::move(env), PRINTSET_BINARY);
  Result r;
  r.out = p.ReadToEnd();
  r.exitCode = p.Wait();
  return r;
}

// A printer in each state, each a printset-printer of its own.
class FleetStatus : public ::testing::Test {
 protected:
  struct Till {
    std::string name, state;
    // Each till owns its own printer process, which lives as long as the fixture.
    std::unique_ptr<Printers> printer;
  };
  FleetStatus() {
    // Indices are fixed by this list: 0 front online, 1 back paper-near-end, 2 kitchen paper-end,
    // 3 bar cover-open, 4 office offline, 5 cellar silent. The tests below refer to tills by these
    // numbers.
    for (const auto& [name, state] :
         std::vector<std::pair<std::string, std::string>>{{"front", "online"},
                                                          {"back", "paper-near-end"},
                                                          {"kitchen", "paper-end"},
                                                          {"bar", "cover-open"},
                                                          {"office", "offline"},
                                                          {"cellar", "silent"}})
      tills_.push_back(
          {name, state, std::make_unique<Printers>(1, std::vector<std::string>{"--state", state})});
  }
  // Each `Printers` here holds a single printer, so its target is always at index 0.
  std::string Target(size_t i) const { return tills_[i].printer->Target(0); }
  // Lines follow the order of `which`, after one comment line. For example, {1, 0} writes "back
  // <target>" and then "front <target>". Every call rewrites the same tills.txt and returns its
  // path.
  std::string Inventory(const std::vector<size_t>& which) {
    std::string text = "# the shop\n";
    for (size_t i : which) text += tills_[i].name + " " + Target(i) + "\n";
    const std::string path = (temp_.Path() / "tills.txt").string();
    std::ofstream(path) << text;
    return path;
  }

  // Declared before `tills_`, so the printers are destroyed before the temporary directory.
  TempDir temp_{"printset-fleet-status"};
  std::vector<Till> tills_;
};
}  // namespace

TEST_F(FleetStatus, EachPrinterInInventoryOrderThenTheCounts) {
  // The reversed order checks that output follows the inventory rather than the fixture's order.
  const std::string inventory = Inventory({5, 4, 3, 2, 1, 0});
  const Result r = Printset({"status", "--inventory", inventory, "--answer-timeout", "300"});
  // Exit code 1 because some printers cannot print.
  EXPECT_EQ(r.exitCode, 1) << r.out;
  const std::vector<std::string> expected = {
      "cellar " + Target(5) + ": no-answer",
      "office " + Target(4) + ": offline (offline",
      "bar " + Target(3) + ": cover-open (offline, cover open)",
      "kitchen " + Target(2) + ": paper-end (",
      "back " + Target(1) + ": paper-near-end (paper near its end)",
      "front " + Target(0) + ": ready",
      "1 ready, 1 near end, 1 paper end, 1 cover open, 1 offline, 1 no answer",
  };
  std::istringstream lines(r.out);
  std::string line;
  for (const std::string& start : expected) {
    ASSERT_TRUE(std::getline(lines, line)) << r.out;
    // `rfind(start, 0) == 0` means the line begins with `start`, so the reasons in parentheses
    // need only a prefix.
    EXPECT_EQ(line.rfind(start, 0), 0u) << "wanted " << start << "\n" << r.out;
  }
  // Six printer lines and one line of counts, with nothing after them.
  EXPECT_FALSE(std::getline(lines, line)) << r.out;
}

// Paper near its end still prints: a warning, not a failure.
TEST_F(FleetStatus, ExitsZeroWhenEveryPrinterCanPrint) {
  // Only the online and near-end tills are included, so every printer can print.
  const Result nearEnd =
      Printset({"status", "--ip", Target(0), "--ip", Target(1), "--report", "json", "--parallel", "1"});
  EXPECT_EQ(nearEnd.exitCode, 0) << nearEnd.out;
  EXPECT_NE(nearEnd.out.find("\"type\":\"printer-status\",\"action\":\"status\",\"name\":\"" + Target(1)),
            std::string::npos)
      << nearEnd.out;
  EXPECT_NE(nearEnd.out.find("\"condition\":\"paper-near-end\""), std::string::npos) << nearEnd.out;
  // The counts must appear in this key order, with paper end at 0.
  EXPECT_NE(nearEnd.out.find("\"ready\":1,\"near end\":1,\"paper end\":0"), std::string::npos) << nearEnd.out;

  // A printer that refuses the connection is no answer, and a failure.
  const Result refused = Printset({"status", "--ip", Target(0), "--ip", "127.0.0.1:1"});
  EXPECT_EQ(refused.exitCode, 1) << refused.out;
  // A printer given only by `--ip` is named by its target, so the address appears twice.
  EXPECT_NE(refused.out.find("127.0.0.1:1 127.0.0.1:1: no-answer ("), std::string::npos) << refused.out;
}

TEST_F(FleetStatus, BadInputExitsWithTwoAndAsksNobody) {
  for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
           {"status", "--inventory", (temp_.Path() / "missing.txt").string()},
           {"status", "--inventory", Inventory({0}), "--ip", Target(1)},
           {"status", "--ip", Target(0), "--ip", Target(1), "--port", "COM3"},
           {"status", "--ip", Target(0), "--ip", Target(1), "--dry-run"},
           {"status", "--ip", Target(0), "--ip", Target(0)},
           {"status", "--ip", Target(0), "--ip", Target(1), "--parallel", "0"},
       }) {
    const Result r = Printset(words);
    // The last word identifies each case in a failure message. Every case must print nothing at
    // all.
    EXPECT_EQ(r.exitCode, 2) << words.back() << ": " << r.out;
    EXPECT_EQ(r.out, "") << words.back();
  }
}

// One --ip is the status action as it always was.
TEST_F(FleetStatus, OneAddressKeepsTheSingleReading) {
  // With no port in `--ip`, the port comes from `PRINTSET_NET_PORT`, here till 0's listener.
  const Result one =
      Printset({"status", "--ip", "127.0.0.1"}, {"PRINTSET_NET_PORT=" + tills_[0].printer->Ports()[0]});
  EXPECT_EQ(one.exitCode, 0) << one.out;
  EXPECT_NE(one.out.find("cover open: no\n"), std::string::npos) << one.out;
  EXPECT_NE(one.out.find("ready to print\n"), std::string::npos) << one.out;
}

TEST_F(FleetStatus, CheckSpeaksAsAMonitoringPlugin) {
  struct Case {
    size_t till;
    int exitCode;
    std::string line;
  };
  // `regex_match` must cover the whole output, including the time in seconds with three decimals.
  // Exit codes 0 to 3 go with OK, WARNING, CRITICAL and UNKNOWN.
  for (const Case& c : std::vector<Case>{
           {0, 0, "PRINTER OK - ready \\| time=\\d+\\.\\d{3}s;;;0\n"},
           {1, 1, "PRINTER WARNING - paper-near-end \\(paper near its end\\) \\| time=\\d+\\.\\d{3}s;;;0\n"},
           {2, 2, "PRINTER CRITICAL - paper-end \\(.*paper end\\) \\| time=\\d+\\.\\d{3}s;;;0\n"},
           {3, 2, "PRINTER CRITICAL - cover-open \\(offline, cover open\\) \\| time=\\d+\\.\\d{3}s;;;0\n"},
           {5, 3, "PRINTER UNKNOWN - no-answer \\| time=\\d+\\.\\d{3}s;;;0\n"},
       }) {
    const Result r = Printset({"check", "--ip", Target(c.till), "--answer-timeout", "300"});
    EXPECT_EQ(r.exitCode, c.exitCode) << tills_[c.till].state << ": " << r.out;
    EXPECT_TRUE(std::regex_match(r.out, std::regex(c.line))) << tills_[c.till].state << ": " << r.out;
  }
  // A bad command line is UNKNOWN too, never the program's usual 2.
  const Result bad = Printset({"check", "--ip", Target(0), "--no-such-option"});
  // A bad option exits with 3 here, where `status` exits with 2.
  EXPECT_EQ(bad.exitCode, 3) << bad.out;
  EXPECT_EQ(bad.out.rfind("PRINTER UNKNOWN - bad command line: ", 0), 0u) << bad.out;
  const Result refused = Printset({"check", "--ip", "127.0.0.1:1"});
  EXPECT_EQ(refused.exitCode, 3) << refused.out;
  EXPECT_EQ(refused.out.rfind("PRINTER UNKNOWN - no-answer (", 0), 0u) << refused.out;
}

// Watching a fleet: each printer once, then only the one that changed,
// each line after its time.
TEST_F(FleetStatus, WatchTellsEachChangeWithItsTime) {
  PrinterProcess watch({"status", "--inventory", Inventory({0, 1}), "--watch"}, {}, PRINTSET_BINARY);
  // A UTC timestamp with milliseconds, followed by a space, which must come before each watch
  // line.
  const std::string time = "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z ";
  // Waiting for back's line means the first round has reported both tills.
  watch.ReadUntil(std::regex("back \\S+: paper-near-end[^\\n]*\\n"));
  EXPECT_TRUE(
      std::regex_search(watch.Text(), std::regex("(^|\\n)" + time + "front " + Target(0) + ": ready\\n")))
      << watch.Text();
  // Changes till 0's state while the watch keeps running.
  tills_[0].printer->Say("state paper-end");
  watch.ReadUntil(std::regex("front \\S+: paper-end[^\\n]*\\n"));
  EXPECT_TRUE(std::regex_search(watch.Text(), std::regex(time + "front " + Target(0) + ": paper-end")))
      << watch.Text();
  // Back did not change, so its line appears only once, from the first round.
  EXPECT_EQ(vptest::Count(watch.Text(), "back "), 1u) << watch.Text();
  watch.Stop(SIGINT);
  // It ends with the last round: a printer out of paper.
  EXPECT_EQ(watch.Wait(), 1) << watch.Text();
}
