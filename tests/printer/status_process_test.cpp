// "printset status", "printset identify" and "printset status --watch" run
// as processes against printset-printer in each of its states, over a
// pseudo-terminal and over TCP on 127.0.0.1, and against a file that never
// answers.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>
#include <chrono>
#include <fstream>
#include <regex>
#include <string>

#include "tests/printer/printer_process.h"
#include "tests/support/files.h"

using vptest::PrinterProcess;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {
// A printer in `state` on a pseudo-terminal and on a TCP port of its own,
// and the settings that lead printset to either.
struct RunningPrinter {
  // Starts the printer headless on TCP port 0, so it binds a free port, and on a pseudo-terminal.
  // It then reads its startup output for the bound port and the pty path. Each match becomes a
  // string before the next ReadUntil, and each is turned into the environment setting that points
  // printset at that endpoint.
  explicit RunningPrinter(const std::string& state)
      : process({"--headless", "--listen", "127.0.0.1:0", "--pty", "--state", state, "--model-id", "66",
                 "--model-name", "VP 80", "--firmware", "2.01"}) {
    const std::smatch port = process.ReadUntil(std::regex("listening on 127\\.0\\.0\\.1:(\\d+)\\n"));
    if (!port.empty()) tcp = {"PRINTSET_NET_PORT=" + port[1].str()};
    const std::smatch pty = process.ReadUntil(std::regex("serial port (/dev/\\S+)\\n"));
    if (!pty.empty()) serial = {"PRINTSET_COM2=" + pty[1].str()};
  }
  // Up is false if either startup line never appeared. The tests assert it before they use tcp or
  // serial.
  bool Up() const { return !tcp.empty() && !serial.empty(); }

  PrinterProcess process;
  std::vector<std::string> tcp, serial;
};

struct Channel {
  const char* name;
  // A pointer to the RunningPrinter member holding this channel's environment, applied as
  // printer.*channel.env.
  std::vector<std::string> RunningPrinter::*env;
  std::vector<std::string> words;
};
const Channel kChannels[] = {
    {"TCP", &RunningPrinter::tcp, {"--port", "Ethernet", "--ip", "127.0.0.1"}},
    {"pty", &RunningPrinter::serial, {"--port", "COM2", "--baud", "19200"}},
};

struct Printset {
  std::string out;
  // Stays -1 only if Wait is never reached.
  int exitCode = -1;
  // Time from before the process starts until after it exits, which the time-out checks use.
  Clock::duration took{};
};

// Appends the channel's words to the command words and runs the printset binary with env. It reads
// the output to its end before waiting for the exit code.
Printset RunPrintset(std::vector<std::string> words, const std::vector<std::string>& channel,
                     const std::vector<std::string>& env) {
  words.insert(words.end(), channel.begin(), channel.end());
  const auto start = Clock::now();
  PrinterProcess printset(words, env, PRINTSET_BINARY);
  Printset run;
  run.out = printset.ReadToEnd();
  run.exitCode = printset.Wait();
  run.took = Clock::now() - start;
  return run;
}

bool HasLine(const std::string& text, const std::string& line) {
  // The leading "\n" lets the first line match, and the trailing one makes only whole lines match.
  // For example, "paper end: no" is not found inside "paper end: no answer".
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

// Each state shows in its own condition and keeps the printer from being ready.
TEST(StatusCommand, EachStateShowsItsConditionsAndExitCodeOnBothChannels) {
  // Lists the lines that must each appear whole, and the exit code. Only "online" exits 0; every
  // other state, the paper near end included, exits 1.
  const struct {
    const char* state;
    std::vector<const char*> lines;
    int exitCode;
  } cases[] = {
      {"online", {"offline: no", "cover open: no", "paper end: no", "ready to print"}, 0},
      {"offline", {"offline: yes"}, 1},
      {"cover-open", {"cover open: yes", "cutter error: no"}, 1},
      {"paper-near-end", {"paper near its end: yes", "paper end: no"}, 1},
      {"paper-end", {"paper end: yes"}, 1},
      {"cutter-error", {"cutter error: yes", "cover open: no"}, 1},
      {"recoverable-error", {"error that recovers by itself: yes"}, 1},
      {"silent", {"offline: no answer", "paper end: no answer", "no answer"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    // A fresh printer for each state, queried over both channels.
    RunningPrinter printer(c.state);
    ASSERT_TRUE(printer.Up()) << printer.process.Text();
    for (const Channel& channel : kChannels) {
      SCOPED_TRACE(channel.name);
      const Printset run = RunPrintset({"status"}, channel.words, printer.*channel.env);
      EXPECT_EQ(run.exitCode, c.exitCode) << run.out;
      for (const char* line : c.lines) EXPECT_TRUE(HasLine(run.out, line)) << line << "\n" << run.out;
      if (c.exitCode != 0) {
        EXPECT_FALSE(HasLine(run.out, "ready to print")) << run.out;
      }
      // A silent printer is given up on within the time-out, never waited for.
      EXPECT_LT(run.took, 20s);
    }
  }
}

TEST(StatusCommand, IdentifyPrintsTheConfiguredModelAndFirmware) {
  RunningPrinter printer("online");
  ASSERT_TRUE(printer.Up()) << printer.process.Text();
  for (const Channel& channel : kChannels) {
    SCOPED_TRACE(channel.name);
    const Printset run = RunPrintset({"identify"}, channel.words, printer.*channel.env);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    for (const char* line : {"model id: 66", "firmware: 2.01", "model name: VP 80"})
      EXPECT_TRUE(HasLine(run.out, line)) << line << "\n" << run.out;
  }
  // The silent printer is asked over TCP only. It exits 1 and reports each field as "no answer".
  RunningPrinter silent("silent");
  ASSERT_TRUE(silent.Up()) << silent.process.Text();
  const Printset run = RunPrintset({"identify"}, kChannels[0].words, silent.tcp);
  EXPECT_EQ(run.exitCode, 1) << run.out;
  EXPECT_TRUE(HasLine(run.out, "model id: no answer")) << run.out;
  EXPECT_TRUE(HasLine(run.out, "firmware: no answer")) << run.out;
}

TEST(StatusCommand, JsonReportHoldsEveryConditionAndTheRawReplies) {
  RunningPrinter printer("paper-end");
  ASSERT_TRUE(printer.Up()) << printer.process.Text();
  const Printset run = RunPrintset({"status", "--report", "json"}, kChannels[0].words, printer.tcp);
  EXPECT_EQ(run.exitCode, 1) << run.out;
  QJsonParseError error;
  const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(run.out), &error).object();
  ASSERT_EQ(error.error, QJsonParseError::NoError) << run.out;
  EXPECT_EQ(o["type"].toString(), "status");
  EXPECT_TRUE(o["answered"].toBool());
  EXPECT_FALSE(o["ready"].toBool());
  const QJsonObject conditions = o["conditions"].toObject();
  // The report holds 13 conditions, and every one must be a bool, not null, because this printer
  // answered.
  EXPECT_EQ(conditions.size(), 13);
  for (const QString& name : conditions.keys()) EXPECT_TRUE(conditions[name].isBool()) << name.toStdString();
  EXPECT_TRUE(conditions["paper-end"].toBool());
  EXPECT_FALSE(conditions["cover-open"].toBool());
  // Four status bytes, each with its fixed bits.
  EXPECT_TRUE(
      std::regex_match(o["raw"].toString().toStdString(), std::regex("(1|3|5|7)[26AE]( [1357][26AE]){3}")))
      << run.out;
}

TEST(StatusCommand, ABadCommandLineAsksNothing) {
  for (const std::vector<std::string>& words :
       std::vector<std::vector<std::string>>{{"status", "now"},
                                             {"status", "--watch=yes"},
                                             {"identify", "--watch"},
                                             {"status", "--port", "COM9"}}) {
    SCOPED_TRACE(words[1]);
    // No channel words or environment are passed. Each command line must exit 2 with nothing on
    // output.
    const Printset run = RunPrintset(words, {}, {});
    EXPECT_EQ(run.exitCode, 2) << run.out;
    EXPECT_EQ(run.out, "");
  }
}

// A regular file in place of the parallel port takes the queries and never answers.
TEST(StatusCommand, AFileThatNeverAnswersIsNoAnswerWithinTheTimeOut) {
  TempDir temp("printset-status");
  const auto file = temp.Path() / "lpt1";
  // Creates an empty regular file. PRINTSET_LPT1 points LPT1 at it, so the queries are written
  // there and nothing ever comes back.
  std::ofstream(file).flush();
  const Printset run = RunPrintset({"status", "--port", "LPT1"}, {}, {"PRINTSET_LPT1=" + file.string()});
  EXPECT_EQ(run.exitCode, 1) << run.out;
  EXPECT_TRUE(HasLine(run.out, "no answer")) << run.out;
  EXPECT_LT(run.took, 20s);
}

TEST(StatusCommand, WatchPrintsALineAtEachChangeUntilInterrupted) {
  RunningPrinter printer("online");
  ASSERT_TRUE(printer.Up()) << printer.process.Text();
  // A new watch process for each signal. Either signal must end it with exit code 0.
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    std::vector<std::string> words = {"status", "--watch"};
    words.insert(words.end(), kChannels[0].words.begin(), kChannels[0].words.end());
    PrinterProcess watch(words, printer.tcp, PRINTSET_BINARY);
    // The first line must be the ready line.
    EXPECT_FALSE(watch.ReadUntil(std::regex("^ready to print\\n")).empty()) << watch.Text();
    printer.process.Say("state cover-open");
    // The control line goes to the printer's standard input, and the watch must then report the
    // cover as its next line.
    EXPECT_FALSE(watch.ReadUntil(std::regex("\\nnot ready: .*cover open.*\\n")).empty()) << watch.Text();
    printer.process.Say("state online");
    EXPECT_FALSE(watch.ReadUntil(std::regex("cover open.*\\nready to print\\n")).empty()) << watch.Text();
    // One line a change, not one a reading.
    EXPECT_EQ(std::count(watch.Text().begin(), watch.Text().end(), '\n'), 3) << watch.Text();
    watch.Stop(signal);
    EXPECT_EQ(watch.Wait(), 0);
  }
}
}  // namespace

// A printer that answers late: the reading holds its answers or says which
// went unanswered, never a late answer taken for another query's.
TEST(StatusCommand, ALateAnswerIsNeverTakenForAnotherQuerys) {
  // A printer that delays every reply. The cases expect the default answer time-out to let a 550
  // ms delay through but not a 1500 ms one, while --answer-timeout 3000 lets 1500 ms through.
  const struct {
    const char* delay;
    std::vector<std::string> options;
    bool answered;
  } cases[] = {
      {"550", {}, true},
      {"1500", {}, false},
      {"1500", {"--answer-timeout", "3000"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.delay) + " ms");
    // TCP only, with the printer out of paper, so an answered reading also exits 1.
    PrinterProcess printer(
        {"--headless", "--listen", "127.0.0.1:0", "--state", "paper-end", "--reply-delay", c.delay});
    const std::smatch port = printer.ReadUntil(std::regex("listening on 127\\.0\\.0\\.1:(\\d+)\\n"));
    ASSERT_FALSE(port.empty()) << printer.Text();
    std::vector<std::string> words = {"status", "--report", "json"};
    words.insert(words.end(), c.options.begin(), c.options.end());
    const Printset run = RunPrintset(words, kChannels[0].words, {"PRINTSET_NET_PORT=" + port[1].str()});
    EXPECT_EQ(run.exitCode, 1) << run.out;
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(run.out), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << run.out;
    EXPECT_EQ(o["answered"].toBool(), c.answered) << run.out;
    const QJsonObject conditions = o["conditions"].toObject();
    // Out of paper and nothing else that printer would say.
    for (const char* never : {"cutter-error", "paper-fed-by-button", "cover-open", "unrecoverable-error"})
      EXPECT_NE(conditions[never].toVariant(), QVariant(true)) << never << ": " << run.out;
    // Answered, paper-end must be true. Unanswered, every condition must be null rather than
    // false.
    if (c.answered)
      EXPECT_TRUE(conditions["paper-end"].toBool()) << run.out;
    else
      for (const QString& name : conditions.keys())
        EXPECT_TRUE(conditions[name].isNull()) << name.toStdString();
  }
}
