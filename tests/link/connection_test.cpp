// Each connection over its real endpoint: the failures a user meets, with
// the texts of the error box, and what a cancel leaves on a serial line.
#include "link/connection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "link/comport.h"
#include "link/devices.h"
#include "link/transfer.h"
#include "link/vovarid.h"
#include "tests/support/files.h"
#include "tests/support/net_calls.h"
#include "tests/support/pty_pair.h"
#include "tests/support/tcp_listener.h"

using namespace printset;

namespace {
using namespace std::chrono_literals;

// Every connection factory here is handed devices_, and cp_ and net_ are built on it too, so a
// test remaps a port name or the network port through devices_ before it makes the connection that
// should use it.
class ConnectionTest : public ::testing::Test {
 protected:
  // The text the error box shows for what `step` raises, or "" when nothing.
  template <typename F>
  static std::string Failure(F step) {
    // Any exception derived from std::exception is caught and reduced to its what() text, so a
    // step that completes gives the empty string; an exception of any other type still escapes and
    // fails the test.
    try {
      step();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }

  // A serial connection on the pseudo-terminal, open.
  std::unique_ptr<Connection> OpenSerial(const PtyPair& printer, int rate, Transfer& transfer) {
    // COM2 is pointed at the pseudo-terminal's slave side before the connection is made, so the
    // open reaches the test's own line; the caller receives the open connection and must Close or
    // Drop it.
    devices_.Set("COM2", printer.SlavePath());
    auto serial = MakeSerialConnection(cp_, "COM2", rate, devices_);
    serial->Open(transfer);
    return serial;
  }

  // Members are initialised in declaration order, so devices_ must stay above cp_ and net_, whose
  // constructors take it.
  DeviceMap devices_ = TestDevices();
  TComPort cp_{devices_};
  VOVarID net_{devices_};
  TempDir temp_{"printset-connection"};
};

TEST_F(ConnectionTest, EachChannelFailsWithTheTextsOfItsLayer) {
  // The path lies under a directory that does not exist, so the open fails whatever the
  // permissions are.
  devices_.Set("LPT1", (temp_.Path() / "no-such-dir" / "lp0").string());
  Transfer transfer;
  auto parallel = MakeDeviceFileConnection("LPT1", devices_);
  EXPECT_EQ(Failure([&] { parallel->Open(transfer); }), "File not found");

  auto serial = MakeSerialConnection(cp_, "COM3", 9600, devices_);
  // After the failed open cp_ must report no connection, so a failed serial open leaves the shared
  // port unconnected.
  EXPECT_EQ(Failure([&] { serial->Open(transfer); }), "Unable to open com port (win error code: 2)");
  EXPECT_FALSE(cp_.Connected());

  devices_.SetNetPort(TcpListener::RefusedPort());
  // The open is tried twice, once for the exception type and once for its text, so a refused open
  // must leave the connection able to try again.
  auto refused = MakeNetworkConnection(net_, "127.0.0.1", 5ms, devices_);
  EXPECT_THROW(refused->Open(transfer), EConnectFailed);
  EXPECT_EQ(Failure([&] { refused->Open(transfer); }), "Connect error");
  refused->Close(transfer);  // never opened: nothing to do, nothing raised

  // The listener resets after 4096 bytes, far fewer than the 2,000,000 written; the reset may
  // surface in Write or only in Close, so both run inside one Failure call.
  TcpListener resetting(TcpListener::Options{.resetAfter = 4096});
  devices_.SetNetPort(resetting.Port());
  auto reset = MakeNetworkConnection(net_, "127.0.0.1", 5ms, devices_);
  reset->Open(transfer);
  const std::string text = Failure([&] {
    reset->Write(ByteString(2000000, 'x'), transfer);
    reset->Close(transfer);
  });
  // The system reason depends on timing, so both reset and broken pipe are accepted, and the byte
  // count that reached the printer is only bounded, never fixed.
  EXPECT_TRUE(std::regex_match(
      text, std::regex("Network send failed \\((Connection reset by peer|Broken pipe)\\): at most [0-9]+ of "
                       "2000000 bytes reached the printer")))
      << text;
}

// The shell's line names the step, the device with its port (or the peer)
// and the system's reason, while the window keeps its own text.
TEST_F(ConnectionTest, EachFailureNamesWhatFailedAndWhereForTheShell) {
  // LPT1 and COM3 share this missing path; COM4 gets an ordinary file that exists, so its open
  // gets through and the line setup at 9600 bit/s is what fails.
  const std::string missing = (temp_.Path() / "no-such-dir" / "dev").string();
  const std::string plainFile = (temp_.Path() / "not-a-tty").string();
  std::ofstream(plainFile) << "";
  devices_.Set("LPT1", missing);
  devices_.Set("COM3", missing);
  devices_.Set("COM4", plainFile);
  const int refusedPort = TcpListener::RefusedPort();
  TcpListener resetting(TcpListener::Options{.resetAfter = 4096});
  Transfer transfer;
  // window and shell hold regular expressions, hence the escaped dots and parentheses; bytes is
  // empty in every row but the resetting one.
  const struct Row {
    const char* name;
    std::function<std::unique_ptr<Connection>()> make;
    ByteString bytes;  // written after the open, when any
    int netPort;
    std::string window;  // patterns
    std::string shell;
  } rows[] = {
      {"a missing parallel device",
       [&] { return MakeDeviceFileConnection("LPT1", devices_); },
       {},
       0,
       "File not found",
       "cannot open " + missing + " \\(LPT1\\): No such file or directory"},
      {"a missing serial device",
       [&] { return MakeSerialConnection(cp_, "COM3", 9600, devices_); },
       {},
       0,
       "Unable to open com port \\(win error code: 2\\)",
       "cannot open " + missing + " \\(COM3\\): No such file or directory"},
      {"a serial port that is no terminal",
       [&] { return MakeSerialConnection(cp_, "COM4", 9600, devices_); },
       {},
       0,
       "SetCommState function failed \\(win error code: 25\\)",
       "cannot set up " + plainFile + " \\(COM4\\) at 9600 bit/s: Inappropriate ioctl for device"},
      {"a refused connection",
       [&] { return MakeNetworkConnection(net_, "127.0.0.1", 5ms, devices_); },
       {},
       refusedPort,
       "Connect error",
       "cannot connect to 127\\.0\\.0\\.1:" + std::to_string(refusedPort) + ": Connection refused"},
      {"an address that is none",
       [&] { return MakeNetworkConnection(net_, "127.0.0.300", 5ms, devices_); },
       {},
       refusedPort,
       "Connect error",
       "cannot connect to 127\\.0\\.0\\.300:" + std::to_string(refusedPort) + ": Invalid argument"},
      {"a peer that resets", [&] { return MakeNetworkConnection(net_, "127.0.0.1", 5ms, devices_); },
       ByteString(2000000, 'x'), resetting.Port(),
       "Network send failed \\((Connection reset by peer|Broken pipe)\\): at most [0-9]+ of 2000000 bytes "
       "reached the printer",
       "cannot send to 127\\.0\\.0\\.1:" + std::to_string(resetting.Port()) +
           ": (Connection reset by peer|Broken pipe); the printer reset the connection having taken at most "
           "[0-9]+ of 2000000 bytes\\. The printer may .*"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The network port is set before make, since the connection reads it from devices_; rows
    // without a network use 0.
    devices_.SetNetPort(row.netPort);
    auto connection = row.make();
    std::string window, shell;
    try {
      // Open, Write and Close run in order, so whichever step fails first supplies both texts; a
      // row with no bytes still makes the Write call.
      connection->Open(transfer);
      connection->Write(row.bytes, transfer);
      connection->Close(transfer);
    } catch (const AppError& e) {
      window = e.what();
      shell = e.ShellText();
    }
    // Drop runs on every row, after a failed open as after a failed send, so it must accept a
    // connection in any state; cp_ must then be unconnected even after the serial rows.
    connection->Drop(transfer);
    EXPECT_TRUE(std::regex_match(window, std::regex(row.window))) << window;
    EXPECT_TRUE(std::regex_match(shell, std::regex(row.shell))) << shell;
    EXPECT_FALSE(cp_.Connected());
  }
}

// The network library is called as the printer's maker prescribes: send and
// close only after an open that returned 1, and then both.
TEST_F(ConnectionTest, TheNetworkLibraryIsCalledInItsOrder) {
  NetCalls net;
  Transfer transfer;
  // Every open result other than 1 counts as refused: 0, 2 and 255 must each throw, and the
  // recorded calls show that neither the failed open nor the Drop after it led to a send or close.
  for (unsigned char refused : {0, 2, 255}) {
    net.openResult = refused;
    auto connection = MakeNetworkConnection(net, "127.0.0.9", 5ms, devices_);
    EXPECT_THROW(connection->Open(transfer), EConnectFailed);
    connection->Drop(transfer);
  }
  EXPECT_EQ(net.calls, std::vector<std::string>(3, "open 127.0.0.9 5 7"));
  net.calls.clear();
  net.openResult = 1;
  auto connection = MakeNetworkConnection(net, "127.0.0.9", 5ms, devices_);
  connection->Open(transfer);
  connection->Write(Bytes({0x1B, 0x40, 0x00}), transfer);
  connection->Close(transfer);
  // After a successful open the three-byte write becomes one send of 3, and Close adds exactly one
  // close.
  EXPECT_EQ(net.calls, (std::vector<std::string>{"open 127.0.0.9 5 7", "send 3", "close"}));
}

TEST_F(ConnectionTest, ASerialWriteThePrinterHoldsRunsOutOfTime) {
  PtyPair printer;
  Transfer transfer;
  auto serial = OpenSerial(printer, 9600, transfer);
  // The printer side holds the line before the write starts, so the single byte cannot leave and
  // the write must end on its time-out; a Write that returns normally fails the test.
  printer.HoldWithXoff();
  try {
    serial->Write(ByteString(1, 'x'), transfer);
    ADD_FAILURE() << "no time-out";
  } catch (const AppError& e) {
    EXPECT_STREQ(e.what(), "Serial write timed out (the printer held the line): 0 of 1 bytes sent");
    EXPECT_EQ(e.ShellText(), "printer at " + printer.SlavePath() +
                                 " (COM2) held the line past the write time-out: 0 of 1 bytes sent");
  }
  // Close after the time-out must still succeed and release cp_.
  serial->Close(transfer);
  EXPECT_FALSE(cp_.Connected());
}

TEST_F(ConnectionTest, DescriptionsNameTheDeviceTheRateAndThePeer) {
  // None of these paths has to exist: Description is read without any connection being opened.
  devices_.Set("COM5", "/dev/ttyUSB7");
  devices_.Set("LPT2", "/dev/usb/lp1");
  devices_.SetNetPort(9101);
  NetCalls net;
  // rate is 0 for the channels that have none; the network target joins the address with the
  // mapped port 9101.
  const struct {
    std::unique_ptr<Connection> connection;
    const char* channel;
    const char* target;
    int rate;
  } cases[] = {{MakeDeviceFileConnection("LPT2", devices_), "parallel", "/dev/usb/lp1", 0},
               {MakeSerialConnection(cp_, "COM5", 38400, devices_), "serial", "/dev/ttyUSB7", 38400},
               {MakeNetworkConnection(net, "127.0.0.3", 5ms, devices_), "network", "127.0.0.3:9101", 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.connection->Description().channel, c.channel);
    EXPECT_EQ(c.connection->Description().target, c.target);
    EXPECT_EQ(c.connection->Description().rate, c.rate);
  }
}

TEST_F(ConnectionTest, ASerialReadWaitsForTheReplyOrItsTimeOut) {
  PtyPair printer;
  Transfer transfer;
  auto serial = OpenSerial(printer, 19200, transfer);
  // With nothing waiting, a zero time-out returns empty at once, while a 100 ms time-out must wait
  // its full time before returning empty.
  EXPECT_EQ(serial->Read(1, 0ms, transfer), "");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(serial->Read(1, 100ms, transfer), "");
  EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
  printer.Write("\x12\x16");
  // The two bytes the printer side wrote must come back whole from one Read of 2.
  EXPECT_EQ(HexDump(serial->Read(2, 10s, transfer)), "12 16");
  serial->Close(transfer);
}

// On a pseudo-terminal the bytes a close leaves behind still reach the
// reader; that is right after a finished send and wrong after a cancel.
TEST_F(ConnectionTest, OnlyACancelDropsWhatThePseudoTerminalStillHolds) {
  PtyPair printer;
  // Sixteen writes: more than the reader's side takes in, less than the
  // pseudo-terminal holds in all.
  const ByteString bytes(1000, 'z');
  // Both rounds share one pseudo-terminal; the plain close runs first, and its printer.Read drains
  // the line before the cancel round begins.
  for (const bool cancel : {false, true}) {
    Transfer transfer;
    auto serial = OpenSerial(printer, 115200, transfer);
    for (int i = 0; i < 16; ++i) serial->Write(bytes, transfer);
    if (cancel) {
      // The transfer is marked cancelled before Drop, so Drop can tell it ends a cancelled send
      // and must discard what the line still holds instead of letting it drain.
      transfer.Cancel();
      serial->Drop(transfer);
    } else {
      serial->Close(transfer);
    }
    // Half a second of reading collects what the line still delivers; after a plain close that
    // must be all 16,000 bytes.
    const std::string arrived = printer.Read(500ms);
    if (cancel)
      // What the reader's side had already taken in (one line buffer) is beyond reach.
      EXPECT_LE(arrived.size(), 4096u);
    else
      EXPECT_EQ(arrived.size(), 16 * bytes.size());
    EXPECT_FALSE(cp_.Connected());
  }
}
}  // namespace
