// Script lines that name actions ("do density dark") and the action ids and
// items that "list" shows, run against the windows in this process.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/application.h"
#include "app/script.h"
#include "core/bytes.h"
#include "core/dialogs.h"
#include "tests/support/files.h"
#include "tests/support/named.h"
#include "tests/support/simulated_printer.h"
#include "widgets/combobox.h"

using namespace printset;

namespace {
// Result of one in-process run: result stays -1 unless the runner returns, out collects standard
// output together with the box lines, and err collects the reasons a line failed.
struct Ran {
  int result = -1;
  std::string out, err;
};

class ScriptActions : public ::testing::Test {
 protected:
  // Each call builds fresh windows over the fixture's devices_, so nothing chosen in one run
  // carries into the next. prepare, when given, changes those windows before the first script line
  // runs.
  Ran Run(const std::string& script, bool json = false, const std::function<void(Windows&)>& prepare = {}) {
    // Emptying the LPT1 file first makes Sent() show only the bytes of this run.
    std::ofstream(lpt1_.Path(), std::ios::trunc).flush();
    std::ostringstream out, err;
    ScriptDialogs boxes(out);
    // Boxes raised by the windows are written as lines into out through this ScriptDialogs.
    SetDialogs(&boxes);
    Ran ran;
    {
      // The inner scope destroys the windows while boxes is still installed. Resetting to nullptr
      // afterwards leaves nothing pointing at the local boxes once Run returns.
      Windows windows(devices_);
      if (prepare) prepare(windows);
      ScriptRunner runner(windows, boxes, out, err, {.json = json});
      std::istringstream lines(script);
      ran.result = runner.Run(lines);
    }
    SetDialogs(nullptr);
    ran.out = out.str();
    ran.err = err.str();
    return ran;
  }
  // A hex dump of the LPT1 file, so an empty file compares equal to "".
  std::string Sent() const { return HexDump(ReadFile(lpt1_.Path())); }

  TempDir temp_{"printset-script-actions"};
  DeviceMap devices_ = TestDevices();
  MappedPort lpt1_{devices_, "LPT1", temp_.Path() / "lpt1"};
};
}  // namespace

TEST_F(ScriptActions, DoRunsAnActionWithTheMainWindowsChannel) {
  // No panel needs ticking: the action is not the button.
  Ran ran = Run("do density dark\n");
  EXPECT_EQ(ran.result, 0) << ran.err;
  EXPECT_EQ(Sent(), "1F 1B 1F 60 04 05 06 77");

  // The second argument sets the count: 36 'H' bytes and a newline sit between the fixed prefix
  // and suffix.
  ran = Run("do print-test 1 36\n");
  EXPECT_EQ(ran.result, 0) << ran.err;
  EXPECT_EQ(Sent(), "1B 40 1B 55 00 1B 33 0E " + HexDump(std::string(36, 'H') + "\n") + " 1B 40 1B 64 06");

  // The channel rule is the button's: the serial rate is no parallel command.
  ran = Run("do serial-baud 38400\n");
  // A refused action shows a box and returns kBoxShown, and none of its bytes reach LPT1.
  EXPECT_EQ(ran.result, ScriptRunner::kBoxShown);
  EXPECT_EQ(ran.out, "information: You must select Serial Port for TZ-R21II with serial port!!\n");
  EXPECT_EQ(Sent(), "");

  // The status check wants a serial port too, and says so.
  ran = Run("do status\n");
  EXPECT_EQ(ran.out, "information: You must select Serial Port!!\n");

  // A window's row opens it, as its button does.
  ran = Run("do black-mark-window\nwait-shown bmf\n");
  EXPECT_EQ(ran.result, 0) << ran.err;
}

