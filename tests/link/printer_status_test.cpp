// Status and identity: every bit of the replies decoded, and the queries
// asked over a pseudo-terminal, a TCP connection to 127.0.0.1 and a device
// file, against printers that answer, keep silent or never can.
#include "link/printer_status.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>

#include "link/comport.h"
#include "link/devices.h"
#include "link/printer_link.h"
#include "link/status_text.h"
#include "link/transfer.h"
#include "link/vovarid.h"
#include "tests/support/files.h"
#include "tests/support/pty_pair.h"
#include "tests/support/tcp_listener.h"

using namespace printset;

namespace {
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Replies = std::map<std::string, std::string>;

std::string Query(char first, char second, int n) { return std::string{first, second, static_cast<char>(n)}; }
std::string Dle(int n) { return Query(0x10, 0x04, n); }
std::string GsI(int n) { return Query(0x1D, 'I', n); }
// The form of the text replies to GS I 65 … 69.
std::string TextReply(const std::string& text) { return "\x5F" + text + std::string(1, '\0'); }

// Plays a printer on a descriptor: each query it knows is answered at
// once with its reply; anything else is passed over.
class PlayedPrinter {
 public:
  // The stop pipe is made before the thread starts, because Run polls its read end from the first
  // pass.
  PlayedPrinter(int fd, Replies replies) : fd_(fd), replies_(std::move(replies)) {
    if (pipe2(stop_, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    thread_ = std::thread([this] { Run(); });
  }
  // One byte on the stop pipe wakes the thread's poll; the pipe's ends are closed only after join,
  // since the thread is still polling one of them until then.
  ~PlayedPrinter() {
    (void)!write(stop_[1], "x", 1);
    thread_.join();
    close(stop_[0]);
    close(stop_[1]);
  }
  // queries_ is atomic because the thread increments it while the test reads it.
  int Queries() const { return queries_; }

 private:
  void Run() {
    std::string pending;
    char chunk[256];
    for (;;) {
      pollfd p[2] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
      // A failed or interrupted poll is simply tried again.
      if (poll(p, 2, -1) <= 0) continue;
      // A stop is checked before any data, so the destructor can end the thread even while bytes
      // are waiting.
      if (p[1].revents) return;
      const ssize_t n = read(fd_, chunk, sizeof chunk);
      if (n <= 0) {
        // The other end has gone (a hang-up keeps polling ready): wait for the stop.
        poll(&p[1], 1, -1);
        return;
      }
      pending.append(chunk, static_cast<size_t>(n));
      // Replies is a std::map, so when several queries match, the first in key order answers;
      // after each answer the loop goes on with whatever follows the query.
      while (!pending.empty()) {
        const auto reply = std::find_if(replies_.begin(), replies_.end(),
                                        [&](const auto& r) { return pending.starts_with(r.first); });
        if (reply != replies_.end()) {
          ++queries_;
          (void)!write(fd_, reply->second.data(), reply->second.size());
          pending.erase(0, reply->first.size());
          continue;
        }
        // The start of a longer query waits for the rest of it.
        if (std::any_of(replies_.begin(), replies_.end(),
                        [&](const auto& r) { return r.first.starts_with(pending); }))
          break;
        // A byte that starts no known query is dropped on its own, so one stray byte cannot hold
        // back a query right behind it; for example "\xFF" followed by Dle(1) leaves Dle(1), which
        // is then answered.
        pending.erase(0, 1);
      }
    }
  }

  // fd_ belongs to the caller; this class never closes it.
  int fd_;
  Replies replies_;
  int stop_[2] = {-1, -1};
  std::atomic<int> queries_{0};
  std::thread thread_;
};

// A printer's network port on 127.0.0.1 that plays replies on the one
// connection it accepts.
class PlayedNetworkPrinter {
 public:
  // The address is zero-filled, so the port is 0 and the system picks a free one; getsockname then
  // reads the port that was chosen.
  explicit PlayedNetworkPrinter(Replies replies) : replies_(std::move(replies)) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 1) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("listen");
    port_ = ntohs(address.sin_port);
    // Only one connection is ever accepted, and the played printer runs on it from then on.
    accepter_ = std::thread([this] {
      connection_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection_ >= 0) printer_ = std::make_unique<PlayedPrinter>(connection_, replies_);
    });
  }
  // The shutdown makes an accept that is still waiting return, so the join can finish; the printer
  // is stopped before its connection is closed, because it is polling that descriptor.
  ~PlayedNetworkPrinter() {
    shutdown(listener_, SHUT_RDWR);
    accepter_.join();
    printer_.reset();
    if (connection_ >= 0) close(connection_);
    close(listener_);
  }
  int Port() const { return port_; }

