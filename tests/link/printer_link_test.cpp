// The printer link on its own, without windows: exports that are cancelled,
// copies on one open port, and the rate a progress view shows.
#include "link/printer_link.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

#include "link/comport.h"
#include "link/devices.h"
#include "link/transfer.h"
#include "link/vovarid.h"
#include "tests/support/files.h"
#include "tests/support/pty_pair.h"

using namespace printset;

namespace {
using namespace std::chrono_literals;
namespace fs = std::filesystem;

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
  Transfer transfer(1 << 20);
  transfer.Cancel();
  EXPECT_THROW(link_.WriteFile(file.string(), ByteString(1 << 20, 'x'), transfer), ESendCancelled);
  EXPECT_EQ(ReadFile(file), "the previous export");
  EXPECT_EQ(std::distance(fs::directory_iterator(temp_.Path()), fs::directory_iterator()), 1)
      << "no temporary file left beside it";
}

TEST_F(PrinterLinkTest, CopiesGoOutOnOneOpenPortEachCountedAfterItsBytes) {
  PtyPair printer;
  devices_.Set("COM2", printer.SlavePath());
  ChannelChoice choice;
  choice.portIndex = 3;  // COM2
  choice.rateText = "9600";
  std::vector<size_t> arrivedBeforeCount;
  Transfer transfer;
  const SendOutcome outcome = link_.SendCopies(
      choice, 3, [](int i) { return ByteString(1, static_cast<char>('0' + i)); },
      [&](int i) {
        EXPECT_TRUE(cp_.Connected()) << "the port stays open between copies";
        arrivedBeforeCount.push_back(printer.Read(2s, 1).size());
        EXPECT_EQ(static_cast<int>(arrivedBeforeCount.size()), i);
      },
      transfer);
  EXPECT_EQ(outcome, SendOutcome::SentSerial);
  EXPECT_EQ(arrivedBeforeCount, (std::vector<size_t>{1, 1, 1}));
  EXPECT_EQ(transfer.Sent(), 3u);
  EXPECT_FALSE(cp_.Connected());
}

TEST(RateMeter, MeasuresOverItsWindowAndTellsTheTimeLeft) {
  RateMeter meter(3s);
  const auto t0 = RateMeter::Clock::time_point{} + 100s;
  EXPECT_FALSE(meter.BytesPerSecond());
  meter.Add(t0, 0);
  EXPECT_FALSE(meter.BytesPerSecond());
  // A burst at the start (the driver's queue filling) leaves the window.
  meter.Add(t0 + 1s, 5000);
  for (int s = 2; s <= 6; ++s) meter.Add(t0 + std::chrono::seconds(s), 5000 + 960 * (s - 1));
  ASSERT_TRUE(meter.BytesPerSecond());
  EXPECT_DOUBLE_EQ(*meter.BytesPerSecond(), 960.0);
  EXPECT_EQ(meter.TimeLeft(5000 + 960 * 5 + 9600), 10s);
  EXPECT_EQ(meter.TimeLeft(100), 0s);
}
}  // namespace
