/*
 * Polls a set of printers again and again in the background for status, identity and counters. The
 * constructor starts one thread that runs `parallel` workers, each looping in Work: it takes the
 * earliest item from queue_, drops stale items, lets only one poll at a time use a device, and
 * polls without the lock held. Poll writes the result back under mutex_, schedules the next due
 * time and calls onPoll_ outside the lock. Replace swaps in a new inventory while keeping the
 * state of matching printers, PollAll makes idle printers due now, and Snapshot copies the state
 * in inventory order with last-apply times read from the store.
 */
#include "engine/fleet_poll.h"

#include <algorithm>
#include <filesystem>

#include "link/link_stack.h"
#include "link/worker_pool.h"

namespace printset {

namespace {
// A pair usable as a std::map key.
std::pair<KeyKind, std::string> KeyOf(const PrinterKey& key) { return {key.kind, key.value}; }

// Printers match by name and target, so a printer whose target changes starts again as a new
// entry.
bool SamePrinter(const FleetPrinter& a, const FleetPrinter& b) {
  return a.name == b.name && a.target == b.target;
}

// A store read at most this often: what an apply wrote shows within it.
constexpr std::chrono::seconds kStoreEvery{10};
// How long a printer waits for another on its device before it looks again.
constexpr std::chrono::milliseconds kDeviceTurn{50};
}  // namespace

// A busy printer counts as up though its last poll got no answer.
bool PolledPrinter::Up() const { return polled && (busy || last.AnyAnswer()); }

std::string PolledPrinter::Condition() const {
  if (!polled) return "not polled";
  if (busy) return "busy";
  return ConditionWord(last);
}

// An empty serial counts as none.
std::optional<std::string> PolledPrinter::Serial() const {
  if (identity && identity->serial && !identity->serial->empty()) return identity->serial;
  return std::nullopt;
}

FleetPoller::FleetPoller(std::vector<FleetPrinter> printers, FleetPollOptions options, DeviceMap devices,
                         OnPoll onPoll)
    : options_(std::move(options)), devices_(std::move(devices)), onPoll_(std::move(onPoll)) {
  // Keeps the interval above zero.
  if (options_.interval.count() <= 0) options_.interval = std::chrono::milliseconds(1);
  // The store is opened read-only where it exists; it may still be null, and ReadStore tries
  // again.
  if (!options_.storePath.empty()) store_ = OpenExistingStore(options_.storePath, StoreAccess::ReadOnly);
  start_ = Clock::now();
  // Replace runs before the workers start, so the first printers are already queued when Work
  // begins.
  Replace(std::move(printers));
  const int parallel = std::max(1, options_.parallel);
  // Every worker starts at once and loops in Work until stopping_; the thread ends when all of
  // them return.
  thread_ = std::thread(
      [this, parallel] { RunPool(static_cast<size_t>(parallel), parallel, [this](size_t) { Work(); }); });
}

// stopping_ is set under the lock so a waiting worker sees it when woken; cancelling cut sends in
// flight short before the join.
FleetPoller::~FleetPoller() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  cancel_.Cancel();
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void FleetPoller::Replace(std::vector<FleetPrinter> printers) {
  std::lock_guard lock(mutex_);
  std::map<uint64_t, Entry> kept;
  std::vector<uint64_t> order;
  const Clock::time_point now = Clock::now();
  for (size_t i = 0; i < printers.size(); ++i) {
    // Spreads the printers' first repeat polls evenly over one interval: with 10 s and 4 printers
    // the phases are 0, 2.5, 5 and 7.5 s.
    const auto phase = options_.interval * static_cast<int64_t>(i) / static_cast<int64_t>(printers.size());
    auto old = std::find_if(entries_.begin(), entries_.end(),
                            [&](const auto& e) { return SamePrinter(e.second.seen.printer, printers[i]); });
    // A kept entry keeps its due time, queue item and readings; only its printer and phase change.
    // Erasing it means a second identical line in the new list becomes a new entry.
    if (old != entries_.end()) {
      Entry entry = std::move(old->second);
      entry.seen.printer = std::move(printers[i]);
      entry.phase = phase;
      kept.emplace(old->first, std::move(entry));
      order.push_back(old->first);
      entries_.erase(old);
      continue;
    }
    // A new printer is due at once.
    Entry entry;
    entry.seen.printer = std::move(printers[i]);
    entry.phase = phase;
    entry.due = now;
    const uint64_t id = nextId_++;
    queue_.emplace(now, id);
    kept.emplace(id, std::move(entry));
    order.push_back(id);
  }
  // What is left is gone from the inventory; a poll in flight for it is
  // dropped when it ends.
  entries_ = std::move(kept);
  order_ = std::move(order);
  wake_.notify_all();
}

void FleetPoller::PollAll() {
  std::lock_guard lock(mutex_);
  const Clock::time_point now = Clock::now();
  for (auto& [id, entry] : entries_) {
    // An item for an entry in flight is skipped. Older queue items of the others go stale because
    // `due` changes, and Work drops them.
    if (entry.inFlight) continue;
    entry.due = now;
    queue_.emplace(now, id);
  }
  wake_.notify_all();
}

std::vector<PolledPrinter> FleetPoller::Snapshot() const {
  std::lock_guard lock(mutex_);
  std::vector<PolledPrinter> all;
  all.reserve(order_.size());
  for (uint64_t id : order_) {
    all.push_back(entries_.at(id).seen);
    // The last-apply time is looked up at copy time from the latest store read.
    all.back().lastApply = LastApplyOf(all.back());
  }
  return all;
}

uint64_t FleetPoller::Polls() const {
  std::lock_guard lock(mutex_);
  return polls_;
}

std::optional<StoreClock::time_point> FleetPoller::LastApplyOf(const PolledPrinter& p) const {
  const auto serial = p.Serial();
  // Keyed by serial where the printer gave one, or else by its target's Key.
  const PrinterKey key =
      serial ? PrinterKey{KeyKind::Serial, *serial} : PrinterKey{KeyKind::Target, p.printer.Key()};
  const auto found = applied_.find(KeyOf(key));
  if (found == applied_.end()) return std::nullopt;
  return found->second;
}

void FleetPoller::Work() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (queue_.empty()) {
      // Woken by Replace, PollAll, Poll or the destructor.
      wake_.wait(lock);
      continue;
    }
    const auto first = queue_.begin();
    // A copy: another thread may take the entry while this one waits.
    const Clock::time_point next = first->first;
    if (next > Clock::now()) {
      // Sleeps until the earliest due time or a notify, then looks again, since the queue may have
      // changed.
      wake_.wait_until(lock, next);
      continue;
    }
    const auto [due, id] = *first;
    queue_.erase(first);
    const auto it = entries_.find(id);
    // Gone from the inventory, asked already, or moved to another time.
    if (it == entries_.end() || it->second.inFlight || it->second.due != due) continue;
    // Printers on one serial or parallel device take their turns.
    const std::string device = it->second.seen.printer.DeviceKey();
    // The device is in use by another poll: this printer tries again 50 ms later.
    if (!devicesInUse_.insert(device).second) {
      it->second.due = Clock::now() + kDeviceTurn;
      queue_.emplace(it->second.due, id);
      continue;
    }
    it->second.inFlight = true;
    // A copy taken under the lock, so the poll can run without it.
    const Entry job = it->second;
    // Only one worker reads the store at a time, and only with a store path and 10 s since the
    // last read. readingStore_ is set before unlocking so other workers skip the read.
    const bool readStore =
        !readingStore_ && !options_.storePath.empty() && Clock::now() - storeRead_ >= kStoreEvery;
    readingStore_ = readingStore_ || readStore;
    lock.unlock();
    if (readStore) ReadStore();
    Poll(id, job);
    lock.lock();
  }
}

