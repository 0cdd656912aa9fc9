// Long sends through the real windows: the interface thread stays live, the
// progress dialog shows, Cancel stops every channel, and sends that stop
// short are reported.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <thread>

#include "app/application.h"
#include "core/bytes.h"
#include "core/guard.h"
#include "link/ports.h"
#include "tests/support/files.h"
#include "tests/support/loopback.h"
#include "tests/support/named.h"
#include "tests/support/pty_pair.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/tcp_listener.h"
#include "widgets/combobox.h"
#include "widgets/ipedit.h"

using namespace printset;

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {
using Clock = std::chrono::steady_clock;
constexpr int kLPT1 = PortPosition("LPT1"), kCOM3 = PortPosition("COM3");

// 251 is prime, so the values 0 to 250 repeat only every 251 bytes; a dropped or repeated byte
// therefore breaks the prefix comparisons below.
ByteString Pattern(size_t size) {
  ByteString out(size, '\0');
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<char>(i * 7 % 251);
  return out;
}

// Descriptors of this process open on the file.
size_t DescriptorsOn(const fs::path& file) {
  // Reads the links under /proc/self/fd on Linux; a link that cannot be read gives an empty path
  // and is not counted.
  size_t count = 0;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd"))
    if (fs::read_symlink(entry.path(), ignored) == file) ++count;
  return count;
}

// Runs onTick every 10 ms on the interface thread while a click runs, and
// keeps the largest gap between two ticks.
class Ticker {
 public:
  // A QTimer fires only while the event loop runs, so a long gap between ticks means the interface
  // thread was blocked.
  explicit Ticker(std::function<void()> onTick = {}) : onTick_(std::move(onTick)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const auto now = Clock::now();
      // The first tick only records its time, because there is no earlier tick to measure from.
      if (last_) largestGap_ = std::max(largestGap_, now - *last_);
      last_ = now;
      if (onTick_) onTick_();
    });
    timer_.start(10);
  }
  std::chrono::milliseconds LargestGap() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(largestGap_);
  }

 private:
  std::function<void()> onTick_;
  QTimer timer_;
  std::optional<Clock::time_point> last_;
  Clock::duration largestGap_{};
};

class LiveSendTest : public ::testing::Test {
 protected:
  QDialog* Progress() const { return f.findChild<QDialog*>("sendProgress"); }
  std::string ProgressText() const {
    QDialog* d = Progress();
    // Returns empty text when no progress dialog exists.
    return d ? d->findChild<QLabel*>("progressText")->text().toStdString() : std::string();
  }

  // Sends bytes from the main window and presses Cancel as soon as the
  // progress dialog shows; returns the time from the press to the end of
  // the send.
  Clock::duration SendAndCancel(const ByteString& bytes) {
    std::optional<Clock::time_point> pressed;
    // pressed is set on the first tick that finds the dialog visible, so Cancel is clicked only
    // once.
    Ticker ticker([&] {
      QDialog* d = Progress();
      if (!pressed && d && d->isVisible()) {
        pressed = Clock::now();
        d->findChild<QPushButton*>("cancel")->click();
      }
    });
    SendFromWindow(bytes);
    EXPECT_TRUE(pressed) << "the progress dialog never showed";
    // Returns zero when the dialog never showed, after recording the failure.
    return pressed ? Clock::now() - *pressed : Clock::duration{};
  }

  // Sends as a click does: errors go to the boxes.
  void SendFromWindow(const ByteString& bytes) {
    Guarded([&] { f.Link().Send(&f, bytes, NameSource::SelectedEntry); });
  }

  // The information box after a cancel: how many bytes went out, and for a
  // command cut short what that means for the printer.
  uint64_t CancelledCount(uint64_t total) {
    EXPECT_TRUE(boxes.errors.empty()) << boxes.errors.front();
    EXPECT_EQ(boxes.messages.size(), 1u);
    if (boxes.messages.empty()) return 0;
    std::smatch m;
    const std::string& text = boxes.messages.back();
    EXPECT_TRUE(
        std::regex_match(text, m,
                         std::regex("Send cancelled: ([0-9]+) of ([0-9]+) bytes went out\\.( The printer "
                                    "may still be waiting for the rest of the command, so switch it off "
                                    "and on before the next send\\.)?")))
        << text;
    // When the text does not match, m is empty and the count is taken as 0.
    if (m.empty()) return 0;
    EXPECT_EQ(std::stoull(m[2]), total);
    const uint64_t sent = std::stoull(m[1]);
    // The advice is expected only when part of the command went out, 0 < sent < total, as the
    // CancelledText cases show.
    EXPECT_EQ(m[3].matched, sent > 0 && sent < total) << text;
    return sent;
  }

  void UseListener(int port) { UseLoopback(w, port); }

  RecordingDialogs boxes;
  Windows w{TestDevices()};
  TForm1& f = *w.Form1;
  TempDir temp_{"printset-live"};
};

