// What apply records, read back by printset history, and printset forget
// making the next apply send every line again, with printset-printer as the
// printer on 127.0.0.1.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "tests/printer/printer_process.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

using vptest::PrinterProcess;

namespace {
// How many records of each type:outcome ("send:confirmed", "printer:unchanged").
std::map<std::string, int> Counts(const std::string& out) {
  // Each report line is parsed as one JSON object and counted under its type and outcome joined by
  // a colon, so {"type":"send","outcome":"confirmed"} adds one to "send:confirmed".
  std::map<std::string, int> counts;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    // A line that is not JSON gives an empty object, whose missing fields read as empty strings,
    // so such a line is counted under ":".
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
    ++counts[o["type"].toString().toStdString() + ":" + o["outcome"].toString().toStdString()];
  }
  return counts;
}
}  // namespace

// The test chains apply, history, forget and apply against a single virtual printer, and each step
// relies on the fleet store left by the one before.
TEST(FleetHistory, ForgetMakesTheNextApplySendEveryLine) {
  // Port 0 lets the kernel pick a free port; the listener prints the one it got, and the next line
  // reads it from that log.
  PrinterProcess printer({"--headless", "--listen", "127.0.0.1:0", "--serial", "S-5"});
  const std::string port = printer.ReadUntil(std::regex("listening on 127\\.0\\.0\\.1:(\\d+)\\n"))[1].str();
  // An empty port means the listening line never appeared, and the printer's own output is shown
  // instead.
  ASSERT_FALSE(port.empty()) << printer.Text();
  const std::string target = "127.0.0.1:" + port;
  TempDir temp("printset-forget");
  const std::string profile = (temp.Path() / "shop.profile").string();
  const std::string store = (temp.Path() / "fleet.db").string();
  // Two profile lines, so every apply below has exactly two sends to count.
  std::ofstream(profile) << "density dark\nbeeper 2 --time 1\n";
  // Every run gets the same --state store and runs in the temporary directory, so all the commands
  // share one history.
  const auto printset = [&](std::vector<std::string> words) {
    words.insert(words.begin(), PRINTSET_BINARY);
    words.insert(words.end(), {"--state", store});
    return RunProcess(words, {}, temp.Path());
  };
  const auto apply = [&] { return printset({"apply", profile, "--ip", target, "--report", "json"}); };

  const ProcessRun first = apply();
  ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
  // A fresh store has seen nothing, so both lines go out and both are confirmed.
  EXPECT_EQ(Counts(first.out)["send:confirmed"], 2) << first.out;
  const ProcessRun again = apply();
  EXPECT_EQ(again.exitCode, 0) << again.out;
  // The store already holds both lines for this printer, so the second apply sends nothing and
  // reports the printer itself unchanged once.
  EXPECT_EQ(Counts(again.out)["send:unchanged"], 2) << again.out;
  EXPECT_EQ(Counts(again.out)["printer:unchanged"], 1) << again.out;

  // The printer by its serial and by its target; --ip names it after itself.
  for (const std::string& word : {std::string("S-5"), target}) {
    const ProcessRun history = printset({"history", word});
    EXPECT_EQ(history.exitCode, 0) << history.err;
    EXPECT_NE(history.out.find(target + " " + target + " (serial S-5): last applied "), std::string::npos)
        << history.out;
    // Each history entry is a date, a time, the outcome and profile:line; density is flagged as an
    // NV write, and the text must end with the beeper entry.
    EXPECT_TRUE(std::regex_search(history.out, std::regex("\n  \\S+ \\S+  confirmed  " + profile +
                                                          ":1  density  NV write\n  \\S+ \\S+  confirmed  " +
                                                          profile + ":2  beeper\n$")))
        << history.out;
    EXPECT_NE(history.out.find(", 1 NV write today\n"), std::string::npos) << history.out;
  }

  const ProcessRun forget = printset({"forget", "S-5"});
  EXPECT_EQ(forget.exitCode, 0) << forget.err;
  // Forget reports how many stored lines it dropped for S-5: the two from the profile.
  EXPECT_NE(forget.out.find(": 2 lines dropped"), std::string::npos) << forget.out;
  const ProcessRun afresh = apply();
  EXPECT_EQ(afresh.exitCode, 0) << afresh.out;
  // With the store emptied, the third apply behaves like the first one.
  EXPECT_EQ(Counts(afresh.out)["send:confirmed"], 2) << afresh.out;
  EXPECT_EQ(Counts(afresh.out)["send:unchanged"], 0) << afresh.out;
  // Only what was sent since the store forgot it.
  EXPECT_EQ(Counts(printset({"history", "S-5", "--report", "json"}).out)["applied:confirmed"], 2);
}
