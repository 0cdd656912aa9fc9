// The status window against a printer played on a real pseudo-terminal.
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QImage>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "core/bytes.h"
#include "demos/status.h"
#include "tests/support/named.h"
#include "tests/support/pty_pair.h"
#include "tests/support/simulated_printer.h"
#include "tests/support/tcp_listener.h"
#include "tests/windows/demo_fixture.h"

using namespace printset;

using namespace demotest;
using namespace std::chrono_literals;

namespace {
// Hex dumps of the two status queries. In the cases below, family 3 sends kEscV and the other
// families send kDleEot1.
const char* const kDleEot1 = "10 04 01";
const char* const kEscV = "1B 76";
// Each verdict sets the same colour on both the label text and the lamp pixel.
const QColor kGreen(0, 128, 0), kYellow(255, 255, 0), kRed(255, 0, 0);

// Checks take their port and rate from the main window's controls. SetUp sets the rate entry to
// k9600 before showing the status window.
class Form2Test : public DemoWindowTest {
 protected:
  void SetUp() override {
    DemoWindowTest::SetUp();
    Named<TComboBox>(*w.Form1, "sd")->SetItemIndex(k9600);
    f().show();
  }
  TForm2& f() { return *w.Form2; }
  // Port index n maps the name COM(n-1) to the simulated printer and selects that entry. It also
  // sets the link's reply wait from the printer, so a check waits as long as that printer needs.
  void Map(int portIndex, SimulatedPrinter& printer) {
    const std::string name = "COM" + std::to_string(portIndex - 1);
    w.devices.Set(name, printer.SlavePath());
    Named<TComboBox>(*w.Form1, "dk")->SetItemIndex(portIndex);
    w.Form1->Link().Link().SetStatusReplyWait(printer.ReplyWait());
  }
  QColor LabelColour() { return Named<QLabel>(f(), "Label2")->palette().color(QPalette::WindowText); }
  // Samples one pixel, at (110, 125), of a fresh grab of the window.
  QColor LampColour() { return f().grab().toImage().pixelColor(110, 125); }
};

// Each check sends five queries. The verdict is green only when all five answers are the online
// value and yellow only when all five are the offline value; a mix, fewer than five answers or
// silence gives red. For example, four 0x1A answers followed by 0x12 give red, not yellow.
TEST_F(Form2Test, VerdictsFollowTheMaskedBitOfFiveReplies) {
  struct Case {
    const char* name;
    int family;
    int port;
    const char* query;
    Answers answers;
    const char* verdict;
    QColor colour;
  } cases[] = {
      {"0x12 five times", 2, kCOM3, kDleEot1, Always(0x12), "打印机 联机.", kGreen},
      {"0x1A five times", 0, kCOM1, kDleEot1, Always(0x1A), "打印机 脱机!", kYellow},
      {"0x1A four times, then 0x12", 2, kCOM3, kDleEot1,
       [](int n) { return std::optional<char>(n < 4 ? 0x1A : 0x12); }, "未检测到 打印机!", kRed},
      {"three replies only", 1, kCOM8, kDleEot1, Always(0x12, 3), "未检测到 打印机!", kRed},
      {"silent", 2, kCOM3, kDleEot1, Always(0x12, 0), "未检测到 打印机!", kRed},
      {"ESC v, 0x04 five times", 3, kCOM3, kEscV, Always(0x04), "打印机 脱机!", kYellow},
      {"ESC v, 0x08 five times", 3, kCOM8, kEscV, Always(0x08), "打印机 联机.", kGreen},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimulatedPrinter printer(c.family == 3 ? 2 : 3, c.answers);
    Map(c.port, printer);
    // The radio button's name is built from the family number, so family 2 clicks
    // "RadioGroup1.Item2".
    Named<QRadioButton>(f(), ("RadioGroup1.Item" + std::to_string(c.family)).c_str())->click();
    Named<QPushButton>(f(), "Button2")->click();
    ASSERT_TRUE(boxes.errors.empty()) << boxes.errors.front();
    EXPECT_EQ(Named<QLabel>(f(), "Label2")->text().toStdString(), c.verdict);
    EXPECT_EQ(LabelColour(), c.colour);
    EXPECT_EQ(LampColour(), c.colour);
    const std::string q = c.query;
    // The expected dump is five copies of the query joined by spaces, in the form HexDump gives.
    EXPECT_EQ(HexDump(printer.Received()), q + " " + q + " " + q + " " + q + " " + q);
    // After every check the port is closed and the rate is still 9600.
    EXPECT_FALSE(w.Form1->cp.Connected());
    EXPECT_EQ(w.Form1->cp.BaudRate(), 9600);
  }
  EXPECT_TRUE(boxes.messages.empty());
}

TEST_F(Form2Test, OnlySerialPortsAreChecked) {
  TcpListener network;  // nothing may reach it
  Named<TIPEdit>(*w.Form1, "IPE")->SetIPString("127.0.0.1");
  w.devices.SetNetPort(network.Port());
  Named<QRadioButton>(f(), ("RadioGroup1.Item" + std::to_string(3)).c_str())->click();
  // LPT1, entry 1 and Ethernet are tried in turn, and a typed COM3 that selects no entry is tried
  // next. All four get kSelectSerialPort, the label stays empty, and nothing reaches the listener
  // or the pseudo-terminal.
  for (int index : {kLPT1, 1, kEthernet}) {
    Named<TComboBox>(*w.Form1, "dk")->SetItemIndex(index);
    Named<QPushButton>(f(), "Button2")->click();
  }
  Named<TComboBox>(*w.Form1, "dk")->TypeText("COM3");
  Named<QPushButton>(f(), "Button2")->click();
  EXPECT_EQ(boxes.messages, std::vector<std::string>(4, kSelectSerialPort));
  EXPECT_TRUE(boxes.errors.empty());
  EXPECT_EQ(Named<QLabel>(f(), "Label2")->text(), "");
  EXPECT_FALSE(network.WaitForClosed(1, 100ms));
  EXPECT_EQ(Sent(), "");
}

// An answer that comes after a check has closed the port (a printer slower
// than the 30 ms the port gives it) is not read by the next check.
TEST_F(Form2Test, AnAnswerAfterTheCheckIsNotReadByTheNext) {
  SimulatedPrinter printer(3, Always(0x1A));  // offline
  Map(kCOM3, printer);
  Named<QPushButton>(f(), "Button2")->click();
  // replyDigits holds one digit for each reply; five offline replies give "88888".
  EXPECT_EQ(f().replyDigits, "88888");
  // This byte is written after the check has closed the port, standing in for a reply that came
  // too late.
  printer.Pty().Write("\x12");  // late, and online
  int queued = 0;
  // Waits until FIONREAD on the slave reports exactly one queued byte, so the late byte is truly
  // pending before the next check.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return ioctl(printer.Pty().Slave(), FIONREAD, &queued) == 0 && queued == 1; }, 10000));
  Named<QPushButton>(f(), "Button2")->click();
  // The second check still reads five offline digits, so the pending online byte was not taken as
  // its first reply.
  EXPECT_EQ(f().replyDigits, "88888");
  EXPECT_EQ(Named<QLabel>(f(), "Label2")->text().toStdString(), "打印机 脱机!");
}

TEST_F(Form2Test, EachCheckAsksAfreshAndAUsersAaBinSurvives) {
  // Its destructor restores the working directory even when an assertion ends the test early.
  struct WorkingDirectory {
    fs::path before = fs::current_path();
    ~WorkingDirectory() { fs::current_path(before); }
  } restore;
  fs::current_path(dir_);
  WriteFile("aa.bin", "the user's own file");
  // Answers the first check's five queries, then falls silent.
  SimulatedPrinter printer(3, Always(0x12, 5));
  Map(kCOM3, printer);
  Named<QPushButton>(f(), "Button2")->click();
  EXPECT_EQ(Named<QLabel>(f(), "Label2")->text().toStdString(), "打印机 联机.");
  // Fifteen bytes is five three-byte queries. It doubles to thirty after the second check, so each
  // check queries afresh.
  EXPECT_EQ(printer.Received().size(), 15u);
  Named<QPushButton>(f(), "Button2")->click();
  EXPECT_EQ(Named<QLabel>(f(), "Label2")->text().toStdString(), "未检测到 打印机!");
  EXPECT_EQ(printer.Received().size(), 30u);
  EXPECT_EQ(ReadFile("aa.bin"), "the user's own file");
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(dir_)) files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());
  // Only the user's aa.bin and the mapped lpt1 remain: a check leaves no file of its own, and the
  // user's aa.bin keeps its contents.
  EXPECT_EQ(files, (std::vector<std::string>{"aa.bin", "lpt1"}));
  EXPECT_TRUE(boxes.errors.empty()) << boxes.errors.front();
}

