// The printer link on its own, without windows: what it does with a
// connection (recorded), exports that are cancelled, copies on one open
// port, and the rate a progress view shows.
#include "link/printer_link.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>
#include <vector>

#include "link/comport.h"
#include "link/devices.h"
#include "link/transfer.h"
#include "link/vovarid.h"
#include "tests/support/files.h"
#include "tests/support/pty_pair.h"
#include "tests/support/recording_connection.h"
#include "tests/support/tcp_listener.h"

using namespace printset;

namespace {
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Members are built in declaration order, so devices_ comes first and net_, cp_ and link_ are all
// made from it; the tests then change devices_ after link_ exists and expect the link to open the
// device set later.
class PrinterLinkTest : public ::testing::Test {
 protected:
  DeviceMap devices_ = TestDevices();
  VOVarID net_{devices_};
  TComPort cp_{devices_};
  PrinterLink link_{devices_, net_, cp_};
  TempDir temp_{"printset-link"};
};

TEST_F(PrinterLinkTest, ACancelledExportLeavesThePreviousFileWhole) {
  const fs::path file = temp_.Path() / "hex.bin";
  std::ofstream(file, std::ios::binary) << "the previous export";
  // The total handed to the transfer is the 1 MiB size of the payload below, and the cancel is set
  // before WriteFile starts.
  Transfer transfer(1 << 20);
  transfer.Cancel();
  // The write must end with ESendCancelled and leave the existing file's contents as they were.
  EXPECT_THROW(link_.WriteFile(file.string(), ByteString(1 << 20, 'x'), transfer), ESendCancelled);
  EXPECT_EQ(ReadFile(file), "the previous export");
  // The directory must hold exactly one entry afterwards, the original file, so any temporary file
  // made for the write has been removed.
  EXPECT_EQ(std::distance(fs::directory_iterator(temp_.Path()), fs::directory_iterator()), 1)
      << "no temporary file left beside it";
}

TEST_F(PrinterLinkTest, CopiesGoOutOnOneOpenPortEachCountedAfterItsBytes) {
  PtyPair printer;
  // The pseudo-terminal is mapped to COM2 only after link_ was built, so this also checks that the
  // link reads the map when it connects.
  devices_.Set("COM2", printer.SlavePath());
  ChannelChoice choice;
  choice.portIndex = 3;  // COM2
  choice.rateText = "9600";
  std::vector<size_t> arrivedBeforeCount;
  Transfer transfer;
  // Copy i is the single character '0' + i; the count callback gets i starting at 1, so the
  // callback for copy 1 pushes the first size.
  const SendOutcome outcome = link_.SendCopies(
      choice, 3, [](int i) { return ByteString(1, static_cast<char>('0' + i)); },
      [&](int i) {
        EXPECT_TRUE(cp_.Connected()) << "the port stays open between copies";
        // Reading one byte within 2 s from the printer side and getting it shows that copy's byte
        // had already arrived when the link counted it.
        arrivedBeforeCount.push_back(printer.Read(2s, 1).size());
        EXPECT_EQ(static_cast<int>(arrivedBeforeCount.size()), i);
      },
      transfer);
  EXPECT_EQ(outcome, SendOutcome::SentSerial);
  EXPECT_EQ(arrivedBeforeCount, (std::vector<size_t>{1, 1, 1}));
  // Three one-byte copies give three bytes sent; after the last copy the port is closed.
  EXPECT_EQ(transfer.Sent(), 3u);
  EXPECT_FALSE(cp_.Connected());
}

// A refused connection is an outcome, not an error, for a send and a
// reading alike, so the link keeps the shell's line for it until the next
// piece of work.
TEST_F(PrinterLinkTest, ARefusedConnectionLeavesItsReasonForTheShell) {
  // SetNetPort points the Ethernet choice at a port that refuses, so every piece of work in the
  // table below fails at connect.
  const int port = TcpListener::RefusedPort();
  devices_.SetNetPort(port);
  ChannelChoice choice;
  choice.portIndex = PortPosition("Ethernet");
  choice.address = "127.0.0.1";
  // Host, port and the system's reason are all in the text the shell shows.
  const std::string reason = "cannot connect to 127.0.0.1:" + std::to_string(port) + ": Connection refused";
  const std::pair<const char*, std::function<SendOutcome(Transfer&)>> work[] = {
      {"send", [&](Transfer& t) { return link_.SendToPrinter(Bytes({0x41}), choice, {}, t); }},
      {"copies",
       [&](Transfer& t) {
         return link_.SendCopies(
             choice, 2, [](int) { return ByteString("x"); }, [](int) {}, t);
       }},
      {"status", [&](Transfer& t) { return link_.ReadStatus(choice, t).outcome; }},
      {"identity", [&](Transfer& t) { return link_.ReadIdentity(choice, t).outcome; }},
  };
  // Each kind of work gets a fresh transfer; a refused connect must set the same error line and
  // count no bytes.
  for (const auto& [name, run] : work) {
    SCOPED_TRACE(name);
    Transfer transfer;
    EXPECT_EQ(run(transfer), SendOutcome::ConnectFailed);
    EXPECT_EQ(link_.LastConnectError(), reason);
    EXPECT_EQ(transfer.Sent(), 0u);
  }
  // A port index of -1 means no port is chosen; the send does nothing, and the kept error line is
  // cleared by this next piece of work.
  choice.portIndex = -1;
  Transfer transfer;
  EXPECT_EQ(link_.SendToPrinter(Bytes({0x41}), choice, {}, transfer), SendOutcome::NothingSent);
  EXPECT_EQ(link_.LastConnectError(), "");
  // The same transfer is used again here; a status read with no port also sends nothing.
  EXPECT_EQ(link_.ReadStatus(choice, transfer).outcome, SendOutcome::NothingSent);
}

// The target directory does not exist, so the write must throw EInOutError: what() carries the
// short message and ShellText names the path and the system's reason.
TEST_F(PrinterLinkTest, AnExportThatCannotBeWrittenNamesTheFileForTheShell) {
  const fs::path file = temp_.Path() / "no-such-dir" / "hex.bin";
  Transfer transfer;
  try {
    link_.WriteFile(file.string(), Bytes({0x41}), transfer);
    ADD_FAILURE() << "written";
  } catch (const EInOutError& e) {
    EXPECT_STREQ(e.what(), "File not found");
    EXPECT_EQ(e.ShellText(), "cannot write to " + file.string() + ": No such file or directory");
  }
}

// One name fills the index, text and name of the choice; the recorded connector logs the opened
// port by this name, as in "open COM3".
ChannelChoice ChoiceOf(const char* port) {
  ChannelChoice choice;
  choice.portIndex = PortPosition(port);
  choice.portText = port;
  choice.portName = port;
  choice.rateText = "9600";
  return choice;
}

class RecordedLinkTest : public PrinterLinkTest {
 protected:
  // Base members are built before this body runs, and log_ is built before the body too, so the
  // link already writes into a log that exists when the connector is set.
  RecordedLinkTest() { link_.SetConnector(RecordInto(log_)); }
  ConnectionLog log_;
};

using Calls = std::vector<std::string>;

// For each channel one send must be exactly open, a write of the 3 bytes, and close, and the link
// must remember the target it last connected to.
TEST_F(RecordedLinkTest, ASendOpensWritesAndClosesOnceOnEveryChannel) {
  const struct {
    const char* port;
    SendOutcome outcome;
  } cases[] = {{"LPT2", SendOutcome::SentParallel},
               {"COM3", SendOutcome::SentSerial},
               {"Ethernet", SendOutcome::SentNetwork}};
  for (const auto& c : cases) {
    // The log is cleared per case so each expectation sees only that channel's calls.
    log_.calls.clear();
    Transfer transfer;
    EXPECT_EQ(link_.SendToPrinter(Bytes({0x1B, 0x40, 0x00}), ChoiceOf(c.port), {}, transfer), c.outcome);
    EXPECT_EQ(log_.calls, (Calls{std::string("open ") + c.port, "write 3", "close"})) << c.port;
    EXPECT_EQ(transfer.Sent(), 3u);
    ASSERT_TRUE(link_.LastConnection());
    EXPECT_EQ(link_.LastConnection()->target, c.port);
  }
}

TEST_F(RecordedLinkTest, NoPortOrARefusedPortCheckOpensNothing) {
  Transfer transfer;
  // Neither the missing port nor an empty port text under PortCheck::First reaches the connector:
  // no calls are logged and no last connection is kept.
  ChannelChoice none = ChoiceOf("LPT1");
  none.portIndex = -1;
  EXPECT_EQ(link_.SendToPrinter(Bytes({0x41}), none, {}, transfer), SendOutcome::NothingSent);
  ChannelChoice empty = ChoiceOf("LPT1");
  empty.portText.clear();
  EXPECT_EQ(link_.SendToPrinter(Bytes({0x41}), empty, {.portCheck = PortCheck::First}, transfer),
            SendOutcome::PortCheckRefused);
  EXPECT_TRUE(log_.calls.empty());
  EXPECT_FALSE(link_.LastConnection());
}

TEST_F(RecordedLinkTest, ARefusedConnectionWritesNothingAndClosesNothing) {
  // Setting refuseOpens to 1 makes the next open fail, so the log holds only the open, with no
  // write and no close.
  log_.refuseOpens = 1;
  Transfer transfer;
  EXPECT_EQ(link_.SendToPrinter(Bytes({0x41}), ChoiceOf("Ethernet"), {}, transfer),
            SendOutcome::ConnectFailed);
  EXPECT_EQ(log_.calls, Calls{"open Ethernet"});
}

// The job went out whole, no answer came after it, and the connection for
// the question on its own was refused: unconfirmed, not a refused send.
TEST_F(RecordedLinkTest, ARefusedQuestionAfterTheJobLeavesItUnconfirmed) {
  // Confirm reports NoAnswer and at the same moment arms a refusal, so the link's second open,
  // made for the question on its own, is refused.
  struct NoAnswerAfterTheJob : RecordingConnection {
    NoAnswerAfterTheJob(ConnectionLog& l, const ChannelChoice& choice)
        : RecordingConnection(l, choice), log(l) {}
    Confirmation Confirm(Transfer&) override {
      log.refuseOpens = 1;
      return Confirmation::NoAnswer;
    }
    ConnectionLog& log;
  };
  // The connector builds the subclass for every open, so the second open gets one too.
  link_.SetConnector([this](const ChannelChoice& choice, const SendOptions&) {
    return std::make_unique<NoAnswerAfterTheJob>(log_, choice);
  });
  Transfer transfer;
  EXPECT_EQ(link_.SendToPrinter(Bytes({0x41}), ChoiceOf("Ethernet"), {.confirm = true}, transfer),
            SendOutcome::SentNetwork);
  // The first connection is dropped after the missing answer, then the question's open is refused;
  // the job still counts as sent on the network.
  EXPECT_EQ(log_.calls, (Calls{"open Ethernet", "write 1", "drop", "open Ethernet"}));
  EXPECT_EQ(link_.LastProof().state, DeliveryProof::Unconfirmed);
  // The proof is Unconfirmed, its reason mentions the refused connection, and no connect error is
  // left for the shell, because the job itself went out.
  EXPECT_NE(link_.LastProof().why.find("refused a connection"), std::string::npos) << link_.LastProof().why;
  EXPECT_EQ(link_.LastConnectError(), "");
  EXPECT_EQ(transfer.Sent(), 1u);
}

// A cancel drops what is still queued; an error closes as after any send.
TEST_F(RecordedLinkTest, ACancelDropsTheConnectionAndAnErrorClosesIt) {
  Transfer cancelled;
  // A cancel during the write ends with a drop and not a close.
  log_.duringWrite = [](Transfer& t) { t.Cancel(); };
  EXPECT_THROW(link_.SendToPrinter(Bytes({1, 2}), ChoiceOf("COM1"), {}, cancelled), ESendCancelled);
  EXPECT_EQ(log_.calls, (Calls{"open COM1", "write 2", "drop"}));

  log_.calls.clear();
  Transfer failed;
  // An error thrown during the write ends with a normal close and the error passes out to the
  // caller.
  log_.duringWrite = [](Transfer&) { throw AppError("the line broke"); };
  EXPECT_THROW(link_.SendToPrinter(Bytes({1, 2}), ChoiceOf("COM1"), {}, failed), AppError);
  EXPECT_EQ(log_.calls, (Calls{"open COM1", "write 2", "close"}));
}

TEST_F(RecordedLinkTest, CopiesShareOnePortButEachNetworkCopyHasAConnection) {
  // Copy i is i bytes long, so the sizes in the log show which copy each write carried.
  auto copy = [](int i) { return ByteString(static_cast<size_t>(i), 'c'); };
  Calls counted;
  auto count = [&](int i) { counted.push_back("copy " + std::to_string(i)); };
  Transfer serial;
  EXPECT_EQ(link_.SendCopies(ChoiceOf("COM2"), 3, copy, count, serial), SendOutcome::SentSerial);
  // Serial copies share one open and one close, with the three writes between them.
  EXPECT_EQ(log_.calls, (Calls{"open COM2", "write 1", "write 2", "write 3", "close"}));
  EXPECT_EQ(counted, (Calls{"copy 1", "copy 2", "copy 3"}));

  log_.calls.clear();
  counted.clear();
  Transfer network;
  EXPECT_EQ(link_.SendCopies(ChoiceOf("Ethernet"), 2, copy, count, network), SendOutcome::SentNetwork);
  // Each network copy opens and closes a connection of its own.
  EXPECT_EQ(log_.calls, (Calls{"open Ethernet", "write 1", "close", "open Ethernet", "write 2", "close"}));

  // The second connection refused: the first copy went out, the rest not.
  log_.calls.clear();
  counted.clear();
  Transfer refused;
  // The count for copy 1 arms the refusal, so the open for copy 2 fails: the outcome is
  // ConnectFailed and only copy 1 was counted.
  auto refuseNext = [&](int i) {
    count(i);
    log_.refuseOpens = 1;
  };
  EXPECT_EQ(link_.SendCopies(ChoiceOf("Ethernet"), 3, copy, refuseNext, refused), SendOutcome::ConnectFailed);
  EXPECT_EQ(log_.calls, (Calls{"open Ethernet", "write 1", "close", "open Ethernet"}));
  EXPECT_EQ(counted, Calls{"copy 1"});
}

TEST_F(RecordedLinkTest, TheStatusExchangeWritesAndReadsFiveTimesOnOnePort) {
  // Of the three queued replies the empty one adds no byte, which is why the joined answer is "12
  // 1A".
  log_.replies = {ByteString(1, 0x12), ByteString(), ByteString(1, 0x1A)};
  // The wait for a reply is replaced with one that returns at once, so each read follows its write
  // with no delay.
  link_.SetStatusReplyWait([](TComPort&, Transfer&) {});
  Transfer transfer;
  EXPECT_EQ(HexDump(link_.ExchangeStatus(ChoiceOf("COM4"), Bytes({0x10, 0x04, 0x01}), transfer)), "12 1A");
  Calls expected{"open COM4"};
  // The expected log is five rounds of a 3-byte write and a 1-byte read on one open port, then one
  // close.
  for (int i = 0; i < 5; ++i) expected.insert(expected.end(), {"write 3", "read 1"});
  expected.push_back("close");
  EXPECT_EQ(log_.calls, expected);
}

TEST(RateMeter, MeasuresOverItsWindowAndTellsTheTimeLeft) {
  RateMeter meter(3s);
  // Times are built from a fixed point 100 s after the clock's epoch, so the test does not depend
  // on the real clock.
  const auto t0 = RateMeter::Clock::time_point{} + 100s;
  EXPECT_FALSE(meter.BytesPerSecond());
  meter.Add(t0, 0);
  // One sample alone gives no rate, since a rate needs a span between two samples.
  EXPECT_FALSE(meter.BytesPerSecond());
  // A burst at the start (the driver's queue filling) leaves the window.
  meter.Add(t0 + 1s, 5000);
  // Samples at seconds 2 to 6 rise by 960 bytes a second, from 5960 to 9800; the 3 s window covers
  // seconds 3 to 6, from 6920 to 9800, which gives 2880 / 3 = 960, and the burst at second 1 falls
  // outside the window.
  for (int s = 2; s <= 6; ++s) meter.Add(t0 + std::chrono::seconds(s), 5000 + 960 * (s - 1));
  ASSERT_TRUE(meter.BytesPerSecond());
  EXPECT_DOUBLE_EQ(*meter.BytesPerSecond(), 960.0);
  // The total is 9800 + 9600, so 9600 bytes remain; at 960 bytes a second that is 10 s.
  EXPECT_EQ(meter.TimeLeft(5000 + 960 * 5 + 9600), 10s);
  // A total below what was already sent leaves nothing remaining, so the time left is zero.
  EXPECT_EQ(meter.TimeLeft(100), 0s);
}
}  // namespace