 private:
  Replies replies_;
  int listener_ = -1;
  int port_ = 0;
  int connection_ = -1;
  std::unique_ptr<PlayedPrinter> printer_;
  std::thread accepter_;
};

// Every DLE EOT query is answered; the 0x16 for query 1 adds DrawerPinHigh, which still counts as
// ready.
const Replies kOnline = {{Dle(1), "\x16"}, {Dle(2), "\x12"}, {Dle(3), "\x12"}, {Dle(4), "\x12"}};

PrinterStatus StatusOf(uint8_t r1, uint8_t r2, uint8_t r3, uint8_t r4) {
  PrinterStatus status;
  status.replies = {r1, r2, r3, r4};
  return status;
}

// Each case changes the reply to one query and leaves 0x12, which gives no condition, on the other
// three; for example query 2 with 0x16 gives CoverOpen and is not ready.
TEST(StatusDecoding, EveryBitThatMattersNamesItsCondition) {
  const struct {
    int query;
    uint8_t reply;
    std::vector<Condition> conditions;
    bool ready;
  } cases[] = {
      {1, 0x12, {}, true},
      {1, 0x16, {Condition::DrawerPinHigh}, true},
      {1, 0x1A, {Condition::Offline}, false},
      {1, 0x32, {Condition::WaitingForOnlineRecovery}, false},
      {1, 0x52, {Condition::FeedButtonPressed}, false},
      {2, 0x16, {Condition::CoverOpen}, false},
      {2, 0x1A, {Condition::PaperFedByButton}, false},
      {2, 0x32, {Condition::StoppedByPaperEnd}, false},
      {2, 0x52, {Condition::ErrorOccurred}, false},
      {3, 0x1A, {Condition::CutterError}, false},
      {3, 0x32, {Condition::UnrecoverableError}, false},
      {3, 0x52, {Condition::AutoRecoverableError}, false},
      {4, 0x1E, {Condition::PaperNearEnd}, false},
      {4, 0x16, {Condition::PaperNearEnd}, false},  // one of two near-end sensors
      {4, 0x72, {Condition::PaperEnd}, false},
      {4, 0x7E, {Condition::PaperNearEnd, Condition::PaperEnd}, false},
  };
  for (const auto& c : cases) {
    std::array<uint8_t, 4> replies = {0x12, 0x12, 0x12, 0x12};
    // Queries are numbered from 1, replies are indexed from 0.
    replies[static_cast<size_t>(c.query - 1)] = c.reply;
    const PrinterStatus status = StatusOf(replies[0], replies[1], replies[2], replies[3]);
    EXPECT_EQ(status.Conditions(), c.conditions) << "DLE EOT " << c.query << ": " << int(c.reply);
    EXPECT_EQ(status.Ready(), c.ready) << "DLE EOT " << c.query << ": " << int(c.reply);
  }
}

// A missing reply to any one of the four queries makes the status unanswered and not ready, and a
// default status is not ready either.
TEST(StatusDecoding, OnlyAWholeAnswerIsReady) {
  PrinterStatus status = StatusOf(0x12, 0x12, 0x12, 0x12);
  EXPECT_TRUE(status.Answered());
  EXPECT_TRUE(status.Ready());
  for (size_t missing = 0; missing < 4; ++missing) {
    PrinterStatus part = status;
    part.replies[missing].reset();
    EXPECT_FALSE(part.Answered());
    EXPECT_FALSE(part.Ready()) << "query " << missing + 1 << " unanswered";
  }
  EXPECT_FALSE(PrinterStatus{}.Ready());
  // The fixed bits tell a status reply from anything else.
  for (const auto& [reply, valid] : std::vector<std::pair<uint8_t, bool>>{{0x12, true},
                                                                          {0x7E, true},
                                                                          {0x00, false},
                                                                          {0x13, false},
                                                                          {0x92, false},
                                                                          {0x02, false},
                                                                          {0xFF, false}})
    EXPECT_EQ(IsStatusReply(reply), valid) << int(reply);
}

TEST(StatusDecoding, ConditionNamesAreOneWordEach) {
  for (const ConditionBits& bits : kConditionBits) {
    EXPECT_EQ(std::string(bits.name).find(' '), std::string::npos) << bits.name;
    // The address check means BitsOf returns the table's own entry and not a copy of it.
    EXPECT_EQ(&BitsOf(bits.condition), &bits);
  }
}

