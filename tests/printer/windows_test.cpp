// printset's own windows against the virtual printer, over a real
// pseudo-terminal and over TCP on 127.0.0.1: what the printer ends with.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <memory>

#include "app/application.h"
#include "link/comport.h"
#include "link/ports.h"
#include "link/printer_link.h"
#include "link/transfer.h"
#include "printer/app/png.h"
#include "printer/app/window.h"
#include "printer/endpoints.h"
#include "tests/printer/printer_support.h"
#include "tests/support/files.h"
#include "tests/support/loopback.h"
#include "tests/support/named.h"
#include "tests/support/recording_dialogs.h"
#include "widgets/combobox.h"
#include "widgets/ipedit.h"
#include "widgets/live_link.h"
#include "windows/feature_panels.h"

using namespace printset;

using namespace vptest;

namespace {
// Positions of the port names in the "dk" list; kCOM3 is where UsePty puts the pseudo-terminal
// unless a test asks for another port.
constexpr int kCOM1 = PortPosition("COM1"), kCOM3 = PortPosition("COM3");
constexpr int k2400 = 0, k9600 = 2;

// Each test gets a fresh application and virtual printer, reachable over a pseudo-terminal and
// over TCP at the same time. Members are built in declaration order and torn down in reverse, so
// `printer` must stay declared before the two endpoints that take it by reference.
class PrinterWindowsTest : public ::testing::Test {
 protected:
  PrinterWindowsTest() {
    // Every page the printer hands over is written as page-N.png in the temporary directory, and
    // the path is returned. Tests later read page-1.png and page-2.png to compare them with the
    // paper.
    printer.SetPageSink([this](const Bitmap& page, int number, bool) {
      const QString path =
          QString::fromStdString((out.Path() / ("page-" + std::to_string(number) + ".png")).string());
      WritePng(page, path);
      return path.toStdString();
    });
    // Every test starts at 9600; the customer display test switches to 2400 before it calls
    // UsePty.
    Named<TComboBox>(*w.Form1, "sd")->SetItemIndex(k9600);
  }
  void UsePty(int port = kCOM3) {
    // Points the chosen port's name at the pseudo-terminal in the test device table, then selects
    // that port, so opening it in the application reaches the virtual printer.
    w.devices.Set(std::string(kPorts[static_cast<size_t>(port)].text), pty.Path());
    Named<TComboBox>(*w.Form1, "dk")->SetItemIndex(port);
  }
  void UseTcp() { UseLoopback(w, tcp.Port()); }
  // A feature panel's button, pressed as a user does: its check box first.
  static void Press(QCheckBox* panel, QPushButton* button) {
    // A second click would untick an already ticked box, so the box is clicked only while it is
    // clear.
    if (!panel->isChecked()) panel->click();
    button->click();
  }
  // Every send so far has been taken in whole: as many jobs ended as sent.
  void WaitForJobs(int pty_, int tcp_) {
    // qWaitFor keeps the event loop running while it polls, so the window's sends can go on. The
    // counts are compared with >=, so the wait is over once at least the expected jobs have ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pty.Jobs() >= pty_ && tcp.Jobs() >= tcp_; }, 20000))
        << "jobs: pty " << pty.Jobs() << ", tcp " << tcp.Jobs();
    // gtest evaluates the streamed message only when the assertion fails, so front() is never
    // called on an empty list.
    ASSERT_TRUE(boxes.errors.empty()) << boxes.errors.front();
  }
  // On the serial port a job runs from an open to a close as the printer
  // sees them; two sends close together may make one. So waits there are
  // for what the printer ends with.
  template <typename F>
  void WaitUntil(F done) {
    // The predicate takes the printer's mutex only while it looks at the model. Between polls the
    // printer thread is free to go on parsing.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          std::lock_guard lock(printer.Mutex());
          return done(printer.model());
        },
        20000))
        << Log();
    ASSERT_TRUE(boxes.errors.empty()) << boxes.errors.front();
  }
  // Reads under the printer's lock.
  template <typename F>
  auto Read(F f) {
    // The return type is deduced as a value, so callers keep a copy that outlives the lock.
    std::lock_guard lock(printer.Mutex());
    return f(printer.model());
  }
  Bitmap Paper() {
    return Read([](const Model& m) { return m.paper().Roll(); });
  }
  std::string Log() {
    std::string all;
    // The whole log from its first line, joined with newlines, for failure messages and substring
    // checks.
    for (const auto& l : printer.LogFrom(0, nullptr)) all += l + "\n";
    return all;
  }
  // The dots of the window's picture as every conversion of it must print.
  Bitmap LogoDots(int rows) { return ExpectedDots(w.nvf->ImagePicture(), 168, rows); }

  RecordingDialogs boxes;
  Windows w{TestDevices()};
  // Holds the page PNGs written by the page sink.
  TempDir out{"printset-vprinter"};
  VirtualPrinter printer;
  PtyEndpoint pty{printer};
  TcpEndpoint tcp{printer, "127.0.0.1", 0};
};

