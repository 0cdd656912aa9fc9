#pragma once
// A send that the printer stops taking ends after the transfer's stall
// limit, whatever the channel, with the count of what went out. Progress is
// what the peer has taken: acknowledged on TCP, gone from the driver's
// queue on a serial line, accepted by write() on a device file or pipe.
#include <chrono>
#include <cstdint>
#include <string>

#include "core/errors.h"

namespace printset {

// A command cut short leaves the printer waiting for the rest of it, which
// the next send would become.
inline constexpr const char* kCutShortAdvice =
    "The printer may still be waiting for the rest of the command, so switch it off and on before the next "
    "send.";

// "5 of 12 bytes sent", and the advice when a command was cut (some of it
// went out, not all).
std::string SentCountText(uint64_t sent, uint64_t total);

// "10", "1.5", "0.25": a time in seconds as the messages give it.
std::string SecondsText(std::chrono::milliseconds duration);

// The printer took no byte for the stall limit. The window reads
// "Network send stalled (the printer took no data for 10 s): …", the
// shell "printer at 127.0.0.1:9100 took no byte for 10 s: …".
class ESendStalled : public AppError {
 public:
  // channel: "Network", "Serial" or "Parallel"; where: the device and the
  // port, or the address and port.
  ESendStalled(const std::string& channel, const std::string& where, uint64_t sent, uint64_t total,
               std::chrono::milliseconds limit);
  uint64_t Sent() const { return sent_; }
  uint64_t Total() const { return total_; }
  std::chrono::milliseconds Limit() const { return limit_; }

 private:
  uint64_t sent_;
  uint64_t total_;
  std::chrono::milliseconds limit_;
};

// Watches one send for progress. Not thread-safe: the sending thread's own.
class StallClock {
 public:
  using Clock = std::chrono::steady_clock;
  // 0: never stalls.
  explicit StallClock(std::chrono::milliseconds limit);

  bool On() const { return limit_.count() > 0; }
  std::chrono::milliseconds Limit() const { return limit_; }
  // How often a blocking call should return to look at the count.
  std::chrono::milliseconds Tick() const { return tick_; }
  // The peer has taken `taken` bytes by now; more than before restarts the
  // clock.
  void Taken(uint64_t taken);
  // No progress for the limit.
  bool Stalled() const;

 private:
  std::chrono::milliseconds limit_;
  std::chrono::milliseconds tick_;
  uint64_t taken_ = 0;
  Clock::time_point lastProgress_;
};

}  // namespace printset
