// The stall limit of a send on each channel, against real endpoints: a
// pseudo-terminal, a TCP listener on 127.0.0.1 and a FIFO, each standing
// for a printer that stops taking bytes, takes them slowly, or pauses.
#include "link/stall.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "link/comport.h"
#include "link/devices.h"
#include "link/printer_link.h"
#include "link/transfer.h"
#include "link/vovarid.h"
#include "tests/support/files.h"
#include "tests/support/pty_pair.h"
#include "tests/support/tcp_listener.h"

using namespace printset;

namespace {
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

ByteString Pattern(size_t size) {
  ByteString out(size, '\0');
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<char>(i * 7 % 251);
  return out;
}

ChannelChoice ChoiceOf(const char* port) {
  ChannelChoice choice;
  choice.portIndex = PortPosition(port);
  choice.portText = port;
  choice.portName = port;
  choice.rateText = "9600";
  choice.address = "127.0.0.1";
  return choice;
}

// A FIFO in place of a parallel port, with a reader that opens it and takes
// nothing until told to read everything.
class HeldFifo {
 public:
  explicit HeldFifo(const std::filesystem::path& path) : path_(path) {
    if (mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
    reader_ = std::thread([this] {
      const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
      while (!release_) std::this_thread::sleep_for(10ms);
      char chunk[65536];
      for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;)
        arrived_.append(chunk, static_cast<size_t>(n));
      ::close(fd);
    });
  }
  ~HeldFifo() {
    release_ = true;
    // A reader still waiting in open() is let through by a writer that
    // comes and goes.
    const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
    reader_.join();
  }
  // Everything the reader gets once it reads, after the writer has gone.
  std::string ReleaseAndRead() {
    release_ = true;
    reader_.join();
    reader_ = std::thread([] {});
    return arrived_;
  }

 private:
  std::filesystem::path path_;
  std::atomic<bool> release_{false};
  std::string arrived_;
  std::thread reader_;
};

class StallTest : public ::testing::Test {
 protected:
  struct Result {
    std::optional<SendOutcome> outcome;
    std::optional<ESendStalled> stalled;
    Clock::duration took{};
    uint64_t sent = 0;
  };

  Result Send(const char* port, const ByteString& bytes, std::chrono::milliseconds limit) {
    Transfer transfer(bytes.size());
    transfer.SetStallLimit(limit);
    Result r;
    const auto start = Clock::now();
    try {
      r.outcome = link_.SendToPrinter(bytes, ChoiceOf(port), {}, transfer);
    } catch (const ESendStalled& e) {
      r.stalled = e;
    }
    r.took = Clock::now() - start;
    r.sent = transfer.Sent();
    return r;
  }

  // Stalled about the limit (1 s) after the printer stopped taking bytes,
  // part of a command out, and the same count everywhere.
  static void ExpectStalledAtOneSecond(const Result& r, const std::string& channel, const std::string& where,
                                       uint64_t total) {
    ASSERT_TRUE(r.stalled) << "the send ended without a stall";
    const ESendStalled& e = *r.stalled;
    EXPECT_GE(r.took, 1s);
    EXPECT_LT(r.took, 5s) << "far past the limit";
    EXPECT_EQ(e.Limit(), 1s);
    EXPECT_EQ(e.Total(), total);
    EXPECT_GT(e.Sent(), 0u);
    EXPECT_LT(e.Sent(), total);
    EXPECT_EQ(e.Sent(), r.sent) << "the transfer counts what the message says";
    const std::string count =
        std::to_string(e.Sent()) + " of " + std::to_string(total) + " bytes sent. " + kCutShortAdvice;
    EXPECT_EQ(e.what(), channel + " send stalled (the printer took no data for 1 s): " + count);
    EXPECT_EQ(e.ShellText(), "printer at " + where + " took no byte for 1 s: " + count);
  }