TEST_F(PrinterWindowsTest, NvLogoDownloadAndPrintOverTheSerialPort) {
  UsePty();
  Named<QPushButton>(*w.nvf, "Button2")->click();
  WaitUntil([](const Model& m) { return m.nvImages().size() == 1; });
  Named<TRadioGroup>(*w.nvf, "RadioGroup1")->SetItemIndex(1);  // double width
  Named<QPushButton>(*w.nvf, "Button3")->click();
  WaitUntil([](const Model& m) { return m.counters().nvPrints == 1; });

  // Requiring more than 100 dots keeps the equality checks below from passing on a blank picture.
  const Bitmap logo = LogoDots(56);
  ASSERT_GT(logo.Count(), 100u);
  const auto nv = Read([](const Model& m) { return m.nvImages(); });
  ASSERT_EQ(nv.size(), 1u);
  EXPECT_EQ(nv[0], logo);
  // The print came in a job of its own and found the logo stored.
  const Bitmap doubled = logo.Scaled(2, 1);
  // Scaled(2, 1) doubles only the width: 168 becomes 336, centred at (576 − 336) / 2 = 120.
  EXPECT_EQ(CountOnPaper(Paper(), doubled, (576 - 336) / 2), 1);
  // The end of the job wrote the uncut paper, with the same dots.
  const QString path = QString::fromStdString((out.Path() / "page-1.png").string());
  // The PNG is written when the job ends, which can come after the model already shows the print,
  // so the test waits for the file to match the paper.
  ASSERT_TRUE(QTest::qWaitFor([&] { return ReadPng(path) == Paper(); }, 20000));
  const Bitmap png = ReadPng(path);
  EXPECT_EQ(CountOnPaper(png, doubled, (576 - 336) / 2), 1);
  EXPECT_NE(Log().find("NV logo store: 1 image 168 × 56 dots"), std::string::npos);
  EXPECT_NE(Log().find("line 9600 bps, XON/XOFF"), std::string::npos);
}

TEST_F(PrinterWindowsTest, NvLogoOverTcpAndTheMainWindowsPrintButton) {
  UseTcp();
  Named<QPushButton>(*w.nvf, "Button2")->click();
  // The download went over TCP, so one TCP job and none on the pseudo-terminal.
  WaitForJobs(0, 1);
  EXPECT_EQ(boxes.messages, std::vector<std::string>{kDownloadDone});
  // The main window's NV logo print goes over the serial port.
  UsePty();
  Press(Named<QCheckBox>(*w.Form1, "nvcb"), Named<QPushButton>(*w.Form1, "nvp"));
  WaitUntil([](const Model& m) { return m.counters().nvPrints == 1; });
  // Printed from the main window without the double width, the logo sits at column 0.
  EXPECT_EQ(CountOnPaper(Paper(), LogoDots(56), 0), 1);
}

