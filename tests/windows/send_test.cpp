// Sends through the real main window onto a file, a pseudo-terminal and a
// TCP listener on 127.0.0.1.
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/application.h"
#include "core/bytes.h"
#include "link/baudrate.h"
#include "link/devices.h"
#include "link/ports.h"
#include "tests/support/files.h"
#include "tests/support/loopback.h"
#include "tests/support/named.h"
#include "tests/support/pty_pair.h"
#include "tests/support/recording_connection.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/tcp_listener.h"
#include "widgets/combobox.h"
#include "widgets/ipedit.h"
#include "windows/feature_panels.h"

using namespace printset;

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {
// Both positions come from PortPosition at compile time, so the tests pick port entries by their
// place in the list without fixed numbers.
constexpr int kCOM3 = PortPosition("COM3"), kEthernet = PortPosition("Ethernet");
// Expected hex dumps of the print-speed command. The 250 form is what Button6 sends before any
// speed is picked, and the two differ only in the byte before the final 0D.
const char* const kSpeed300 = "1F 1B 1F 96 01 02 03 11 12 13 33 0D";
const char* const kSpeed250 = "1F 1B 1F 96 01 02 03 11 12 13 55 0D";

// Members are built in declaration order. boxes records dialogs before Windows exists, temp_
// exists before lpt1Port_ maps a file inside it, and dir_ and lpt1_ are references into members
// declared above them.
class SendTest : public ::testing::Test {
 protected:
  void UseListener(int port) { UseLoopback(w, port); }

  RecordingDialogs boxes;
  Windows w{TestDevices()};
  TempDir temp_{"printset-send"};
  // Maps the name LPT1 in w.devices to a file in the temp folder. Button6 writes here when no port
  // has been picked, so the window's starting port entry is this one.
  MappedPort lpt1Port_{w.devices, "LPT1", temp_.Path() / "lpt1"};
  const fs::path& dir_ = temp_.Path();
  const fs::path& lpt1_ = lpt1Port_.Path();
};

}  // namespace

TEST_F(SendTest, PrintSpeedReachesAFileMappedAsLPT1) {
  TForm1& f = *w.Form1;
  Named<QPushButton>(f, "Button6")->click();
  // Each read holds only the latest 12 bytes, so every send replaces the file's contents rather
  // than appending to them.
  EXPECT_EQ(HexDump(ReadFile(lpt1_)), kSpeed250);
  Named<TComboBox>(f, "Autocb")->PickItem(1);
  Named<QPushButton>(f, "Button6")->click();
  EXPECT_EQ(HexDump(ReadFile(lpt1_)), kSpeed300);
  // A typed speed selects no entry: the 300 byte, whatever the text says.
  Named<TComboBox>(f, "Autocb")->TypeText("250mm/s");
  Named<QPushButton>(f, "Button6")->click();
  EXPECT_EQ(HexDump(ReadFile(lpt1_)), kSpeed300);
  // Button5 sends a different command to the same file, again replacing what the speed send left.
  Named<QPushButton>(f, "Button5")->click();
  EXPECT_EQ(HexDump(ReadFile(lpt1_)), "1F 1B 1F 95 01 02 03 11 12 13 55 55");
  EXPECT_TRUE(boxes.messages.empty());
  EXPECT_TRUE(boxes.errors.empty());
}

// The pseudo-terminal's slave side stands in for COM3, so the test reads both the bytes and the
// line settings the send applied.
TEST_F(SendTest, PrintSpeedOverAPseudoTerminalMappedAsCOM3At9600) {
  PtyPair printer;
  w.devices.Set("COM3", printer.SlavePath());
  TForm1& f = *w.Form1;
  Named<TComboBox>(f, "dk")->PickItem(kCOM3);
  Named<TComboBox>(f, "sd")->PickItem(2);  // 9600
  Named<TComboBox>(f, "Autocb")->PickItem(1);
  Named<QPushButton>(f, "Button6")->click();
  EXPECT_EQ(HexDump(printer.Read(2000ms, 12)), kSpeed300);
  EXPECT_TRUE(boxes.errors.empty()) << boxes.errors.front();
  EXPECT_EQ(f.cp.Port(), "COM3");
  EXPECT_EQ(f.cp.BaudRate(), 9600);
  // The port is already closed when the click returns, so each send opens and closes it.
  EXPECT_FALSE(f.cp.Connected());

  // The slave's settings show the line the send set up: 9600 out, 8 data bits, no parity, one stop
  // bit, and XON/XOFF in both directions.
  const termios t = printer.SlaveSettings();
  EXPECT_EQ(cfgetospeed(&t), B9600);
  EXPECT_EQ(t.c_cflag & CSIZE, CS8);
  EXPECT_FALSE(t.c_cflag & PARENB);
  EXPECT_FALSE(t.c_cflag & CSTOPB);
  EXPECT_TRUE(t.c_iflag & IXON);
  EXPECT_TRUE(t.c_iflag & IXOFF);

  // A second send opens and closes the port again.
  Named<QPushButton>(f, "Button6")->click();
  EXPECT_EQ(HexDump(printer.Read(2000ms, 12)), kSpeed300);
  EXPECT_FALSE(f.cp.Connected());
}