class StatusLinkTest : public ::testing::Test {
 protected:
  // One choice fits every port: text and name come from the port, and the rate and the address are
  // filled for serial and network alike.
  ChannelChoice Choose(const char* port) {
    ChannelChoice choice;
    choice.portIndex = PortPosition(port);
    choice.portText = choice.portName = port;
    choice.rateText = "9600";
    choice.address = "127.0.0.1";
    return choice;
  }

  DeviceMap devices_ = TestDevices();
  VOVarID net_{devices_};
  TComPort cp_{devices_};
  PrinterLink link_{devices_, net_, cp_};
  // quick_ gives 300 ms to wait for an answer, which keeps the silent cases short.
  const AnswerWindows quick_{300ms};
};

TEST_F(StatusLinkTest, ASerialPrinterAnswersEveryQuery) {
  PtyPair pty;
  devices_.Set("COM2", pty.SlavePath());
  Replies replies = kOnline;
  // Cover open on query 2, together with kOnline's drawer bit on query 1, gives both conditions
  // and takes away ready.
  replies[Dle(2)] = "\x16";  // cover open
  PlayedPrinter printer(pty.Master(), replies);
  Transfer transfer;
  const PrinterStatus status = link_.ReadStatus(Choose("COM2"), transfer, quick_).answer;
  EXPECT_TRUE(status.Answered());
  EXPECT_EQ(status.Conditions(), (std::vector<Condition>{Condition::DrawerPinHigh, Condition::CoverOpen}));
  EXPECT_FALSE(status.Ready());
  EXPECT_FALSE(cp_.Connected());
}

// A USB printer's /dev/usb/lp* answers through the device file; a raw
// pseudo-terminal stands for it as a character device that answers.
TEST_F(StatusLinkTest, ADeviceFileThatCanBeReadAnswersLikeAPort) {
  PtyPair device;
  termios raw{};
  // Raw mode on the slave lets the query bytes and the replies pass through unchanged.
  ASSERT_EQ(tcgetattr(device.Slave(), &raw), 0);
  cfmakeraw(&raw);
  ASSERT_EQ(tcsetattr(device.Slave(), TCSANOW, &raw), 0);
  devices_.Set("LPT2", device.SlavePath());
  PlayedPrinter printer(device.Master(), kOnline);
  Transfer transfer;
  const PrinterStatus status = link_.ReadStatus(Choose("LPT2"), transfer, quick_).answer;
  EXPECT_TRUE(status.Answered());
  EXPECT_TRUE(status.Ready());
  // Exactly four queries reached the played printer, one for each DLE EOT.
  EXPECT_EQ(printer.Queries(), 4);
}

TEST_F(StatusLinkTest, ANetworkPrinterAnswersOnTheSameConnection) {
  PlayedNetworkPrinter printer(kOnline);
  devices_.SetNetPort(printer.Port());
  Transfer transfer;
  const PrinterStatus status = link_.ReadStatus(Choose("Ethernet"), transfer, quick_).answer;
  EXPECT_TRUE(status.Answered());
  EXPECT_TRUE(status.Ready());
}

// GS I 66 and 69 get no reply, so maker and fonts come back as nullopt while every other field is
// filled from its reply.
TEST_F(StatusLinkTest, IdentityGivesTheIdsAndTheTextsAnsweredAndMarksTheRest) {
  PlayedNetworkPrinter printer({{GsI(1), "\x20"},
                                {GsI(2), "\x03"},
                                {GsI(3), "\x41"},
                                {GsI(65), TextReply("1.02 ESC/POS")},
                                {GsI(67), TextReply("TZ-80")},
                                {GsI(68), TextReply("SN0042")}});
  devices_.SetNetPort(printer.Port());
  Transfer transfer;
  const PrinterIdentity id = link_.ReadIdentity(Choose("Ethernet"), transfer, quick_).answer;
  EXPECT_EQ(id.modelId, 0x20);
  EXPECT_EQ(id.typeId, 0x03);
  EXPECT_EQ(id.TwoByteCharacters(), true);
  EXPECT_EQ(id.Cutter(), true);
  EXPECT_EQ(id.BlackMarkSensor(), false);
  EXPECT_EQ(id.firmwareId, 0x41);
  EXPECT_EQ(id.firmware, "1.02 ESC/POS");
  EXPECT_EQ(id.maker, std::nullopt);
  EXPECT_EQ(id.model, "TZ-80");
  EXPECT_EQ(id.serial, "SN0042");
  EXPECT_EQ(id.fonts, std::nullopt);
}