// Each of the 14 sending buttons below makes its own TCP connection, which is why WaitForJobs
// expects 14 TCP jobs. The check box tick on its own sends nothing.
TEST_F(PrinterWindowsTest, SettingsOfTheMainWindowOverTcp) {
  UseTcp();
  TForm1& f = *w.Form1;
  FeaturePanels& p = *f.Panels;
  Named<TComboBox>(f, "Autocb")->SetItemIndex(1);
  Named<QPushButton>(f, "Button6")->click();
  Named<QPushButton>(p, "Button5")->click();
  Named<TComboBox>(p, "dc")->SetItemIndex(2);
  Press(Named<QCheckBox>(p, "CheckBox1"), Named<QPushButton>(p, "sdb"));
  Named<TComboBox>(p, "crc")->SetItemIndex(0);
  Press(Named<QCheckBox>(p, "CheckBox2"), Named<QPushButton>(p, "crb"));
  Named<TComboBox>(p, "bc")->SetItemIndex(0);
  Press(Named<QCheckBox>(p, "CheckBox5"), Named<QPushButton>(p, "bb"));
  Named<TComboBox>(p, "cdc")->SetItemIndex(0);
  Press(Named<QCheckBox>(p, "CheckBox3"), Named<QPushButton>(p, "cdb"));
  Named<TComboBox>(p, "msc")->SetItemIndex(1);
  Press(Named<QCheckBox>(p, "CheckBox4"), Named<QPushButton>(p, "msb"));
  Named<TComboBox>(p, "fontc")->SetItemIndex(0);
  Press(Named<QCheckBox>(p, "CheckBox6"), Named<QPushButton>(p, "fontb"));
  Named<QLineEdit>(p, "cst")->setText("7");
  Press(Named<QCheckBox>(p, "szt0"), Named<QPushButton>(p, "st0"));
  Press(Named<QCheckBox>(p, "szt"), Named<QPushButton>(p, "st"));
  // Ticking the serial panel picks COM3 at 9600; the printer is on TCP.
  Named<QCheckBox>(p, "tcb")->click();
  // Sends the link back to the TCP endpoint after the tick re-selected COM3.
  UseTcp();
  Named<TComboBox>(p, "tc")->SetItemIndex(3);
  Named<QPushButton>(p, "tb")->click();
  Press(Named<QCheckBox>(p, "bpck"), Named<QPushButton>(p, "bpb"));
  Named<QPushButton>(p, "Open")->click();
  Named<QPushButton>(p, "cut")->click();
  WaitForJobs(0, 14);
  const Settings s = Read([](const Model& m) { return m.settings(); });
  EXPECT_EQ(s.speed, 300);
  EXPECT_EQ(s.autoDisconnect, 0);
  EXPECT_EQ(s.density, 0x77);
  EXPECT_EQ(s.autoLineFeed, 1);
  EXPECT_EQ(s.buzzer, 1);
  EXPECT_EQ(s.reprint, 1);
  EXPECT_EQ(s.emulation, 0x33);
  EXPECT_EQ(s.smallFont, 1);
  EXPECT_EQ(s.codePage, 7);
  EXPECT_EQ(s.hParameter, 5);
  EXPECT_EQ(s.baudRate, 38400);
  const Counters c = Read([](const Model& m) { return m.counters(); });
  EXPECT_EQ(c.beeps, 3);
  EXPECT_EQ(c.drawerPulses, 1);
  EXPECT_EQ(c.partialCuts, 1);
  // Both counters at zero show that every byte sent was parsed as a complete, known command.
  EXPECT_EQ(c.unknownBytes, 0);
  EXPECT_EQ(c.truncated, 0);
}