TEST_F(SendTest, MainWindowSendsAtTheSelectedRateAndA_TypedRateGives9600) {
  PtyPair printer;
  w.devices.Set("COM3", printer.SlavePath());
  TForm1& f = *w.Form1;
  Named<TComboBox>(f, "dk")->PickItem(kCOM3);
  Named<TComboBox>(f, "sd")->TypeText("2400");  // typed: the main window reads the selected entry, none
  Named<QPushButton>(f, "Button6")->click();
  EXPECT_EQ(printer.Read(2000ms, 12).size(), 12u);
  // The typed 2400 is ignored: with no entry selected the main window's send runs at 9600.
  EXPECT_EQ(f.cp.BaudRate(), 9600);
  termios t = printer.SlaveSettings();
  EXPECT_EQ(cfgetospeed(&t), B9600);
  // The other windows read the shown text instead.
  f.Link().Send(&f, Bytes({0x41}), NameSource::ShownText);
  EXPECT_EQ(printer.Read(2000ms, 1), "A");
  t = printer.SlaveSettings();
  EXPECT_EQ(cfgetospeed(&t), B2400);
}

TEST_F(SendTest, BufferWithZeroBytesReachesATcpListenerWhole) {
  TcpListener printer;
  TForm1& f = *w.Form1;
  UseListener(printer.Port());
  // Zero bytes sit inside and at the end of the buffer, so a send that stopped at the first zero
  // would fail the whole-buffer check below.
  const ByteString data = Bytes({0x1B, 0x40, 0x00, 0x00, 0x41, 0x00});
  EXPECT_EQ(f.Link().Send(&f, data, NameSource::SelectedEntry), SendOutcome::SentNetwork);
  // WaitForClosed counts closed connections. One closed here means the sender closes after each
  // send, and the next send must open a new one.
  ASSERT_TRUE(printer.WaitForClosed(1, 3000ms));
  EXPECT_EQ(HexDump(printer.AllReceived()), HexDump(data));
  EXPECT_EQ(f.Link().Link().NetworkAddress(), "127.0.0.1");

  Named<QPushButton>(f, "Button6")->click();
  ASSERT_TRUE(printer.WaitForClosed(2, 3000ms));
  // at(1) is the second connection's bytes, which shows each click gets a connection of its own.
  EXPECT_EQ(HexDump(printer.Received().at(1)), kSpeed250);
  EXPECT_TRUE(boxes.messages.empty());
}

TEST_F(SendTest, RefusedConnectionShowsConnectErrorAndTheNextClickTriesAgain) {
  TForm1& f = *w.Form1;
  UseListener(TcpListener::RefusedPort());
  Named<QPushButton>(f, "Button6")->click();
  EXPECT_EQ(boxes.messages, std::vector<std::string>{"Connect error"});

  TcpListener printer;
  // Only the port number changes. The earlier failure leaves nothing that blocks a retry, and the
  // message count staying at one shows a success opens no box.
  w.devices.SetNetPort(printer.Port());
  Named<QPushButton>(f, "Button6")->click();
  ASSERT_TRUE(printer.WaitForClosed(1, 3000ms));
  EXPECT_EQ(HexDump(printer.AllReceived()), kSpeed250);
  EXPECT_EQ(boxes.messages.size(), 1u);
}

// The readings of the service view meet a refused connection as a send
// does: the information box, not the error box.
TEST_F(SendTest, ARefusedReadingShowsConnectErrorAsASendDoes) {
  TForm1& f = *w.Form1;
  f.Panels->ShowServiceView();
  UseListener(TcpListener::RefusedPort());
  // A send and two readings each meet the refused port with the same information-box text and no
  // error box.
  for (const char* button : {"Button6", "StatusButton", "IdentifyButton"}) {
    SCOPED_TRACE(button);
    boxes.messages.clear();
    Named<QPushButton>(f, button)->click();
    EXPECT_EQ(boxes.messages, std::vector<std::string>{"Connect error"});
    EXPECT_TRUE(boxes.errors.empty());
  }
}

TEST(SendOrder, RefusedConnectionWritesNothingAndClosesNothing) {
  RecordingDialogs boxes;
  Windows w{TestDevices()};
  ConnectionLog log;
  TForm1& f = *w.Form1;
  // RecordInto(log) swaps in a connector that logs each call, so the test sees the order of open,
  // write and close.
  f.Link().Link().SetConnector(RecordInto(log));
  Named<TIPEdit>(f, "IPE")->SetIPString("127.0.0.1");
  Named<TComboBox>(f, "dk")->PickItem(kEthernet);
  // The first three opens fail. Each logs only "open Ethernet", with no write and no close after
  // it.
  log.refuseOpens = 3;
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(f.Link().Send(&f, Bytes({0x41}), NameSource::SelectedEntry), SendOutcome::ConnectFailed);
  EXPECT_EQ(log.calls, std::vector<std::string>(3, "open Ethernet"));
  EXPECT_EQ(boxes.messages, std::vector<std::string>(3, "Connect error"));
  // The fourth send succeeds and adds three calls ending in "close", for six in all.
  EXPECT_EQ(f.Link().Send(&f, Bytes({0x41}), NameSource::SelectedEntry), SendOutcome::SentNetwork);
  EXPECT_EQ(log.calls.size(), 6u);
  EXPECT_EQ(log.calls.back(), "close");
}

