// Every kind of record printset writes with --report json, from the command
// line and from a script, checked against the schema the repository ships,
// with printset-printer as the printer.
#include <gtest/gtest.h>

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "core/sha256.h"
#include "store/fleet_store.h"
#include "tests/printer/printer_process.h"
#include "tests/support/files.h"

using vptest::PrinterProcess;

namespace {
// Runs the printset binary with these words and the extra environment, and reads its output to the
// end before waiting for it to exit. Only the output is returned; the exit status is dropped.
std::string Printset(std::vector<std::string> words, const std::vector<std::string>& env) {
  PrinterProcess printset(std::move(words), env, PRINTSET_BINARY);
  std::string out = printset.ReadToEnd();
  printset.Wait();
  return out;
}

// A line that does not parse as a JSON object gives an empty object in Qt, and so an empty set of
// keys.
std::set<std::string> Keys(const std::string& line) {
  std::set<std::string> keys;
  for (const QString& key : QJsonDocument::fromJson(QByteArray::fromStdString(line)).object().keys())
    keys.insert(key.toStdString());
  return keys;
}

// The first line of `out` whose type and action are these.
std::string RecordOf(const std::string& out, const std::string& type, const std::string& action) {
  // Gives an empty string when no line matches, which Keys turns into an empty set.
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
    if (o["type"].toString().toStdString() == type && o["action"].toString().toStdString() == action)
      return line;
  }
  return {};
}
}  // namespace