TEST_F(PrinterWindowsTest, PrintTestAndCodePageOverTheSerialPortPrintText) {
  UsePty();
  Named<QLineEdit>(*w.Form1, "Edit1")->setText("3");
  Named<QPushButton>(*w.Form1, "Button1")->click();
  WaitForJobs(1, 0);
  // A copy of the paper after the test print, kept so the later growth can be compared with it.
  const Bitmap afterTest = Paper();
  EXPECT_GT(afterTest.Count(), 1000u);
  Press(Named<QCheckBox>(*w.Form1, "szt0"), Named<QPushButton>(*w.Form1, "pt"));
  WaitUntil([](const Model& m) { return m.counters().fullCuts == 1; });
  EXPECT_TRUE(Read([](const Model& m) { return m.modes().chinese; }));
  EXPECT_GT(Paper().Count(), afterTest.Count());
}

TEST_F(PrinterWindowsTest, CustomerDisplayFollowsTheLedWindow) {
  // The speed is set before UsePty so that the port opens at 2400, which the log check at the end
  // relies on.
  Named<TComboBox>(*w.Form1, "sd")->SetItemIndex(k2400);
  UsePty(kCOM1);
  Tledf& l = *w.ledf;
  Named<QPushButton>(l, "Button2")->click();
  Named<QLineEdit>(l, "Edit1")->setText("98765.43");
  Named<QPushButton>(l, "Button4")->click();
  // Polls until the text has arrived, because the serial send is asynchronous and the lamps are
  // checked only afterwards.
  WaitUntil([](const Model& m) { return m.display().text == "98765.43"; });
  CustomerDisplay d = Read([](const Model& m) { return m.display(); });
  EXPECT_TRUE(d.unitPriceLamp);
  EXPECT_FALSE(d.totalLamp);
  EXPECT_EQ(d.text, "98765.43");
  Named<QPushButton>(l, "Button3")->click();
  Named<QPushButton>(l, "Button6")->click();
  WaitUntil([](const Model& m) { return m.display().text.empty(); });
  d = Read([](const Model& m) { return m.display(); });
  EXPECT_TRUE(d.totalLamp);
  EXPECT_FALSE(d.unitPriceLamp);
  EXPECT_EQ(d.text, "");
  Named<QPushButton>(l, "Button4")->click();
  Named<QPushButton>(l, "Button7")->click();
  WaitUntil([](const Model& m) {
    return m.display().text.empty() && !m.display().unitPriceLamp && !m.display().totalLamp;
  });
  // No byte of the display commands was left unknown to the printer.
  EXPECT_EQ(Read([](const Model& m) { return m.counters().unknownBytes; }), 0);
  d = Read([](const Model& m) { return m.display(); });
  EXPECT_EQ(d.text, "");
  EXPECT_FALSE(d.totalLamp);
  EXPECT_NE(Log().find("line 2400 bps"), std::string::npos);
}

TEST_F(PrinterWindowsTest, BlackMarkOffsetsOverTcp) {
  UseTcp();
  Tbmf& b = *w.bmf;
  Named<QLineEdit>(b, "Edit1")->setText("10");
  Named<QPushButton>(b, "Button2")->click();
  Named<QLineEdit>(b, "Edit4")->setText("100");
  Named<QPushButton>(b, "Button5")->click();
  Named<QLineEdit>(b, "Edit3")->setText("5");
  Named<QPushButton>(b, "Button4")->click();  // sends twice
  Named<QPushButton>(b, "Button6")->click();
  Named<QPushButton>(b, "Button7")->click();
  // Six jobs: one each for Button2, Button5, Button6 and Button7, and two for Button4.
  WaitForJobs(0, 6);
  const BlackMarkOffsets m = Read([](const Model& m) { return m.blackMark(); });
  EXPECT_EQ(m.printStart, 57);
  EXPECT_EQ(m.cutTear, 28);
  EXPECT_EQ(m.printStartSets, 1);
  // Three sets of the cut/tear offset and one of the print start come from the six jobs above.
  EXPECT_EQ(m.cutTearSets, 3);
  const Counters c = Read([](const Model& m) { return m.counters(); });
  EXPECT_EQ(c.feedsToMark, 1);
  EXPECT_EQ(c.partialCuts, 1);
}

