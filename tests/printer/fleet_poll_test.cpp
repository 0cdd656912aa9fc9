// The poller behind printset monitor, in this process, over printset-printer's
// listeners on 127.0.0.1: after a first round at once, each printer's turn
// comes at its own place in the interval, never before it.
#include "engine/fleet_poll.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <vector>

#include "tests/printer/virtual_fleet.h"

using vptest::Printers;
using namespace std::chrono_literals;

TEST(FleetPoll, SpreadsThePrintersTurnsOverTheInterval) {
  constexpr int kPrinters = 4;
  constexpr auto kInterval = 2000ms;
  Printers printers(kPrinters);
  std::vector<printset::FleetPrinter> fleet;
  for (int i = 0; i < kPrinters; ++i) {
    std::string error;
    auto p = printset::PrinterAtAddress(printers.Target(static_cast<size_t>(i)), error);
    ASSERT_TRUE(p) << error;
    fleet.push_back(*p);
  }
  using Clock = std::chrono::steady_clock;
  std::mutex mutex;
  std::map<std::string, std::vector<Clock::time_point>> polls;
  printset::FleetPollOptions options;
  options.interval = kInterval;
  const Clock::time_point start = Clock::now();
  {
    printset::FleetPoller poller(fleet, options, printset::DeviceMap::FromEnvironment(),
                                 [&](const printset::PolledPrinter&, const printset::PolledPrinter& after) {
                                   std::lock_guard lock(mutex);
                                   polls[after.printer.name].push_back(Clock::now());
                                 });
    const auto end = Clock::now() + 60s;
    for (bool done = false; !done && Clock::now() < end; std::this_thread::sleep_for(20ms)) {
      std::lock_guard lock(mutex);
      done = polls.size() == kPrinters &&
             std::all_of(polls.begin(), polls.end(), [](const auto& p) { return p.second.size() >= 2; });
    }
    for (const printset::PolledPrinter& p : poller.Snapshot())
      EXPECT_EQ(p.Condition(), "ready") << p.printer.name;
  }
  std::lock_guard lock(mutex);
  ASSERT_EQ(polls.size(), static_cast<size_t>(kPrinters));
  for (int i = 0; i < kPrinters; ++i) {
    const auto& times = polls[fleet[static_cast<size_t>(i)].name];
    ASSERT_GE(times.size(), 2u) << i;
    // The first round at once; the second at the printer's place in the
    // interval: a quarter of it further for each printer before it.
    const auto due = start + kInterval + kInterval * i / kPrinters;
    EXPECT_GE(times[1], due - 10ms) << "printer " << i << " came "
                                    << std::chrono::duration<double>(due - times[1]).count() << " s early";
  }
}
