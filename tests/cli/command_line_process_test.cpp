// "printset ACTION …" run as its own process: the listing and the help,
// --dry-run, the exit codes, the JSON report, and real sends to a file, a
// pseudo-terminal and a listener on 127.0.0.1.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "actions/action.h"
#include "actions/words.h"
#include "cli/subcommands.h"
#include "tests/support/files.h"
#include "tests/support/own_hosts.h"
#include "tests/support/process.h"
#include "tests/support/pty_pair.h"
#include "tests/support/tcp_listener.h"

using namespace printset;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {
class CommandLine : public ::testing::Test {
 protected:
  // printset with the words; LPT1 leads to the test's file, every other
  // port nowhere unless env maps it. With `hosts`, it looks names up there.
  ProcessRun Run(std::vector<std::string> words, std::vector<std::string> env = {},
                 const OwnHosts* hosts = nullptr) {
    // The binary goes in front as the first word, so callers pass only the action and its options.
    words.insert(words.begin(), PRINTSET_BINARY);
    env.push_back("PRINTSET_LPT1=" + lpt1_.string());
    // Every port except LPT1 points under /nonexistent, so a stray send to one of them fails
    // instead of reaching a device on the machine.
    for (const char* name : {"LPT2", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8"})
      env.push_back(std::string("PRINTSET_") + name + "=/nonexistent/printset-test/" + name);
    // The working directory is the test's temporary directory, so relative paths in profiles, such
    // as big.bin, resolve there.
    return RunProcess(hosts ? hosts->Wrap(words) : words, env, temp_.Path());
  }

  // Each line is parsed on its own. A line that fails still adds an empty object, so the result
  // always has as many entries as the output has lines.
  static std::vector<QJsonObject> JsonLines(const std::string& out) {
    std::vector<QJsonObject> objects;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      QJsonParseError error;
      const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
      EXPECT_EQ(error.error, QJsonParseError::NoError) << line;
      objects.push_back(doc.object());
    }
    return objects;
  }

  // Nothing was written to the parallel port's file.
  bool NothingSent() const { return ReadFile(lpt1_).empty(); }

  // temp_ is declared before lpt1_, so it exists when lpt1_'s initialiser reads its path.
  TempDir temp_{"printset-cli"};
  // The port's device exists, as a printer's would.
  fs::path lpt1_ = [this] {
    const fs::path path = temp_.Path() / "lpt1";
    // Creates an empty file. NothingSent then means an empty file, not a missing one.
    std::ofstream(path).flush();
    return path;
  }();
};
}  // namespace

TEST_F(CommandLine, ActionsListsEveryActionWithItsValuesAndHelpExplainsOne) {
  const ProcessRun list = Run({"actions"});
  EXPECT_EQ(list.exitCode, 0) << list.err;
  for (const Action& a : AllActions()) {
    // Each action id appears indented by two spaces, which is how the listing sets it apart from
    // its description.
    EXPECT_NE(list.out.find("  " + a.id), std::string::npos) << a.id;
    EXPECT_NE(list.out.find(a.description), std::string::npos) << a.id;
  }
  // A parameter's allowed values and default are checked on one exact line, with density as the
  // example.
  EXPECT_NE(list.out.find("density: light|normal|dark (default normal)"), std::string::npos);

  const ProcessRun help = Run({"beeper", "--help"});
  EXPECT_EQ(help.exitCode, 0) << help.err;
  EXPECT_NE(help.out.find("Usage: printset beeper [COUNT] [TIME]"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("count: 0 to 10 (default 3)"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("Example: printset beeper 3 2"), std::string::npos) << help.out;
  // A window's control means nothing on a shell.
  EXPECT_EQ(help.out.find("Form1."), std::string::npos) << help.out;
  // Neither the listing nor the help may send anything.
  EXPECT_TRUE(NothingSent());

  // The program's own help names the command line.
  const ProcessRun programHelp = Run({"--help"});
  EXPECT_EQ(programHelp.exitCode, 0);
  EXPECT_NE(programHelp.out.find("printset ACTION"), std::string::npos);
}

TEST_F(CommandLine, DryRunPrintsTheBytesAndSendsNothing) {
  const ProcessRun run = Run({"print-speed", "300", "--dry-run"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The whole standard output is compared, so the format is one line of spaced hex bytes ending in
  // a newline and nothing more.
  EXPECT_EQ(run.out, "1F 1B 1F 96 01 02 03 11 12 13 33 0D\n");
  EXPECT_TRUE(NothingSent());
  // The forward cut position goes out twice: one line per send.
  const ProcessRun twice = Run({"black-mark-cut-forward", "0", "--dry-run"});
  // Two identical lines mean two separate sends, not one longer write.
  EXPECT_EQ(twice.out, "1D 54 1D 28 46 04 00 02 00 00 00\n1D 54 1D 28 46 04 00 02 00 00 00\n") << twice.err;
}

TEST_F(CommandLine, ABadCommandLineSaysWhatIsAllowedAndSendsNothing) {
  struct Case {
    std::vector<std::string> words;
    const char* says;
  } cases[] = {
      {{"density", "purple"}, "allowed: light|normal|dark"},
      {{"beeper", "11"}, "allowed: 0 to 10"},
      {{"beeper", "-1", "2"}, "allowed: 0 to 10"},
      {{"code-page", "256"}, "allowed: 0 to 255"},
      {{"led-amount", "1234567890"}, "at most 9 characters"},
      {{"black-mark-start-backward", "100.5"}, "allowed: 0 to 100 mm"},
      {{"print-speed", "300", "--colour", "red"}, "unknown option '--colour' for print-speed"},
      {{"print-speed", "300", "--prot", "COM3"}, "did you mean '--port'?"},
      {{"print-speed", "300", "400"}, "too many values"},
      {{"print-spede"}, "did you mean 'print-speed'?"},
      {{"cut", "--port", "COM9"}, "the ports are: LPT1|LPT2|COM1|"},
      {{"cut", "--port", "COM3", "--baud", "1234"}, "the rates are: 2400|4800|"},
      {{"cut", "--baud", "9600"}, "--baud applies to COM ports only; name one with --port"},
      {{"cut", "--ip", "127.0.0.1", "--baud", "9600"}, "--baud applies to COM ports only, not Ethernet"},
      {{"cut", "--port", "COM3", "--ip", "127.0.0.1"},
       "--ip needs Ethernet, but --port COM3 is a serial port"},
      {{"cut", "--port", "COM3", "--port", "COM4"}, "--port is given twice"},
      {{"beeper", "3", "--count", "4"}, "count is given both as '3' and as --count"},
      {{"send-file", "--", "--dry-run", "extra"}, "too many values for send-file: 'extra'"},
      {{"cut", "--stall-timeout", "soon"},
       "'soon' is not allowed for stall-timeout; allowed: 0 to 86400 seconds"},
      {{"cut", "--ip", "192.168.1"}, "'192.168.1' is not an IPv4 address"},
      {{"send-file"}, "send-file needs FILE"},
      {{"cut", "--report", "xml"}, "'xml' is not allowed for report; allowed: json"},
      {{"discover", "--subnet", "127.0.0.0/30", "--tcp-port", "0"}, "allowed: 1 to 65535"},
      {{"discover", "--subnet", "127.0.0.0/30", "--tcp-prot", "9100"}, "did you mean '--tcp-port'?"},
      {{"apply", "shop.profile"}, "apply needs either --inventory FILE or --ip ADDRESS"},
      {{"apply", "shop.profile", "--inventory", "a", "--inventory", "b"}, "--inventory is given twice"},
      {{"completion", "fish"}, "completion takes bash or zsh"},
      {{"actions", "more"}, "actions takes no values"},
      {{"nv-logo-window"}, "opens a window; start printset --service"},
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--prots"}, "did you mean '--ports'?"},
      {{"densty", "dark"}, "unknown action 'densty'; did you mean 'density'?"},
  };
  // Every bad command line exits with 2. Only a substring of stderr is checked, so the wording
  // around it may change, but stdout must stay empty and nothing may be sent.
  for (const Case& c : cases) {
    const ProcessRun run = Run(c.words);
    EXPECT_EQ(run.exitCode, 2) << c.words[0] << ": " << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(NothingSent()) << c.words[0];
  }
}

// A target the run refuses, the dry run refuses in the same words: the
// reading of targets happens before either, and neither sends a byte.
TEST_F(CommandLine, ADryRunRefusesTheTargetsARunRefuses) {
  std::ofstream(temp_.Path() / "p.profile") << "cut\n";
  const std::string profile = (temp_.Path() / "p.profile").string();
  const struct {
    std::vector<std::string> words;
    const char* err;
  } cases[] = {
      {{"cut", "--ip", "127.000.000.010"},
       "--ip: '127.000.000.010' is no printer's address (no leading zeros, not 0.x.x.x)"},
      {{"cut", "--ip", "0.0.0.0"}, "--ip: '0.0.0.0' is no printer's address (no leading zeros, not 0.x.x.x)"},
      {{"cut", "--ip", "127.0.0.1:9100"}, "--ip: '127.0.0.1:9100' is not an IPv4 address or a host name"},
      {{"cut", "--ip", "127.1"}, "--ip: '127.1' is not an IPv4 address or a host name"},
      {{"cut", "--baud", "9600"}, "--baud applies to COM ports only; name one with --port"},
      {{"cut", "--port", "COM3", "--baud", "96000"},
       "'96000' is not a rate; the rates are: 2400|4800|9600|19200|38400|57600|115200"},
      {{"apply", profile, "--ip", "127.0.0.1:0"},
       "--ip: '0' in '127.0.0.1:0' is not a TCP port (1 to 65535)"},
      {{"apply", profile, "--ip", "127.0.0.1:65536"},
       "--ip: '65536' in '127.0.0.1:65536' is not a TCP port (1 to 65535)"},
      {{"apply", profile, "--ip", "127.000.000.010"},
       "--ip: '127.000.000.010' is no printer's address (no leading zeros, not 0.x.x.x)"},
      {{"apply", profile, "--ip", "0.0.0.0:9100"},
       "--ip: '0.0.0.0' is no printer's address (no leading zeros, not 0.x.x.x)"},
      {{"apply", profile, "--ip", "COM3"}, "--ip: 'COM3' is not an IPv4 address or host name[:PORT]"},
  };
  for (const auto& c : cases) {
    // Each case runs once plainly and once with --dry-run appended, and both runs must fail
    // identically.
    for (const bool dry : {false, true}) {
      std::vector<std::string> words = c.words;
      if (dry) words.push_back("--dry-run");
      // Every case has at least three words, so the trace names the third word and whether this is
      // the dry run.
      SCOPED_TRACE(words[2] + (dry ? " --dry-run" : ""));
      const ProcessRun run = Run(words);
      EXPECT_EQ(run.exitCode, 2);
      // stderr is compared whole, so both paths must give exactly one "printset: " line.
      EXPECT_EQ(run.err, "printset: " + std::string(c.err) + "\n");
      EXPECT_EQ(run.out, "");
    }
  }
  EXPECT_TRUE(NothingSent());
}

// --ip takes a host name, looked up once in the test's own hosts file and
// never through DNS: the send goes to its address, and a name without one
// is refused before anything is sent, in a dry run as in a run.
TEST_F(CommandLine, AHostNameOnIpIsLookedUpOnce) {
  // till-b also has a short alias, till-b, which the dry run below uses.
  const OwnHosts hosts(temp_.Path(), "127.0.0.1 till-a.test\n127.0.0.61 till-b.test till-b\n");
  // The test is skipped, not failed, when the hosts file cannot be used on this machine.
  if (!hosts.Unavailable().empty()) GTEST_SKIP() << hosts.Unavailable();
  TcpListener listener;
  // PRINTSET_NET_PORT sends the Ethernet output to the listener's port instead of the printer
  // port.
  const ProcessRun sent = Run({"led-amount", "42.50", "--ip", "till-a.test"},
                              {"PRINTSET_NET_PORT=" + std::to_string(listener.Port())}, &hosts);
  EXPECT_EQ(sent.exitCode, 0) << sent.err;
  // Waits up to five seconds for the send to finish before the received bytes are read.
  ASSERT_TRUE(listener.WaitForClosed(1, 5s));
  EXPECT_EQ(HexDump(listener.AllReceived()), "1B 51 41 34 32 2E 35 30 0D");

  const auto dry = JsonLines(Run({"cut", "--ip", "till-b", "--dry-run", "--report", "json"}, {}, &hosts).out);
  ASSERT_EQ(dry.size(), 1u);
  EXPECT_EQ(dry[0]["target"].toString(), "127.0.0.61:9100");

  for (const bool dryRun : {false, true}) {
    std::vector<std::string> words = {"cut", "--ip", "nowhere.test"};
    if (dryRun) words.push_back("--dry-run");
    const ProcessRun refused = Run(words, {}, &hosts);
    EXPECT_EQ(refused.exitCode, 2);
    // The error ends with the resolver's own message in parentheses and is the same with and
    // without --dry-run.
    EXPECT_EQ(refused.err,
              "printset: --ip: 'nowhere.test' has no IPv4 address (Name or service not known)\n");
    EXPECT_EQ(refused.out, "");
  }
  EXPECT_TRUE(NothingSent());
}

TEST_F(CommandLine, SendsToAFileAPseudoTerminalAndAListener) {
  const ProcessRun toFile = Run({"density", "dark"});
  EXPECT_EQ(toFile.exitCode, 0) << toFile.err;
  // The summary line names the action, the byte counts, the port and the file it was mapped to.
  EXPECT_EQ(toFile.out, "density: 8 of 8 bytes sent over LPT1 (" + lpt1_.string() + ")\n");
  EXPECT_EQ(HexDump(ReadFile(lpt1_)), "1F 1B 1F 60 04 05 06 77");

  PtyPair printer;
  // Lower-case com3 is accepted as a port name.
  const ProcessRun toPty = Run({"print-speed", "300", "--port", "com3", "--baud", "9600"},
                               {"PRINTSET_COM3=" + printer.SlavePath()});
  EXPECT_EQ(toPty.exitCode, 0) << toPty.err;
  // Waits up to five seconds for all twelve bytes.
  EXPECT_EQ(HexDump(printer.Read(5s, 12)), "1F 1B 1F 96 01 02 03 11 12 13 33 0D");
  const termios line = printer.SlaveSettingsDirect();
  // The line settings on the slave side show the rate the program set, so --baud reached the
  // terminal.
  EXPECT_EQ(cfgetospeed(&line), static_cast<speed_t>(B9600));

  TcpListener listener;
  const ProcessRun toNet = Run({"led-amount", "42.50", "--port", "Ethernet", "--ip", "127.0.0.1"},
                               {"PRINTSET_NET_PORT=" + std::to_string(listener.Port())});
  EXPECT_EQ(toNet.exitCode, 0) << toNet.err;
  ASSERT_TRUE(listener.WaitForClosed(1, 5s));
  EXPECT_EQ(HexDump(listener.AllReceived()), "1B 51 41 34 32 2E 35 30 0D");
}

TEST_F(CommandLine, NoticesAndErrorsExitWithOne) {
  // The serial rate command cannot be meant for a parallel port.
  const ProcessRun parallel = Run({"serial-baud", "38400"});
  // A refused notice exits with 1, apart from the 2 used for a malformed command line.
  EXPECT_EQ(parallel.exitCode, 1);
  EXPECT_EQ(parallel.out, "");
  EXPECT_EQ(parallel.err, "printset: serial-baud needs a COM port or Ethernet, not the default port LPT1\n");
  EXPECT_TRUE(NothingSent());

  const ProcessRun refused = Run({"cut", "--port", "Ethernet", "--ip", "127.0.0.1"},
                                 {"PRINTSET_NET_PORT=" + std::to_string(TcpListener::RefusedPort())});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_NE(refused.err.find("printset: cannot connect to"), std::string::npos) << refused.err;

  const ProcessRun missing = Run({"send-file", (temp_.Path() / "missing.bin").string()});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.out, "");
  // rfind from position 0 is a prefix test, so only the "printset: " start is fixed.
  EXPECT_EQ(missing.err.rfind("printset: ", 0), 0u) << missing.err;
  EXPECT_TRUE(NothingSent());
}

TEST_F(CommandLine, ReportJsonGivesOneObjectPerLine) {
  // A bad command line with --report json puts its error on stdout as a single JSON object, and
  // the exit code is still 2.
  const ProcessRun bad = Run({"beeper", "11", "--report", "json"});
  EXPECT_EQ(bad.exitCode, 2);
  const auto badLine = JsonLines(bad.out);
  ASSERT_EQ(badLine.size(), 1u);
  EXPECT_EQ(badLine[0]["type"].toString(), "error");
  EXPECT_EQ(badLine[0]["kind"].toString(), "bad command line");
  EXPECT_EQ(badLine[0]["text"].toString(), "'11' is not allowed for count; allowed: 0 to 10");
  EXPECT_TRUE(NothingSent());

  const auto sent = JsonLines(Run({"drawer", "--report", "json"}).out);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["type"].toString(), "send");
  EXPECT_EQ(sent[0]["action"].toString(), "drawer");
  EXPECT_EQ(sent[0]["channel"].toString(), "parallel");
  EXPECT_EQ(sent[0]["bytes"].toInt(), 6);
  EXPECT_EQ(sent[0]["sent"].toInt(), 6);
  EXPECT_EQ(sent[0]["outcome"].toString(), "sent");

  const auto dry = JsonLines(Run({"cut", "--dry-run", "--report", "json"}).out);
  ASSERT_EQ(dry.size(), 1u);
  EXPECT_EQ(dry[0]["type"].toString(), "send");
  EXPECT_EQ(dry[0]["outcome"].toString(), "dry run");
  // A dry run's record lists the bytes of each write as hex strings.
  EXPECT_EQ(dry[0]["writes"].toArray().at(0).toString(), "1D 56 42 18");

  // serial-baud with no value still goes to LPT1 and is refused. The refusal is reported as an
  // outcome and exits with 1.
  const ProcessRun noticeRun = Run({"serial-baud", "--report", "json"});
  EXPECT_EQ(noticeRun.exitCode, 1);
  const auto notice = JsonLines(noticeRun.out);
  ASSERT_EQ(notice.size(), 1u);
  EXPECT_EQ(notice[0]["outcome"].toString(), "refused");
  EXPECT_EQ(notice[0]["error"].toString(),
            "serial-baud needs a COM port or Ethernet, not the default port LPT1");
}

// The manual lists every action the program knows.
TEST(CommandLineDocs, TheManualPageListsEveryAction) {
  const std::string manual = ReadFile(fs::path(PRINTSET_SOURCE_DIR) / "packaging" / "printset.1");
  for (const Action& a : AllActions()) {
    std::string escaped;
    // The manual page writes each hyphen as a backslash and a hyphen, so print-speed is searched
    // for as print\-speed after .BI.
    for (char c : a.id) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_NE(manual.find(".BI \"" + escaped + "\""), std::string::npos) << a.id;
  }
  // The commands beside the actions, each option of each.
  for (const Subcommand& c : Subcommands()) {
    EXPECT_NE(manual.find(".B printset " + std::string(c.name)), std::string::npos) << c.name;
    for (const Parameter& p : c.row().parameters) {
      // Only option-only parameters appear as --options in the manual; positional values are
      // checked through the action list above.
      if (!p.optionOnly) continue;
      // The two leading dashes are escaped the same way as the hyphens in the name.
      std::string escaped = "\\-\\-";
      for (char ch : p.name) escaped += ch == '-' ? std::string("\\-") : std::string(1, ch);
      EXPECT_NE(manual.find(escaped), std::string::npos) << c.name << " --" << p.name;
    }
  }
}

// printset --help and each command's help are read off the same table as
// the parsing: every command with every option it takes.
TEST_F(CommandLine, TheHelpNamesEveryCommandAndItsOptions) {
  const ProcessRun top = Run({"--help"});
  ASSERT_EQ(top.exitCode, 0) << top.err;
  for (const Subcommand& c : Subcommands()) {
    EXPECT_NE(top.out.find("printset " + std::string(c.name)), std::string::npos) << c.name;
    const ProcessRun help = Run({c.name, "--help"});
    EXPECT_EQ(help.exitCode, 0) << c.name << ": " << help.err;
    EXPECT_NE(help.out.find("Usage: printset " + std::string(c.name)), std::string::npos) << help.out;
    for (const Parameter& p : c.row().parameters) {
      if (p.optionOnly) {
        EXPECT_NE(help.out.find("--" + p.name), std::string::npos) << c.name << " --" << p.name;
      }
    }
  }
  // Options shared by every run must also appear in the top-level help.
  for (const Parameter& p : RunParameters())
    EXPECT_NE(top.out.find("--" + p.name), std::string::npos) << p.name;
}

// Results that cannot be written are a failure, not a success.
TEST_F(CommandLine, ResultsThatCannotBeWrittenExitWithOne) {
  for (const char* words : {"actions", "--version", "print-speed 300 --dry-run"}) {
    // Writing to /dev/full fails with ENOSPC. exec makes the exit code printset's own, not the
    // shell's.
    const ProcessRun run =
        RunProcess({"/bin/sh", "-c", std::string("exec '") + PRINTSET_BINARY + "' " + words + " > /dev/full"},
                   {}, temp_.Path());
    EXPECT_EQ(run.exitCode, 1) << words;
    EXPECT_NE(run.err.find("printset: cannot write the results: No space left on device"), std::string::npos)
        << words << ": " << run.err;
  }
}

// --confirm asks the printer after the job: "confirmed" when it answers,
// and where it answers nothing the send stays "sent" and says why.
TEST_F(CommandLine, ConfirmSaysWhatThePrinterAnswered) {
  // The listener answers the status query with the given byte, which the program takes as the
  // printer's reply.
  TcpListener answers({.statusReply = 0x12});
  const ProcessRun confirmed = Run({"density", "dark", "--ip", "127.0.0.1", "--confirm"},
                                   {"PRINTSET_NET_PORT=" + std::to_string(answers.Port())});
  EXPECT_EQ(confirmed.exitCode, 0) << confirmed.err;
  EXPECT_NE(confirmed.out.find("density: confirmed\n"), std::string::npos) << confirmed.out;
  ASSERT_TRUE(answers.WaitForClosed(1, 20s));
  // The received bytes are the job followed by the status query that --confirm sends after it.
  EXPECT_EQ(HexDump(answers.AllReceived()), "1F 1B 1F 60 04 05 06 77 10 04 01");

  // A paused listener never answers. --stall-timeout 1 limits the wait for its reply to one
  // second.
  TcpListener deaf({.paused = true});
  const ProcessRun unconfirmed =
      Run({"density", "dark", "--ip", "127.0.0.1", "--confirm", "--stall-timeout", "1", "--report", "json"},
          {"PRINTSET_NET_PORT=" + std::to_string(deaf.Port())});
  EXPECT_EQ(unconfirmed.exitCode, 0) << unconfirmed.err;
  // The whole stdout is parsed as one document, since a single send gives a single line.
  const QJsonObject record = QJsonDocument::fromJson(QByteArray::fromStdString(unconfirmed.out)).object();
  EXPECT_EQ(record["outcome"].toString(), "sent") << unconfirmed.out;
  EXPECT_TRUE(record["note"].toString().contains("answers no status query")) << unconfirmed.out;
}

// A reader that has seen enough (| head -1) is no failure: the command ends
// quietly with its own status, whatever else it was doing meanwhile.
TEST_F(CommandLine, AReaderThatStopsEarlyEndsTheCommandQuietly) {
  const fs::path big = temp_.Path() / "big.bin";
  std::ofstream(big, std::ios::binary) << std::string(200000, 'H');
  std::ofstream(temp_.Path() / "big.profile") << "send-file big.bin\n";
  const ProcessRun run =
      RunProcess({"/bin/bash", "-c", "set -o pipefail; \"$0\" \"$@\" | head -1 >/dev/null", PRINTSET_BINARY,
                  "apply", "--no-state", (temp_.Path() / "big.profile").string(), "--ip", "127.0.0.1:1",
                  "--ip", "127.0.0.1:2", "--dry-run"},
                 {}, temp_.Path());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // An empty stderr shows that the closed pipe was neither reported nor turned into a failure.
  EXPECT_EQ(run.err, "");
}

// send-file - sends what comes on standard input, unchanged, NULs too.
TEST_F(CommandLine, SendFileReadsStandardInputForADash) {
  const ProcessRun run =
      RunProcess({"/bin/bash", "-c", "printf 'a\\0b\\x1b' | \"$0\" send-file -", PRINTSET_BINARY},
                 {"PRINTSET_LPT1=" + lpt1_.string()}, temp_.Path());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(HexDump(ReadFile(lpt1_)), "61 00 62 1B");
}

// A 100 kB argument is named by its start and length, not echoed whole;
// a word of ordinary length is quoted as it was given.
TEST_F(CommandLine, ALongArgumentIsNotEchoedWhole) {
  // The value given is 100000 characters long, and the message quotes only its first 40, followed
  // by an ellipsis and the length.
  const ProcessRun run = Run({"density", std::string(100000, 'x')});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err, "printset: '" + std::string(40, 'x') +
                         "…' (100000 characters) is not allowed for density; allowed: light|normal|dark\n");
  const ProcessRun unknown = Run({std::string(5000, 'y') + "é"});
  // An unknown action name of 5000 characters plus a non-ASCII letter is also shortened, keeping
  // its error under 200 bytes.
  EXPECT_LT(unknown.err.size(), 200u) << unknown.err;
}