TEST_F(ScriptActions, ABadDoLineCannotRunAndSendsNothing) {
  struct Case {
    const char* line;
    const char* reason;
  } cases[] = {
      {"do\n", "script:1: do needs an action"},
      {"do density purple\n", "script:1: 'purple' is not allowed for density; allowed: light|normal|dark"},
      {"do beeper 11\n", "allowed: 0 to 10"},
      {"do no-such\n", "script:1: unknown action 'no-such'"},
      {"do cut --port COM1\n", "script:1: do takes the main window's channel, not --port"},
  };
  // Each bad line stops the run with kLineFailed before any byte is written. The beeper case
  // matches only the range part of its reason.
  for (const Case& c : cases) {
    const Ran ran = Run(c.line);
    EXPECT_EQ(ran.result, ScriptRunner::kLineFailed) << c.line;
    EXPECT_NE(ran.err.find(c.reason), std::string::npos) << ran.err;
    EXPECT_EQ(Sent(), "") << c.line;
  }
}

TEST_F(ScriptActions, TheJsonReportNamesTheActionOfEachSend) {
  // With json set, the first output line is the send record of the cut: 4 bytes, credited to the
  // Form1.cut control.
  const Ran ran = Run("do cut\n", true);
  std::istringstream lines(ran.out);
  std::string line;
  ASSERT_TRUE(std::getline(lines, line));
  const QJsonObject send = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
  EXPECT_EQ(send["type"].toString(), "send");
  EXPECT_EQ(send["action"].toString(), "cut");
  EXPECT_EQ(send["control"].toString(), "Form1.cut");
  EXPECT_EQ(send["bytes"].toInt(), 4);
}

// The items of a box stay whole in the JSON list, whatever they hold.
TEST_F(ScriptActions, ListKeepsEachItemWholeAndNamesTheActions) {
  // The added item holds a '|', the separator the text list puts between items, so the JSON array
  // must still count it as one item: the two items already in the box plus this one make 3.
  const Ran ran = Run("list Form1\n", true,
                      [](Windows& w) { Named<TComboBox>(*w.Form1, "Autocb")->addItem("100|200mm/s"); });
  std::istringstream lines(ran.out);
  bool sawBox = false, sawButton = false;
  for (std::string line; std::getline(lines, line);) {
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
    if (o["name"].toString() == "Form1.Autocb") {
      const QJsonArray items = o["items"].toArray();
      ASSERT_EQ(items.size(), 3);
      EXPECT_EQ(items.at(2).toString(), "100|200mm/s");
      sawBox = true;
    }
    if (o["name"].toString() == "Form1.sdb") {
      EXPECT_EQ(o["action"].toString(), "density");
      sawButton = true;
    }
  }
  EXPECT_TRUE(sawBox && sawButton) << ran.out;
}

// The status row asks as the status window does and answers with a verdict.
TEST_F(ScriptActions, DoStatusReportsTheVerdictOfASerialPrinter) {
  struct Case {
    const char* line;
    size_t queryLength;
    char reply;
    const char* verdict;
  } cases[] = {
      {"do status\n", 3, 0x12, "status: 打印机 联机.\n"},
      {"do status d4\n", 3, 0x1A, "status: 打印机 脱机!\n"},
      {"do status r22\n", 2, 0x04, "status: 打印机 脱机!\n"},
  };
  for (const Case& c : cases) {
    // The simulated printer answers every query of queryLength bytes with the case's reply byte.
    SimulatedPrinter printer(c.queryLength, Always(c.reply));
    // COM1 is remapped before Run builds its windows over devices_, so those windows reach this
    // printer; each pass sets the mapping again.
    devices_.Set("COM1", printer.SlavePath());
    const Ran ran = Run(std::string("select Form1.dk COM1\n") + c.line, false,
                        [&](Windows& w) { w.Form1->Link().Link().SetStatusReplyWait(printer.ReplyWait()); });
    EXPECT_EQ(ran.result, 0) << c.line << ran.err;
    EXPECT_EQ(ran.out, c.verdict) << c.line;
    // One status check sends its query five times, so the printer handles 5.
    EXPECT_EQ(printer.Handled(), 5) << c.line;
  }
}