TEST(ReportSchema, EveryRecordOfEveryCommandValidates) {
  // Listening on port 0 lets the kernel choose a free port, which is then read from the printer's
  // own announcement.
  PrinterProcess printer({"--headless", "--listen", "127.0.0.1:0", "--pty", "--state", "paper-end"});
  // The matches point into the printer's output, which grows: keep copies.
  const std::string tcpPort =
      printer.ReadUntil(std::regex("listening on 127\\.0\\.0\\.1:(\\d+)\\n"))[1].str();
  const std::string ptyPath = printer.ReadUntil(std::regex("serial port (/dev/\\S+)\\n"))[1].str();
  ASSERT_FALSE(tcpPort.empty() || ptyPath.empty()) << printer.Text();
  TempDir temp("printset-schema");
  // COM2 is the printer's pseudo-terminal. COM5 points into a directory that does not exist, and
  // LPT1 is a plain file path in the temporary directory.
  const std::vector<std::string> env = {"PRINTSET_NET_PORT=" + tcpPort, "PRINTSET_COM2=" + ptyPath,
                                        "PRINTSET_COM5=" + (temp.Path() / "missing" / "com5").string(),
                                        "PRINTSET_LPT1=" + (temp.Path() / "lpt1").string()};
  const std::string picture = (temp.Path() / "logo.png").string();
  QImage image(40, 16, QImage::Format_RGB32);
  image.fill(Qt::black);
  ASSERT_TRUE(image.save(QString::fromStdString(picture)));

  const std::string profile = (temp.Path() / "shop.profile").string();
  // The profile refers to logo.png by its bare name; the picture is written beside it.
  std::ofstream(profile) << "density dark\nnv-logo-store logo.png\n";
  // Besides commands that succeed, the list sends a file that does not exist, uses port COM5, and
  // adds a second target on port 1. The records therefore come from failing runs as well as
  // working ones.
  std::vector<std::vector<std::string>> commands = {
      {"density", "dark", "--ip", "127.0.0.1"},
      {"density", "dark", "--dry-run"},
      {"status", "--ip", "127.0.0.1"},
      {"identify", "--ip", "127.0.0.1"},
      {"counters", "--ip", "127.0.0.1"},
      {"status-check", "--port", "COM2", "--baud", "19200"},
      {"serial-baud", "9600", "--port", "LPT1"},
      {"cut", "--port", "COM5"},
      {"beeper", "11"},
      {"black-mark-window"},
      {"send-file", (temp.Path() / "missing.bin").string(), "--ip", "127.0.0.1"},
      {"preview", picture, "--out", (temp.Path() / "dots.png").string()},
      {"preview", picture},
      {"apply", profile, "--ip", "127.0.0.1:" + tcpPort, "--ip", "127.0.0.1:1", "--check-status"},
      {"apply", profile, "--ip", "127.0.0.1:" + tcpPort, "--dry-run"},
      {"status", "--ip", "127.0.0.1:" + tcpPort, "--ip", "127.0.0.1:1"},
  };
  // A fleet store with a printer known by its serial and one by its target.
  const std::string state = (temp.Path() / "fleet.db").string();
  {
    // The store lives in its own block, so it is destroyed before the history and forget commands
    // read the same file.
    printset::FleetStore store(state);
    for (const printset::PrinterKey& key :
         {printset::PrinterKey{printset::KeyKind::Serial, "S-1"},
          printset::PrinterKey{printset::KeyKind::Target, "127.0.0.1:9100"}}) {
      printset::AppliedLine line;
      line.printer = key;
      line.name = "till " + key.value;
      line.target = "127.0.0.1";
      // The digest is the SHA-256 hex of the key's value, so each stored printer gets its own
      // digest.
      line.digest = printset::Sha256Hex(key.value);
      // The serial-keyed entry records a setting and the target-keyed one an empty setting, so
      // both shapes are stored.
      line.setting = key.kind == printset::KeyKind::Serial ? "density" : "";
      line.action = "density";
      line.profile = profile;
      line.line = 1;
      line.outcome = printset::LineOutcome::Partial;
      line.nvWrite = true;
      store.Record(line);
    }
  }
  commands.push_back({"history", "--state", state});
  // Asks for the history of a name that is not in the store, next to the full history and a forget
  // of the serial entry.
  commands.push_back({"history", "nobody", "--state", state});
  commands.push_back({"forget", "S-1", "--state", state});
  // A scan, of the printer's own loopback port alone, inside the private
  // namespace only.
  const char* isolated = std::getenv("PRINTSET_ISOLATED");
  // The scan is added only when PRINTSET_ISOLATED is exactly "1". An unset or other value skips
  // it.
  if (isolated && std::string(isolated) == "1")
    commands.push_back({"discover", "--subnet", "127.0.0.1/32", "--tcp-port", tcpPort});
  std::string all, cli;
  // The words are copied, so adding the report flags leaves the command list as it was.
  for (std::vector<std::string> words : commands) {
    words.insert(words.end(), {"--report", "json"});
    const std::string out = Printset(words, env);
    EXPECT_FALSE(out.empty()) << words[0] << " wrote no record";
    cli += out;
  }
  // cli holds the command-line output alone, for the key comparison below; all also gains the
  // script's output.
  all += cli;

  const std::string script = (temp.Path() / "lines.txt").string();
  // Each script line is one step. It picks Ethernet and an address, sends density, clicks a
  // button, reads status, switches to COM2, reads status-check, lists and prints from Form2, and
  // ends with an action name that does not exist.
  std::ofstream(script) << "select Form1.dk Ethernet\ntype Form1.IPE 127.0.0.1\n"
                           "do density dark\nclick Form1.Button6\ndo status\n"
                           "select Form1.dk COM2\ndo status-check\n"
                           "list Form2\nprint Form2.Label2\ndo no-such-action\n";
  const std::string scripted = Printset({"--script", script, "--report", "json"}, env);
  all += scripted;

  const std::string lines = (temp.Path() / "records.jsonl").string();
  // The records of every run are written to one file of JSON lines for the validator.
  std::ofstream(lines) << all;
  const std::string validate = std::string(PRINTSET_SOURCE_DIR) + "/tests/reports/validate.py";
  const std::string schema = std::string(PRINTSET_SOURCE_DIR) + "/engine/reports.schema.json";
  const std::string report = (temp.Path() / "validation.txt").string();
  // The validator's output and errors go to a report file, and each path is single-quoted so it
  // passes as one argument. A nonzero status fails the test, and the report is shown as the
  // reason.
  const int status = std::system(
      ("/usr/bin/python3 '" + validate + "' '" + schema + "' '" + lines + "' > '" + report + "' 2>&1")
          .c_str());
  std::ifstream reasons(report);
  EXPECT_EQ(status, 0) << std::string(std::istreambuf_iterator<char>(reasons), {});

  // Every kind of record came by.
  for (const char* type :
       {"\"type\":\"send\"", "\"type\":\"status\"", "\"type\":\"identity\"", "\"type\":\"counters\"",
        "\"type\":\"status-check\"", "\"type\":\"preview\"", "\"type\":\"error\"", "\"type\":\"box\"",
        "\"type\":\"bad line\"", "\"type\":\"print\"", "\"type\":\"window\"", "\"type\":\"control\"",
        "\"type\":\"printer\"", "\"type\":\"summary\"", "\"type\":\"stored-printer\"", "\"type\":\"applied\"",
        "\"type\":\"forgotten\"", "\"type\":\"printer-status\""})
    EXPECT_NE(all.find(type), std::string::npos) << type;

  // The same send from the command line and from a script's do line has the
  // same keys; the script adds only where the line came from.
  const std::set<std::string> fromCli = Keys(RecordOf(cli, "send", "density"));
  std::set<std::string> fromScript = Keys(RecordOf(scripted, "send", "density"));
  ASSERT_FALSE(fromCli.empty());
  // The script's record also carries where its line came from, under "line" and "control". These
  // are removed so that only the shared keys are compared.
  fromScript.erase("line");
  fromScript.erase("control");
  EXPECT_EQ(fromCli, fromScript);
  EXPECT_EQ(Keys(RecordOf(scripted, "send", "print-speed")), Keys(RecordOf(scripted, "send", "density")));
}