// A device path in a missing folder gives one "File not found." box and the program carries on.
// Once the path is restored the next click writes normally and no second error appears.
TEST_F(SendTest, MissingDeviceShowsFileNotFoundAndTheProgramGoesOn) {
  TForm1& f = *w.Form1;
  w.devices.Set("LPT1", (dir_ / "no-such-dir" / "lp0").string());
  Named<QPushButton>(f, "Button6")->click();
  EXPECT_EQ(boxes.errors, std::vector<std::string>{"File not found."});
  w.devices.Set("LPT1", lpt1_.string());
  Named<QPushButton>(f, "Button6")->click();
  EXPECT_EQ(HexDump(ReadFile(lpt1_)), kSpeed250);
  EXPECT_EQ(boxes.errors.size(), 1u);
}

TEST_F(SendTest, SerialPortThatCannotBeOpenedShowsTheComponentsError) {
  TForm1& f = *w.Form1;
  // COM3 is picked without mapping it, so the open fails. The message keeps the numeric code in
  // its text, and the port stays closed.
  Named<TComboBox>(f, "dk")->PickItem(kCOM3);
  Named<QPushButton>(f, "Button6")->click();
  ASSERT_EQ(boxes.errors.size(), 1u);
  EXPECT_EQ(boxes.errors[0], "Unable to open com port (win error code: 2)");
  EXPECT_FALSE(f.cp.Connected());
}

TEST_F(SendTest, NoEntrySelectedSendsNothingAndShowsNothing) {
  TForm1& f = *w.Form1;
  // Typed text selects no entry, so both buttons send nothing and show nothing, and the file stays
  // empty.
  Named<TComboBox>(f, "dk")->TypeText("LPT1");
  Named<QPushButton>(f, "Button6")->click();
  Named<QPushButton>(f, "Button5")->click();
  EXPECT_EQ(fs::file_size(lpt1_), 0u);
  EXPECT_TRUE(boxes.messages.empty());
  EXPECT_TRUE(boxes.errors.empty());
  // With the port check, only an empty port text shows the notice.
  const SendOptions check{.portCheck = PortCheck::First};
  EXPECT_EQ(f.Link().Send(&f, Bytes({0x41}), NameSource::SelectedEntry, check), SendOutcome::NothingSent);
  EXPECT_TRUE(boxes.messages.empty());
  Named<TComboBox>(f, "dk")->TypeText("");
  EXPECT_EQ(f.Link().Send(&f, Bytes({0x41}), NameSource::SelectedEntry, check),
            SendOutcome::PortCheckRefused);
  EXPECT_EQ(boxes.messages, std::vector<std::string>{"NOTICE:Please select the correct communication port!"});
}

// Windows first written for fewer ports serve every one: the LED display
// on COM8, the mechanism test on Ethernet.
TEST_F(SendTest, EveryWindowServesEveryChannel) {
  TForm1& f = *w.Form1;
  PtyPair printer;
  w.devices.Set("COM8", printer.SlavePath());
  Named<TComboBox>(f, "dk")->PickItem(9);  // COM8
  // The LED window's button sends through the port picked in the main window, here the
  // pseudo-terminal standing in for COM8.
  Named<QPushButton>(*w.ledf, "Button5")->click();
  EXPECT_EQ(HexDump(printer.Read(2000ms, 1)), "0C");

  TcpListener net;
  UseListener(net.Port());
  // The main window's Button2 sends its whole output over one Ethernet connection.
  Named<QPushButton>(f, "Button2")->click();
  ASSERT_TRUE(net.WaitForClosed(1, 3000ms));
  EXPECT_EQ(net.AllReceived().size(), 23463u);  // the default range, 0 to 400
  EXPECT_TRUE(boxes.errors.empty());
}

// Only an exact known name gives its rate. A leading space, a suffix, an unlisted rate such as
// 230400 and the empty text all give 9600.
TEST(BaudRateFromText, KnownNamesGiveTheirRateAndAnythingElse9600) {
  struct Case {
    const char* text;
    int rate;
  } cases[] = {{"110", 110},       {"2400", 2400},     {"14400", 14400},   {"19200", 19200}, {"56000", 56000},
               {"115200", 115200}, {"128000", 128000}, {"256000", 256000}, {"", 9600},       {"1234", 9600},
               {" 2400", 9600},    {"2400bps", 9600},  {"230400", 9600}};
  for (const auto& c : cases) EXPECT_EQ(BaudRateFromText(c.text), c.rate) << c.text;
}