// Each counter as answered; a reply that is no decimal number is none.
TEST_F(StatusLinkTest, CountersGiveTheValuesAnsweredAndMarkTheRest) {
  // The expected lines show each counter asked as two queries, 20/148, 50/178 and 70/198; "5x"
  // leaves cuts without a total, "12345678901" leaves operating hours since reset unanswered, and
  // head energizing, with no replies played, is unanswered in both.
  PlayedNetworkPrinter printer({{CounterQuery(20), TextReply("34")},
                                {CounterQuery(148), TextReply("1234")},
                                {CounterQuery(50), TextReply("5")},
                                {CounterQuery(178), TextReply("5x")},
                                {CounterQuery(70), TextReply("12345678901")},
                                {CounterQuery(198), TextReply("0")}});
  devices_.SetNetPort(printer.Port());
  Transfer transfer;
  const PrinterCounters counters = link_.ReadCounters(Choose("Ethernet"), transfer, quick_).answer;
  EXPECT_TRUE(counters.AnyAnswer());
  EXPECT_EQ(CounterLines(counters),
            (std::vector<std::string>{"fed lines: 1234 (since reset 34)", "head energizing: not answered",
                                      "cuts: not answered (since reset 5)",
                                      "operating hours: 0 (since reset: not answered)"}));
}

// Neither a silent printer nor a plain file standing for a port answers:
// "no answer" within the time-outs, never ready.
TEST_F(StatusLinkTest, NoAnswerComesWithinTheTimeOuts) {
  PtyPair silentLine;
  devices_.Set("COM1", silentLine.SlavePath());
  TempDir temp("printset-status");
  // The file stands for LPT1, so it can take writes but never answers.
  MappedPort file(devices_, "LPT1", temp.Path() / "lpt1");
  TcpListener silentNetwork;
  devices_.SetNetPort(silentNetwork.Port());
  // Bytes that are no status reply (the fixed bits wrong) answer nothing.
  PtyPair noisyLine;
  devices_.Set("COM4", noisyLine.SlavePath());
  // The noisy printer answers every query, but with bytes that IsStatusReply rejects, so they
  // count as no answer.
  PlayedPrinter noisy(noisyLine.Master(),
                      {{Dle(1), "\xFF"}, {Dle(2), std::string(1, '\0')}, {Dle(3), "\x01"}, {Dle(4), "\x92"}});
  for (const char* port : {"COM1", "LPT1", "Ethernet", "COM4"}) {
    Transfer transfer;
    const auto start = Clock::now();
    const PrinterStatus status = link_.ReadStatus(Choose(port), transfer, quick_).answer;
    // With quick_.first at 300 ms, each port must give up within 1.6 s.
    EXPECT_LT(Clock::now() - start, quick_.first * 2 + 1s) << port;
    EXPECT_FALSE(status.Answered()) << port;
    EXPECT_FALSE(status.Ready()) << port;
    // Not one reply slot may be filled, not even from the noisy line.
    for (const auto& reply : status.replies) EXPECT_FALSE(reply) << port;
  }
  // The file shows the four queries were still written in order even though no answer came.
  EXPECT_EQ(ReadFile(file.Path()), Dle(1) + Dle(2) + Dle(3) + Dle(4)) << "the queries went out";
}

TEST_F(StatusLinkTest, ACancelEndsTheWaitAtOnce) {
  PtyPair silentLine;
  devices_.Set("COM1", silentLine.SlavePath());
  Transfer transfer;
  std::atomic<bool> cancelled{false};
  // ended is written by the worker and read only after join, which orders the two.
  std::optional<Clock::time_point> ended;
  std::thread worker([&] {
    Transfer::Watch watch(transfer);
    try {
      // A 30 s window makes an early end come only from the cancel.
      link_.ReadStatus(Choose("COM1"), transfer, AnswerWindows{30s});
    } catch (const ESendCancelled&) {
      cancelled = true;
    }
    ended = Clock::now();
  });
  // The first query out: the link now waits for its answer.
  EXPECT_EQ(silentLine.Read(10s, 3), Dle(1));
  const auto pressed = Clock::now();
  // The cancel comes after the first query was read from the line, so it lands while the link
  // waits for the answer.
  transfer.Cancel();
  worker.join();
  EXPECT_TRUE(cancelled);
  EXPECT_LT(*ended - pressed, 10s);  // far short of the 30 s wait
  // The port is closed again after the cancelled read.
  EXPECT_FALSE(cp_.Connected());
}
}  // namespace