TEST_F(PrinterWindowsTest, TestPageAndDownloadedImageOverTheSerialPort) {
  UsePty();
  Named<QLineEdit>(*w.nvf, "Edit3")->setText("2");
  Named<QPushButton>(*w.nvf, "Button4")->click();
  // Two copies, each ending in a partial cut; four logos on the paper means each copy prints two.
  WaitUntil([](const Model& m) { return m.counters().partialCuts == 2; });
  EXPECT_EQ(CountOnPaper(Paper(), LogoDots(49), (576 - 168) / 2), 4);
  // Each copy ends with a cut, and each cut wrote its piece.
  for (int page : {1, 2}) {
    const Bitmap png =
        ReadPng(QString::fromStdString((out.Path() / ("page-" + std::to_string(page) + ".png")).string()));
    // Each cut writes its own page, so each PNG holds only its copy's two logos.
    EXPECT_EQ(CountOnPaper(png, LogoDots(49), (576 - 168) / 2), 2) << page;
  }

  Named<QPushButton>(*w.nvf, "Button8")->click();
  Named<QPushButton>(*w.nvf, "Button10")->click();
  WaitUntil([](const Model& m) { return m.counters().downloadedPrints == 1; });
  EXPECT_EQ(boxes.messages, std::vector<std::string>{kDefineDone});
  // The stored download equals the 56-row conversion, and it is printed once at column 0.
  EXPECT_EQ(Read([](const Model& m) { return m.downloaded(); }), LogoDots(56));
  EXPECT_EQ(CountOnPaper(Paper(), LogoDots(56), 0), 1);
}

TEST_F(PrinterWindowsTest, ACommandCutShortAtTheEndOfAConnectionIsReported) {
  // A raw socket, not the application, so the connection can end in the middle of a command.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(tcp.Port()));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  // ESC @ fills offsets 0–1, so the incomplete command is logged from offset 00000002 with the 6
  // bytes that came before the close.
  const char bytes[] = {0x1B, 0x40, 0x1B, 0x2A, 0x00, 0x05, 0x00, 0x01};
  ASSERT_EQ(write(fd, bytes, sizeof bytes), static_cast<ssize_t>(sizeof bytes));
  close(fd);
  WaitForJobs(0, 1);
  const std::string log = Log();
  const size_t at = log.find("00000002  1B 2A 00 05 00 01 ");
  ASSERT_NE(at, std::string::npos) << log;
  // If no newline follows, npos makes substr take the rest of the log.
  const std::string line = log.substr(at, log.find('\n', at) - at);
  EXPECT_TRUE(line.ends_with("  truncated: ESC * cut short after 6 bytes")) << line;
  EXPECT_EQ(Read([](const Model& m) { return m.counters().truncated; }), 1);
}

TEST_F(PrinterWindowsTest, TheWindowShowsLogSettingsAndDisplay) {
  UseTcp();
  Named<TComboBox>(*w.Form1, "Autocb")->SetItemIndex(1);
  Named<QPushButton>(*w.Form1, "Button6")->click();
  Named<QLineEdit>(*w.ledf, "Edit1")->setText("12.50");
  Named<QPushButton>(*w.ledf, "Button4")->click();
  WaitForJobs(0, 2);
  // The window is built only after both jobs have ended, so Refresh sees the final log, display
  // and settings.
  PrinterWindow window(printer, "test");
  window.Refresh();
  EXPECT_TRUE(window.Log()->toPlainText().contains("print speed 300 mm/s"));
  EXPECT_EQ(window.DisplayText()->text(), "12.50");
  bool found = false;
  // The settings table is searched row by row for the name and value pair.
  for (int r = 0; r < window.Settings()->rowCount(); ++r)
    found |= window.Settings()->item(r, 0)->text() == "print speed" &&
             window.Settings()->item(r, 1)->text() == "300 mm/s";
  EXPECT_TRUE(found);
}

