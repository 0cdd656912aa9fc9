// Hours against the virtual printer: the roll in memory stays bounded while
// the paper goes on, and a client that holds the connection idle is let go.
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "printer/endpoints.h"
#include "tests/printer/printer_support.h"

using namespace vptest;
using namespace std::chrono_literals;

// AddressSanitizer's quarantine keeps freed memory resident, so there the
// resident size says nothing about the roll; its own bound is still checked.
#if defined(__SANITIZE_ADDRESS__)
#define PRINTSET_RESIDENT_MEANINGFUL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PRINTSET_RESIDENT_MEANINGFUL 0
#endif
#endif
#ifndef PRINTSET_RESIDENT_MEANINGFUL
#define PRINTSET_RESIDENT_MEANINGFUL 1
#endif

namespace {
// Resident memory of this process, in bytes.
long long Resident() {
  std::ifstream statm("/proc/self/statm");
  long long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 30s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

TEST(LongRunTest, TwentyThousandLinesWithoutACutKeepTheRollBounded) {
  PrinterOptions options;
  VirtualPrinter printer(options);
  long long written = 0;
  int parts = 0;
  printer.SetPageSink([&](const Bitmap& page, int, bool cut) {
    EXPECT_FALSE(cut);
    written += page.Height();
    ++parts;
    return std::string();
  });
  constexpr int kLines = 20000, kPerChunk = 100;
  const long long before = Resident();
  {
    Session session(printer, "long run");
    for (int i = 0; i < kLines; i += kPerChunk) {
      std::string chunk;
      for (int k = i; k < i + kPerChunk; ++k)
        chunk += "line " + std::to_string(k) + " of a run that is never cut\n";
      session.Feed(chunk);
      std::lock_guard lock(printer.Mutex());
      ASSERT_LE(printer.model().paper().Height(), options.rollRows);
    }
  }
  const long long grown = Resident() - before;
  const Paper& paper = printer.model().paper();
  // Nothing is lost: the rows dropped from memory went to the pages.
  const long long total = paper.Dropped() + paper.Height();
  EXPECT_EQ(total, 30LL * kLines);
  EXPECT_EQ(written, total);
  EXPECT_GT(parts, 1);
  // The whole roll would take 43 MB; the kept part and the log take less than half.
  if (PRINTSET_RESIDENT_MEANINGFUL) {
    EXPECT_LT(grown, 20LL << 20) << grown;
  }
}

TEST(LongRunTest, AnIdleClientIsDroppedAndTheNextJobPrints) {
  PrinterOptions options;
  options.idleTimeoutS = 1;
  VirtualPrinter printer(options);
  TcpEndpoint tcp(printer, "127.0.0.1", 0);
  const int idle = ConnectLoopback(tcp.Port());
  ASSERT_GE(idle, 0);
  const int next = ConnectLoopback(tcp.Port());
  ASSERT_GE(next, 0);
  const std::string job = "the next job\n";
  ASSERT_EQ(::write(next, job.data(), job.size()), static_cast<ssize_t>(job.size()));
  ::close(next);
  ASSERT_TRUE(WaitUntil([&] { return tcp.Jobs() == 2; }));
  // The idle client sees its connection closed.
  pollfd p{idle, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 5000), 1);
  char c;
  EXPECT_EQ(::read(idle, &c, 1), 0);
  ::close(idle);
  const std::vector<std::string> log = printer.LogFrom(0, nullptr);
  auto has = [&](const std::string& what) {
    return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(what) != l.npos; });
  };
  EXPECT_TRUE(has("nothing received for 1 s: connection from 127.0.0.1:"));
  EXPECT_TRUE(has("text \"the next job\""));
  std::lock_guard lock(printer.Mutex());
  EXPECT_GT(printer.model().paper().Height(), 0);
}
}  // namespace