TEST_F(Form2Test, APortThatWillNotOpenEndsTheCheckWithoutAVerdict) {
  SimulatedPrinter printer(3, Always(0x12));
  Map(kCOM3, printer);
  Named<QPushButton>(f(), "Button2")->click();
  ASSERT_EQ(Named<QLabel>(f(), "Label2")->text().toStdString(), "打印机 联机.");
  // Remapping COM3 to a missing path makes the next open fail. One error box appears, the earlier
  // verdict stays, and the port is left closed.
  w.devices.Set("COM3", (dir_ / "no-such-port").string());
  Named<QPushButton>(f(), "Button2")->click();
  ASSERT_EQ(boxes.errors.size(), 1u);
  EXPECT_EQ(boxes.errors[0].rfind("Unable to open com port (win error code: ", 0), 0u) << boxes.errors[0];
  EXPECT_EQ(Named<QLabel>(f(), "Label2")->text().toStdString(), "打印机 联机.");
  EXPECT_FALSE(w.Form1->cp.Connected());
}

TEST_F(Form2Test, TheLampGoesWithTheNextShowingWhileTheVerdictStays) {
  SimulatedPrinter printer(3, Always(0x1A));
  Map(kCOM3, printer);
  Named<QPushButton>(f(), "Button2")->click();
  ASSERT_EQ(LampColour(), kYellow);
  // Button1 hides the window. On the next showing the lamp is no longer yellow, while the label
  // keeps its text and colour and the chosen family stays selected.
  Named<QPushButton>(f(), "Button1")->click();
  EXPECT_FALSE(f().isVisible());
  f().show();
  EXPECT_NE(LampColour(), kYellow);
  EXPECT_EQ(Named<QLabel>(f(), "Label2")->text().toStdString(), "打印机 脱机!");
  EXPECT_EQ(LabelColour(), kYellow);
  EXPECT_EQ(f().RadioGroup1Index(), 2);
}

TEST_F(Form2Test, OpensFromTheMainWindowsStatusButton) {
  f().hide();
  // Clicking CheckBox7 and then Button3 on the main window is what shows the hidden status window
  // here.
  Named<QCheckBox>(*w.Form1, "CheckBox7")->click();
  Named<QPushButton>(*w.Form1, "Button3")->click();
  ASSERT_TRUE(f().isVisible());
  SimulatedPrinter printer(2, Always(0x0C));
  Map(kCOM3, printer);
  Named<QRadioButton>(f(), ("RadioGroup1.Item" + std::to_string(3)).c_str())->click();
  Named<QPushButton>(f(), "Button2")->click();
  EXPECT_EQ(Named<QLabel>(f(), "Label2")->text().toStdString(), "打印机 脱机!");
  EXPECT_EQ(LampColour(), kYellow);
  // Family 3 queries with kEscV five times, and five 0x0C answers give the offline verdict.
  EXPECT_EQ(HexDump(printer.Received()), "1B 76 1B 76 1B 76 1B 76 1B 76");
}
}  // namespace