// The status window's three verdicts, as the printer is told to answer.
TEST_F(PrinterWindowsTest, StatusWindowShowsEachVerdict) {
  UsePty();
  // The exchange waits for the printer to have dealt with each query, and
  // for its answer if it gives one: a busy machine may take longer than a
  // real printer's 30 ms to run its thread.
  int expected = 0;
  PrinterState state = PrinterState::Online;
  // Replaces the link's wait after each status query. It counts the queries sent, then waits until
  // the printer has dealt with that many and, unless it is silent, until its answer is queued.
  // Each wait is capped at 10 s.
  w.Form1->Link().Link().SetStatusReplyWait([&](TComPort& port, Transfer& t) {
    ++expected;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (printer.QueriesDone() < expected && std::chrono::steady_clock::now() < deadline)
      t.Sleep(std::chrono::milliseconds(1));
    // A silent printer never answers; without this test each silent case would sit out the full 10
    // s.
    while (state != PrinterState::Silent && port.QueuedInput() == 0 &&
           std::chrono::steady_clock::now() < deadline)
      t.Sleep(std::chrono::milliseconds(1));
  });
  struct Case {
    PrinterState state;
    int family;
    const char* verdict;
  } cases[] = {
      {PrinterState::Online, 2, "打印机 联机."},
      {PrinterState::Offline, 2, "打印机 脱机!"},
      {PrinterState::Silent, 2, "未检测到 打印机!"},
      {PrinterState::Online, 3, "打印机 联机."},
      {PrinterState::Offline, 3, "打印机 脱机!"},
      {PrinterState::Silent, 3, "未检测到 打印机!"},
      // The other states as the two queries see them: only what stops printing is offline.
      {PrinterState::CoverOpen, 2, "打印机 脱机!"},
      {PrinterState::PaperNearEnd, 2, "打印机 联机."},
      {PrinterState::PaperNearEnd, 3, "打印机 联机."},
      {PrinterState::PaperEnd, 3, "打印机 脱机!"},
  };
  w.Form2->show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.verdict);
    // `state` is set first, since the reply-wait hook reads it by reference during the click.
    state = c.state;
    printer.SetState(c.state);
    // `family` picks RadioGroup1's second or third item, which is the query the check sends.
    Named<QRadioButton>(*w.Form2, ("RadioGroup1.Item" + std::to_string(c.family)).c_str())->click();
    Named<QPushButton>(*w.Form2, "Button2")->click();
    ASSERT_TRUE(boxes.errors.empty()) << boxes.errors.front();
    EXPECT_EQ(Named<QLabel>(*w.Form2, "Label2")->text().toStdString(), c.verdict);
  }
  // Pins the number of status queries the ten checks send in all, so an added or dropped query is
  // caught.
  EXPECT_EQ(Read([](const Model& m) { return m.counters().statusQueries; }), 50);
}

// A printer slower than the 30 ms the check gives it is no printer to the
// check; the late answers are not read by the next one.
TEST_F(PrinterWindowsTest, StatusWindowMissesALateAnswer) {
  // Answers come 300 ms late, well past the check's 30 ms. This test installs no reply-wait hook,
  // so the check's own timing applies.
  VirtualPrinter slow({.width = 576, .state = PrinterState::Online, .replyDelayMs = 300});
  PtyEndpoint slowPort(slow);
  // COM3 is remapped to the slow printer's pseudo-terminal before the port is selected.
  w.devices.Set("COM3", slowPort.Path());
  Named<TComboBox>(*w.Form1, "dk")->SetItemIndex(kCOM3);
  Named<QPushButton>(*w.Form2, "Button2")->click();
  EXPECT_EQ(Named<QLabel>(*w.Form2, "Label2")->text().toStdString(), "未检测到 打印机!");
}
}  // namespace