  DeviceMap devices_ = TestDevices();
  VOVarID net_{devices_};
  TComPort cp_{devices_};
  PrinterLink link_{devices_, net_, cp_};
  TempDir temp_{"printset-stall"};
};

// The line takes what the pseudo-terminal holds and then nothing: the send
// ends at the limit (the write time-out alone would run 5.6 hours), and the
// printer has exactly the bytes counted.
TEST_F(StallTest, ASerialPrinterThatStopsReadingEndsTheSendAtTheLimit) {
  PtyPair printer;
  devices_.Set("COM2", printer.SlavePath());
  const ByteString bytes = Pattern(200000);
  const Result r = Send("COM2", bytes, 1s);
  ExpectStalledAtOneSecond(r, "Serial", printer.SlavePath() + " (COM2)", bytes.size());
  EXPECT_FALSE(cp_.Connected());
  const std::string arrived = printer.Read(10s, r.sent);
  EXPECT_EQ(arrived.size(), r.sent);
  EXPECT_EQ(bytes.compare(0, arrived.size(), arrived), 0) << "not a prefix";
}

// A peer that accepts and never reads: the kernel queues megabytes, but
// only what the peer acknowledges counts, so the send ends at the limit and
// not once the queue is full.
TEST_F(StallTest, ANetworkPeerThatNeverReadsEndsTheSendAtTheLimit) {
  TcpListener printer(TcpListener::Options{.paused = true});
  devices_.SetNetPort(printer.Port());
  const ByteString bytes = Pattern(3000000);
  const Result r = Send("Ethernet", bytes, 1s);
  ExpectStalledAtOneSecond(r, "Network", "127.0.0.1:" + std::to_string(printer.Port()), bytes.size());
  // What the peer had not acknowledged was dropped with the connection; a
  // segment may have been on its way when the count was taken.
  printer.Resume();
  ASSERT_TRUE(printer.WaitForClosed(1, 10s));
  const std::string arrived = printer.AllReceived();
  EXPECT_GE(arrived.size(), r.sent);
  EXPECT_LE(arrived.size(), r.sent + 65536);
  EXPECT_EQ(bytes.compare(0, arrived.size(), arrived), 0) << "not a prefix";
}

TEST_F(StallTest, AParallelDeviceThatStopsTakingEndsTheSendAtTheLimit) {
  const auto fifo = temp_.Path() / "lp0";
  HeldFifo printer(fifo);
  devices_.Set("LPT1", fifo.string());
  const ByteString bytes = Pattern(1 << 20);
  const Result r = Send("LPT1", bytes, 1s);
  ExpectStalledAtOneSecond(r, "Parallel", fifo.string() + " (LPT1)", bytes.size());
  const std::string arrived = printer.ReleaseAndRead();
  EXPECT_EQ(arrived.size(), r.sent);
  EXPECT_EQ(bytes.compare(0, arrived.size(), arrived), 0) << "not a prefix";
}

// Past what the pseudo-terminal holds, 40000 bytes at 8000 bytes/s take
// several times the limit, but some go out all the time.
TEST_F(StallTest, APrinterThatTakesSlowlyButSteadilyIsNotStalled) {
  PtyPair printer;
  devices_.Set("COM2", printer.SlavePath());
  PacedReader reader(printer, 8000);
  const ByteString bytes = Pattern(40000);
  const Result r = Send("COM2", bytes, 1s);
  EXPECT_FALSE(r.stalled) << r.stalled->what();
  EXPECT_EQ(r.outcome, SendOutcome::SentSerial);
  EXPECT_GT(r.took, 2s) << "the printer did not hold the send up";
  EXPECT_TRUE(reader.WaitFor(bytes.size(), 20s) == bytes);
}

// Without a limit a printer may pause for as long as it likes: here
// longer than the limit of the other tests, then it takes everything.
TEST_F(StallTest, ALimitOfZeroWaitsForAPrinterThatPauses) {
  {
    PtyPair printer;
    devices_.Set("COM2", printer.SlavePath());
    std::optional<PacedReader> reader;
    std::thread later([&] {
      std::this_thread::sleep_for(1500ms);
      reader.emplace(printer, 0);
    });
    const ByteString bytes = Pattern(200000);
    const Result r = Send("COM2", bytes, 0ms);
    later.join();
    EXPECT_FALSE(r.stalled) << r.stalled->what();
    EXPECT_EQ(r.outcome, SendOutcome::SentSerial);
    EXPECT_GE(r.took, 1s) << "the pause did not hold the send up";
    EXPECT_TRUE(reader->WaitFor(bytes.size(), 20s) == bytes);
  }
  {
    TcpListener printer(TcpListener::Options{.paused = true});
    devices_.SetNetPort(printer.Port());
    std::thread later([&] {
      std::this_thread::sleep_for(1500ms);
      printer.Resume();
    });
    const ByteString bytes = Pattern(3000000);
    const Result r = Send("Ethernet", bytes, 0ms);
    later.join();
    EXPECT_FALSE(r.stalled) << r.stalled->what();
    EXPECT_EQ(r.outcome, SendOutcome::SentNetwork);
    EXPECT_GE(r.took, 1s) << "the pause did not hold the send up";
    ASSERT_TRUE(printer.WaitForClosed(1, 20s));
    EXPECT_TRUE(printer.AllReceived() == bytes);
  }
}

TEST(StallTexts, CountsSecondsAndTheAdviceForACommandCutShort) {
  const std::string advice = std::string(". ") + kCutShortAdvice;
  const struct {
    uint64_t sent, total;
    std::string text;
  } counts[] = {
      {0, 12, "0 of 12 bytes sent"},
      {5, 12, "5 of 12 bytes sent" + advice},
      {12, 12, "12 of 12 bytes sent"},
  };
  for (const auto& c : counts) EXPECT_EQ(SentCountText(c.sent, c.total), c.text);
  const struct {
    std::chrono::milliseconds limit;
    const char* text;
  } seconds[] = {{10s, "10"}, {1s, "1"}, {1500ms, "1.5"}, {250ms, "0.25"}, {1005ms, "1.005"}};
  for (const auto& s : seconds) EXPECT_EQ(SecondsText(s.limit), s.text);
}

}  // namespace