TEST_F(LiveSendTest, WindowsStayLiveWhileAPacedPrinterTakesALongSend) {
  PtyPair line;
  PacedReader printer(line, 960);
  w.devices.Set("COM3", line.SlavePath());
  Named<TComboBox>(f, "dk")->PickItem(kCOM3);
  MappedPort lpt1(w.devices, "LPT1", temp_.Path() / "lpt1");
  const auto start = Clock::now();
  std::string shownText;
  Ticker ticker([&] {
    if (Progress() && Progress()->isVisible()) shownText = ProgressText();
  });
  Named<QPushButton>(f, "Button2")->click();  // the mechanism test, 23463 bytes, more than the line holds
  const auto took = Clock::now() - start;
  printer.SetRate(0);
  // A send that lasts at least one second shows that the slow reader held it up.
  EXPECT_GE(took, 1s) << "the send was not held up by the printer";
  // The ticker kept running during the click, so gaps under 500 ms show that the event loop kept
  // turning.
  EXPECT_LT(ticker.LargestGap(), 500ms) << "the event loop stalled";
  // shownText holds the label as last seen while the dialog was visible.
  EXPECT_TRUE(std::regex_search(shownText, std::regex("^[0-9]+ of 23463 bytes sent, [0-9]+ bytes/s")))
      << shownText;
  EXPECT_EQ(Progress(), nullptr) << "the dialog goes with the send";
  EXPECT_TRUE(boxes.errors.empty()) << boxes.errors.front();
  EXPECT_TRUE(boxes.messages.empty());
  EXPECT_FALSE(f.cp.Connected());
  // Every byte, as the same click sends to LPT1.
  Named<TComboBox>(f, "dk")->PickItem(kLPT1);
  Named<QPushButton>(f, "Button2")->click();
  // The bytes the reader took over the serial line must equal those the same click writes to LPT1.
  EXPECT_TRUE(printer.WaitFor(23463, 10s) == ReadFile(lpt1.Path()));
}

TEST_F(LiveSendTest, AShortSendShowsNoDialog) {
  MappedPort lpt1(w.devices, "LPT1", temp_.Path() / "lpt1");
  bool shown = false;
  Ticker ticker([&] { shown |= Progress() != nullptr; });
  for (int i = 0; i < 5; ++i) Named<QPushButton>(f, "Button6")->click();
  EXPECT_FALSE(shown);
  EXPECT_EQ(ReadFile(lpt1.Path()).size(), 12u);
}

TEST_F(LiveSendTest, CancelDiscardsHeldSerialOutputAndTheNextSendWorks) {
  PtyPair printer;
  w.devices.Set("COM3", printer.SlavePath());
  Named<TComboBox>(f, "dk")->PickItem(kCOM3);
  // The printer holds the line with XOFF, so output piles up in the line's buffer.
  printer.HoldWithXoff();
  const ByteString bytes = Pattern(20000);
  EXPECT_LT(SendAndCancel(bytes), 2s);
  const uint64_t sent = CancelledCount(bytes.size());
  EXPECT_FALSE(f.cp.Connected());
  // After the cancel the application holds no descriptor on the line; the only one left is the
  // pair's own.
  EXPECT_EQ(DescriptorsOn(printer.SlavePath()), 1u) << "only the pair's own";
  printer.Release();
  const std::string arrived = printer.Read(300ms);
  // Output held in the buffer is thrown away, so no more than the reported count arrives, and it
  // must be a prefix of the pattern.
  EXPECT_LE(arrived.size(), sent);
  EXPECT_EQ(bytes.compare(0, arrived.size(), arrived), 0) << "not a prefix";

  Named<QPushButton>(f, "Button6")->click();
  EXPECT_EQ(HexDump(printer.Read(5s, 12)), "1F 1B 1F 96 01 02 03 11 12 13 55 0D");
  EXPECT_EQ(boxes.messages.size(), 1u);
}

TEST_F(LiveSendTest, CancelClosesAConnectionThePrinterNeverReads) {
  TcpListener printer(TcpListener::Options{.paused = true});
  UseListener(printer.Port());
  // 32 << 20 bytes is far more than the connection's buffers hold, so the send cannot finish while
  // the listener is paused.
  const ByteString bytes = Pattern(32 << 20);
  EXPECT_LT(SendAndCancel(bytes), 2s);
  const uint64_t sent = CancelledCount(bytes.size());
  EXPECT_GT(sent, 0u) << "the connection's buffers take a part";
  printer.Resume();
  ASSERT_TRUE(printer.WaitForClosed(1, 10s)) << "the printer sees the connection end";
  const std::string arrived = printer.AllReceived();
  EXPECT_LT(arrived.size(), bytes.size());
  EXPECT_EQ(bytes.compare(0, arrived.size(), arrived), 0) << "not a prefix";

  Named<QPushButton>(f, "Button6")->click();
  ASSERT_TRUE(printer.WaitForClosed(2, 10s));
  // The next click makes a second connection, which carries the next command alone.
  EXPECT_EQ(HexDump(printer.Received().at(1)), "1F 1B 1F 96 01 02 03 11 12 13 55 0D");
}

