#pragma once
// One piece of link work as the window sees it: how far it has got and a
// way to stop it. The window's thread reads the count and cancels; the
// thread that does the work counts and checks.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "link/timeouts.h"

namespace printset {

class ThreadAlarm;

// Raised on the working thread when its transfer has been cancelled.
class ESendCancelled : public AppError {
 public:
  ESendCancelled() : AppError("Send cancelled") {}
};

class Transfer {
 public:
  explicit Transfer(uint64_t total = 0) : total_(total) {}
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  uint64_t Total() const { return total_; }
  void SetTotal(uint64_t total) { total_ = total; }
  // Bytes handed to the channel and not thrown away again.
  uint64_t Sent() const { return sent_; }

  // A send ends (ESendStalled) once the printer has taken no byte for this
  // long; 0 for no limit. Set before the work starts.
  void SetStallLimit(std::chrono::milliseconds limit) { stallLimit_ = limit; }
  std::chrono::milliseconds StallLimit() const { return stallLimit_; }

  // Any thread: the work stops at its next check, and a blocking call of the
  // working thread is woken at once.
  void Cancel();
  bool Cancelled() const { return cancelled_; }

  // The working thread's side.
  void Count(uint64_t bytes) { sent_ += bytes; }
  // Bytes that were handed over but dropped before they left (a cancelled
  // serial send discards what the driver still holds).
  void Uncount(uint64_t bytes);
  // Raises ESendCancelled once cancelled; call after every interrupted call.
  void CheckCancelled() const;
  // Waits, ending early with ESendCancelled.
  void Sleep(std::chrono::milliseconds duration) const;

  // While a Watch lives, the blocking calls of the thread that made it
  // return at least every kTick (so counts stay fresh) and at once when
  // the transfer is cancelled.
  class Watch {
   public:
    explicit Watch(Transfer& transfer);
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

   private:
    Transfer& transfer_;
    ThreadAlarm* alarm_;
  };

  static constexpr std::chrono::milliseconds kTick{100};

  // While a Follow lives, a cancel of `leader` cancels `follower` too, at
  // once: a signal on the command line's transfer reaches every send a
  // fleet has in flight.
  class Follow {
   public:
    Follow(Transfer& leader, Transfer& follower);
    ~Follow();
    Follow(const Follow&) = delete;
    Follow& operator=(const Follow&) = delete;

   private:
    Transfer& leader_;
    Transfer& follower_;
  };

 private:
  std::atomic<uint64_t> total_;
  std::atomic<uint64_t> sent_{0};
  std::atomic<bool> cancelled_{false};
  std::chrono::milliseconds stallLimit_ = timeouts::kStallLimit;
  std::mutex mutex_;
  ThreadAlarm* alarm_ = nullptr;
  std::vector<Transfer*> followers_;
};

// Bytes per second over the last few seconds, and the time the rest needs
// at that rate.
class RateMeter {
 public:
  using Clock = std::chrono::steady_clock;
  explicit RateMeter(std::chrono::milliseconds window = std::chrono::seconds(3)) : window_(window) {}

  void Add(Clock::time_point when, uint64_t sent);
  // Nothing until there is a span of time to measure over.
  std::optional<double> BytesPerSecond() const;
  std::optional<std::chrono::seconds> TimeLeft(uint64_t total) const;

 private:
  std::chrono::milliseconds window_;
  std::deque<std::pair<Clock::time_point, uint64_t>> samples_;
};

}  // namespace printset