void FleetPoller::ReadStore() {
  // Built without the lock and swapped in only after a successful read.
  std::map<std::pair<KeyKind, std::string>, StoreClock::time_point> applied;
  bool read = false;
  try {
    if (!store_) store_ = OpenExistingStore(options_.storePath, StoreAccess::ReadOnly);
    if (store_) {
      for (const StoredPrinter& p : store_->Printers())
        if (p.lastApplied) applied[KeyOf(p.key)] = *p.lastApplied;
      read = true;
    }
  } catch (const EFleetStore&) {
    // Damaged or busy now: the times already read stay, and it is tried again.
  }
  std::lock_guard lock(mutex_);
  if (read) applied_ = std::move(applied);
  // Set after a failed read too, so the next try waits another 10 s.
  storeRead_ = Clock::now();
  readingStore_ = false;
}

void FleetPoller::Poll(uint64_t id, Entry job) {
  FleetPrinter printer = job.seen.printer;
  PrinterStatusResult r;
  // A host name left to be looked up later (the Fleet window's table) is
  // looked up here, on the pool, at every poll.
  const bool found = printer.host.empty() || !printer.address.empty() || ResolveHost(printer, r.error);
  const DeviceMap devices = printer.Devices(devices_);
  r.place = PlannedPlace(printer.Choice(), devices, printer.port);
  std::optional<PrinterHealth> health;
  bool connected = false;
  const auto start = Clock::now();
  if (found) {
    try {
      LinkStack stack(devices);
      if (options_.connectTimeout.count() > 0) stack.Net().SetConnectTimeout(options_.connectTimeout);
      Transfer transfer;
      transfer.SetStallLimit(options_.stallLimit);
      Transfer::Follow follow(cancel_, transfer);
      // Identity is asked on the first poll and whenever untilIdentity has counted down to zero;
      // counters are asked every poll.
      const HealthQueries queries{.identity = !job.seen.identity || job.untilIdentity <= 0, .counters = true};
      const Reading<PrinterHealth> reading =
          stack.Link().ReadHealth(printer.Choice(), transfer, options_.answers, queries);
      // Once connected, the place is the link's own rather than the planned one.
      r.place = PlaceOfLink(stack.Link(), printer.port, ChannelWord(printer.Choice().channel()));
      if (reading.outcome == SendOutcome::ConnectFailed) {
        r.error = stack.Link().LastConnectError();
      } else {
        connected = true;
        health = reading.answer;
      }
    } catch (...) {
      // Any exception becomes error text; only a cancellation marks the result cancelled.
      r.cancelled = OutcomeOfError(std::current_exception(), r.error) == RunOutcome::Cancelled;
    }
  }
  r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (health) r.status = health->status;
  const bool answered = r.AnyAnswer();

  PolledPrinter after = job.seen;
  after.polled = true;
  ++after.polls;
  after.lastPoll = StoreClock::now();
  // Busy means connected, no answer now, and an answer at some earlier poll; the earlier reading
  // is kept.
  after.busy = connected && !answered && job.answeredBefore;
  if (after.busy) {
    // What it said last still holds while it prints.
    after.last.place = r.place;
    after.last.seconds = r.seconds;
    after.last.error.clear();
  } else {
    after.last = r;
    if (!answered) ++after.errors;
  }
  after.last.printer = nullptr;
  // A new identity replaces the old one only when it has a serial or a model; otherwise the last
  // known identity stays.
  if (answered && health->identity &&
      (health->identity->serial || health->identity->model || health->identity->modelId))
    after.identity = health->identity;
  if (answered && health->counters && health->counters->AnyAnswer()) after.counters = health->counters;
  // `since` marks the first poll and each change of condition.
  if (!job.seen.polled || after.Condition() != job.seen.Condition()) after.since = after.lastPoll;

  {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(id);
    // The device is freed in every case, so printers waiting for it can go on.
    devicesInUse_.erase(job.seen.printer.DeviceKey());
    // A cancelled poll, or one whose printer left the inventory, is discarded and not scheduled
    // again.
    if (r.cancelled || it == entries_.end()) {
      if (it != entries_.end()) it->second.inFlight = false;
      return;
    }
    Entry& entry = it->second;
    after.printer = entry.seen.printer;  // a reload may have renamed nothing but kept it
    entry.seen = after;
    entry.inFlight = false;
    entry.answeredBefore = entry.answeredBefore || answered;
    // An identity answer resets the countdown to identityEvery; any other poll counts it down by
    // one.
    entry.untilIdentity = (answered && health->identity) ? options_.identityEvery : entry.untilIdentity - 1;
    const Clock::time_point now = Clock::now();
    // Only the first poll after the initial one adds the phase: due t0, interval 10 s and phase 5
    // s give t0 + 15 s, and t + 10 s after that.
    Clock::time_point next =
        job.seen.polled ? entry.due + options_.interval : entry.due + options_.interval + entry.phase;
    // A late poll is not made up with polls back to back: the next one is due no earlier than now.
    if (next < now) next = now;
    entry.due = next;
    queue_.emplace(next, id);
    ++polls_;
    after.lastApply = LastApplyOf(after);
  }
  wake_.notify_one();
  // Called outside the lock with the state before and after, on the worker's thread.
  if (onPoll_) onPoll_(job.seen, after);
}

}  // namespace printset