// Every record that names a printer names it with the same four keys, in
// the same form: a send, a reading, an apply's printer and a scan's find.
TEST(ReportSchema, EveryKindNamesThePrinterTheSameWay) {
  // This printer is started without a state, unlike the one in the first test.
  PrinterProcess printer({"--headless", "--listen", "127.0.0.1:0", "--pty"});
  const std::string tcpPort =
      printer.ReadUntil(std::regex("listening on 127\\.0\\.0\\.1:(\\d+)\\n"))[1].str();
  const std::string ptyPath = printer.ReadUntil(std::regex("serial port (/dev/\\S+)\\n"))[1].str();
  ASSERT_FALSE(tcpPort.empty() || ptyPath.empty()) << printer.Text();
  TempDir temp("printset-place");
  const std::string profile = (temp.Path() / "shop.profile").string();
  std::ofstream(profile) << "density dark\n";
  const std::string inventory = (temp.Path() / "tills.txt").string();
  // The inventory has one line naming a till on the pseudo-terminal at 19200 baud.
  std::ofstream(inventory) << "till " << ptyPath << " --baud 19200\n";
  const std::vector<std::string> env = {"PRINTSET_NET_PORT=" + tcpPort, "PRINTSET_COM2=" + ptyPath};
  const std::string network = "127.0.0.1:" + tcpPort;

  struct Case {
    std::vector<std::string> words;
    std::string type, port, channel, target;
    int rate;  // 0: null
  };
  std::vector<Case> cases = {
      {{"density", "dark", "--ip", "127.0.0.1"}, "send", "Ethernet", "network", network, 0},
      {{"status", "--ip", "127.0.0.1"}, "status", "Ethernet", "network", network, 0},
      {{"identify", "--ip", "127.0.0.1"}, "identity", "Ethernet", "network", network, 0},
      {{"counters", "--ip", "127.0.0.1"}, "counters", "Ethernet", "network", network, 0},
      {{"status-check", "--port", "COM2", "--baud", "19200"},
       "status-check",
       "COM2",
       "serial",
       ptyPath,
       19200},
      {{"apply", profile, "--ip", network}, "printer", "Ethernet", "network", network, 0},
      {{"apply", profile, "--inventory", inventory}, "printer", "COM1", "serial", ptyPath, 19200},
      {{"apply", profile, "--inventory", inventory, "--dry-run"},
       "printer",
       "COM1",
       "serial",
       ptyPath,
       19200},
  };
  const char* isolated = std::getenv("PRINTSET_ISOLATED");
  if (isolated && std::string(isolated) == "1")
    cases.push_back({{"discover", "--subnet", "127.0.0.1/32", "--tcp-port", tcpPort},
                     "found",
                     "Ethernet",
                     "network",
                     network,
                     0});
  // Each case is copied, so adding the report flags leaves the case list as it was.
  for (Case c : cases) {
    c.words.insert(c.words.end(), {"--report", "json"});
    const std::string out = Printset(c.words, env);
    std::istringstream lines(out);
    bool seen = false;
    // Every line of the expected type is checked, not just the first. seen proves that at least
    // one such line came.
    for (std::string line; std::getline(lines, line);) {
      const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
      if (o["type"].toString().toStdString() != c.type) continue;
      seen = true;
      EXPECT_EQ(o["channel"].toString().toStdString(), c.channel) << line;
      EXPECT_EQ(o["target"].toString().toStdString(), c.target) << line;
      EXPECT_EQ(o["rate"].toInt(), c.rate) << line;
      // A const QJsonObject gives an undefined value for a missing key, and toInt reads both null
      // and undefined as 0. This line therefore requires a real JSON null when the expected rate
      // is 0, and a non-null rate such as 19200 otherwise.
      EXPECT_EQ(o["rate"].isNull(), c.rate == 0) << line;
      // The port is compared for every record except a printer record on a serial channel. So the
      // inventory cases, which expect COM1, never check the port.
      if (c.type != "printer" || c.channel == "network") {
        EXPECT_EQ(o["port"].toString().toStdString(), c.port);
      }
    }
    EXPECT_TRUE(seen) << c.words[0] << " wrote no " << c.type << " record:\n" << out;
  }
}
