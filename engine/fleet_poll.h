#pragma once
// A fleet watched on a schedule: each printer of an inventory asked for its
// status (and, on the same short connection, its identity and maintenance
// counters) once an interval, the printers' turns spread over it, so that a
// monitor and a window can show every printer as it was last seen.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/fleet_status.h"
#include "store/fleet_store.h"

namespace printset {

struct FleetPollOptions : FleetStatusOptions {
  std::chrono::milliseconds interval{60000};
  // The identity is asked at the first answer and again every so many
  // polls: it changes only when the printer is swapped.
  int identityEvery = 10;
  // The fleet store to read the last apply from; empty for none. A store
  // not there yet is looked for again later, never made.
  std::string storePath;
};

// What the poller knows of one printer.
struct PolledPrinter {
  FleetPrinter printer;
  // The last poll: its place, status, error and time taken. Its status is
  // the last answered one while the printer is busy.
  PrinterStatusResult last;
  bool polled = false;
  // The connection was taken but nothing answered, by a printer that has
  // answered before: it is serving another client's job.
  bool busy = false;
  std::optional<PrinterIdentity> identity;  // the last answered
  std::optional<PrinterCounters> counters;  // the last answered
  StoreClock::time_point lastPoll{};
  // When Condition() last changed.
  StoreClock::time_point since{};
  std::optional<StoreClock::time_point> lastApply;
  uint64_t polls = 0;
  uint64_t errors = 0;  // polls that could not ask it: refused, failed, unanswered

  // Answered this poll, or busy.
  bool Up() const;
  // "busy", "not polled", or the condition in a word as the status of a
  // fleet says it.
  std::string Condition() const;
  // The serial where it gave one.
  std::optional<std::string> Serial() const;
};

class FleetPoller {
 public:
  // After each poll, on the polling thread: the printer before and after.
  using OnPoll = std::function<void(const PolledPrinter& before, const PolledPrinter& after)>;

  // Starts polling at once: every printer first, then each in its turn.
  // Raises EFleetStore for a store that is there but cannot be opened.
  FleetPoller(std::vector<FleetPrinter> printers, FleetPollOptions options, DeviceMap devices,
              OnPoll onPoll = nullptr);
  // Stops: polls in flight are cancelled.
  ~FleetPoller();
  FleetPoller(const FleetPoller&) = delete;
  FleetPoller& operator=(const FleetPoller&) = delete;

  // A new inventory: printers of the same name and target keep what was
  // seen of them; new ones are asked at once.
  void Replace(std::vector<FleetPrinter> printers);
  // Every printer asked again now.
  void PollAll();
  // In the inventory's order.
  std::vector<PolledPrinter> Snapshot() const;
  const FleetPollOptions& Options() const { return options_; }
  // Polls finished since the start.
  uint64_t Polls() const;

 private:
  using Clock = std::chrono::steady_clock;
  struct Entry {
    PolledPrinter seen;
    Clock::time_point due;
    Clock::duration phase{};  // its place in the spread of the interval
    bool inFlight = false;
    bool answeredBefore = false;
    int untilIdentity = 0;
  };
  void Work();
  void Poll(uint64_t id, Entry job);
  void ReadStore();
  std::optional<StoreClock::time_point> LastApplyOf(const PolledPrinter& p) const;

  FleetPollOptions options_;
  DeviceMap devices_;
  OnPoll onPoll_;
  Transfer cancel_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  uint64_t nextId_ = 0;
  std::map<uint64_t, Entry> entries_;
  std::vector<uint64_t> order_;
  std::multimap<Clock::time_point, uint64_t> queue_;
  std::set<std::string> devicesInUse_;  // DeviceKey of each poll in flight
  Clock::time_point start_;
  uint64_t polls_ = 0;

  // The store and what it said of the printers, by key.
  std::unique_ptr<FleetStore> store_;
  std::map<std::pair<KeyKind, std::string>, StoreClock::time_point> applied_;
  Clock::time_point storeRead_{};
  bool readingStore_ = false;

  std::thread thread_;
};

}  // namespace printset