// A parallel device that takes nothing: a FIFO without a reader blocks the
// open, one whose reader has stopped blocks the write.
TEST_F(LiveSendTest, CancelEndsAParallelSendThatIsHeld) {
  const fs::path fifo = temp_.Path() / "lp0";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  w.devices.Set("LPT1", fifo.string());
  Named<TComboBox>(f, "dk")->PickItem(kLPT1);
  // 1 << 20 bytes, more than the FIFO holds.
  const ByteString bytes = Pattern(1 << 20);

  EXPECT_LT(SendAndCancel(bytes), 2s);
  // With no reader the open blocks, so the cancel comes before any byte and no descriptor is left
  // open.
  EXPECT_EQ(CancelledCount(bytes.size()), 0u);
  EXPECT_EQ(DescriptorsOn(fifo), 0u);

  // A reader that opens the FIFO and then takes nothing.
  boxes.messages.clear();
  std::atomic<bool> cancelled{false};
  std::string held;
  std::thread stalled([&] {
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
    while (!cancelled) std::this_thread::sleep_for(10ms);
    char chunk[65536];
    for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) held.append(chunk, static_cast<size_t>(n));
    ::close(fd);
  });
  EXPECT_LT(SendAndCancel(bytes), 2s);
  // The flag is set only after the cancel, so held collects exactly what the cancelled send wrote,
  // and its size must equal the reported count.
  cancelled = true;
  stalled.join();
  const uint64_t sent = CancelledCount(bytes.size());
  EXPECT_LT(sent, bytes.size());
  EXPECT_EQ(DescriptorsOn(fifo), 0u);
  EXPECT_EQ(held.size(), sent);
  EXPECT_EQ(bytes.compare(0, held.size(), held), 0) << "not a prefix";

  // The next send, with a reader that takes everything.
  std::string arrived;
  std::thread reader([&] {
    std::ifstream in(fifo, std::ios::binary);
    // Opening the stream blocks until the send opens the FIFO; reading ends when the send closes
    // it.
    arrived.assign(std::istreambuf_iterator<char>(in), {});
  });
  Named<QPushButton>(f, "Button6")->click();
  reader.join();
  EXPECT_EQ(HexDump(arrived), "1F 1B 1F 96 01 02 03 11 12 13 55 0D");
}

TEST_F(LiveSendTest, ASerialWriteOutOfTimeIsAnError) {
  PtyPair printer;
  w.devices.Set("COM3", printer.SlavePath());
  Named<TComboBox>(f, "dk")->PickItem(kCOM3);
  printer.HoldWithXoff();
  Named<QPushButton>(f, "Button6")->click();  // 12 bytes: 2.2 s to time out
  EXPECT_EQ(boxes.errors, std::vector<std::string>{
                              "Serial write timed out (the printer held the line): 0 of 12 bytes sent."});
  EXPECT_FALSE(f.cp.Connected());
}

TEST_F(LiveSendTest, ANetworkPeerThatResetsIsAnError) {
  TcpListener printer(TcpListener::Options{.resetAfter = 4096});
  UseListener(printer.Port());
  // The listener resets the connection after 4096 bytes; the error may name either a reset or a
  // broken pipe.
  SendFromWindow(Pattern(2000000));
  ASSERT_EQ(boxes.errors.size(), 1u);
  EXPECT_TRUE(std::regex_match(boxes.errors[0],
                               std::regex("Network send failed \\((Connection reset by peer|Broken pipe)\\): "
                                          "at most [0-9]+ of 2000000 bytes reached the printer\\.")))
      << boxes.errors[0];
}

TEST_F(LiveSendTest, ANetworkPeerThatStopsReadingIsAnErrorAfterTheStallLimit) {
  TcpListener printer(TcpListener::Options{.paused = true});
  UseListener(printer.Port());
  const auto start = Clock::now();
  SendFromWindow(Pattern(32 << 20));
  // The stall limit is 10 s, so the error cannot come sooner.
  EXPECT_GE(Clock::now() - start, 10s);
  ASSERT_EQ(boxes.errors.size(), 1u);
  EXPECT_TRUE(std::regex_match(
      boxes.errors[0], std::regex("Network send stalled \\(the printer took no data for 10 s\\): [0-9]+ "
                                  "of 33554432 bytes sent\\. The printer may still be waiting .*")))
      << boxes.errors[0];
}

TEST(CancelledText, ACommandCutShortAsksForThePrinterToBeRestarted) {
  const std::string advice =
      " The printer may still be waiting for the rest of the command, so switch it off and on before the "
      "next "
      "send.";
  const struct {
    uint64_t sent, total;
    std::string text;
  } cases[] = {
      {0, 12, "Send cancelled: 0 of 12 bytes went out."},
      {5, 12, "Send cancelled: 5 of 12 bytes went out." + advice},
      {11, 12, "Send cancelled: 11 of 12 bytes went out." + advice},
      {12, 12, "Send cancelled: 12 of 12 bytes went out."},
  };
  // The advice appears only for 5 and 11 of 12; neither 0 nor 12 gets it.
  for (const auto& c : cases) EXPECT_EQ(CancelledText(c.sent, c.total), c.text);
}
}  // namespace
