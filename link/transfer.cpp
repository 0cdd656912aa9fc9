/*
 * Holds the shared state of one transfer: an atomic byte count, a cancel flag and an optional
 * per-thread alarm. A Watch gives the working thread a ThreadAlarm that fires every kTick, and
 * Cancel re-arms it to fire at once and then every 5 ms, so blocking calls return and
 * CheckCancelled raises. Follow links one transfer's cancel to another's. RateMeter turns timed
 * count samples into a rate over a sliding window.
 */
#include "link/transfer.h"

#include <time.h>

#include <cerrno>
#include <cmath>

#include "link/thread_alarm.h"

namespace printset {

namespace {
// After a cancel the alarm repeats, in case it fell between the check and
// the next blocking call.
constexpr std::chrono::milliseconds kCancelRepeat{5};
}  // namespace

void Transfer::Cancel() {
  // The flag is set before the lock is taken, so a check on the working thread sees it even while
  // another thread holds the mutex.
  cancelled_ = true;
  std::lock_guard lock(mutex_);
  if (alarm_) alarm_->Arm(ThreadAlarm::Clock::now(), kCancelRepeat);
  for (Transfer* follower : followers_) follower->Cancel();
}

Transfer::Follow::Follow(Transfer& leader, Transfer& follower) : leader_(leader), follower_(follower) {
  std::lock_guard lock(leader_.mutex_);
  leader_.followers_.push_back(&follower_);
  // A leader already cancelled cancels the follower here, since its own Cancel will not run again.
  if (leader_.cancelled_) follower_.Cancel();
}

Transfer::Follow::~Follow() {
  std::lock_guard lock(leader_.mutex_);
  std::erase(leader_.followers_, &follower_);
}

void Transfer::Uncount(uint64_t bytes) {
  uint64_t sent = sent_;
  // Clamps at zero: 100 sent, 150 uncounted leaves 0, not a wrapped value.
  while (!sent_.compare_exchange_weak(sent, sent > bytes ? sent - bytes : 0)) {
  }
}

void Transfer::CheckCancelled() const {
  if (cancelled_) throw ESendCancelled();
}

void Transfer::Sleep(std::chrono::milliseconds duration) const {
  const auto end = std::chrono::steady_clock::now() + duration;
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(end.time_since_epoch()).count();
  // An absolute deadline, so each EINTR from the alarm's tick resumes the wait without lengthening
  // it.
  const timespec until{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
  CheckCancelled();
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) CheckCancelled();
}

Transfer::Watch::Watch(Transfer& transfer) : transfer_(transfer), alarm_(new ThreadAlarm) {
  std::lock_guard lock(transfer_.mutex_);
  transfer_.alarm_ = alarm_;
  const auto now = ThreadAlarm::Clock::now();
  if (transfer_.cancelled_)
    alarm_->Arm(now, kCancelRepeat);
  else
    alarm_->Arm(now + kTick, kTick);
}

Transfer::Watch::~Watch() {
  {
    std::lock_guard lock(transfer_.mutex_);
    // Cleared under the lock before the delete, so a concurrent Cancel never arms a deleted alarm.
    transfer_.alarm_ = nullptr;
  }
  delete alarm_;
}

void RateMeter::Add(Clock::time_point when, uint64_t sent) {
  samples_.emplace_back(when, sent);
  // Keep one sample at or before the window's start to measure from.
  while (samples_.size() > 2 && when - samples_[1].first >= window_) samples_.pop_front();
}

std::optional<double> RateMeter::BytesPerSecond() const {
  if (samples_.size() < 2) return std::nullopt;
  const auto& [t0, s0] = samples_.front();
  const auto& [t1, s1] = samples_.back();
  const double seconds = std::chrono::duration<double>(t1 - t0).count();
  if (seconds <= 0) return std::nullopt;
  return (static_cast<double>(s1) - static_cast<double>(s0)) / seconds;
}

std::optional<std::chrono::seconds> RateMeter::TimeLeft(uint64_t total) const {
  const auto rate = BytesPerSecond();
  if (!rate || *rate <= 0 || samples_.empty()) return std::nullopt;
  const uint64_t sent = samples_.back().second;
  // The result rounds up: 1000 bytes left at 300 per second is 3.33 s, reported as 4 s.
  const double left = sent >= total ? 0.0 : static_cast<double>(total - sent) / *rate;
  return std::chrono::seconds(static_cast<long long>(std::ceil(left)));
}

}  // namespace printset
