/*
 * Formats the sent-count and seconds texts that stall messages share, builds ESendStalled's window
 * and shell messages from them, and keeps StallClock. The clock is the sending thread's timer:
 * each rise in the peer's taken count restarts it, and Stalled reports true once the limit passes
 * with no rise. A limit of 0 or less becomes 0, which turns the check off. Its tick tells blocking
 * calls how often to come back and look.
 */
#include "link/stall.h"

#include <algorithm>

#include "link/transfer.h"

namespace printset {

std::string SentCountText(uint64_t sent, uint64_t total) {
  std::string text = std::to_string(sent) + " of " + std::to_string(total) + " bytes sent";
  if (sent > 0 && sent < total) text += std::string(". ") + kCutShortAdvice;
  return text;
}

std::string SecondsText(std::chrono::milliseconds duration) {
  const long long ms = duration.count();
  std::string text = std::to_string(ms / 1000);
  if (ms % 1000 == 0) return text;
  // Adding 1000 keeps the leading zeros: 1250 ms gives "1250", cut to "250" and trimmed to "25",
  // so "1.25"; 1050 ms gives "050", trimmed to "05", so "1.05".
  std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
  while (fraction.back() == '0') fraction.pop_back();
  return text + "." + fraction;
}

ESendStalled::ESendStalled(const std::string& channel, const std::string& where, uint64_t sent,
                           uint64_t total, std::chrono::milliseconds limit)
    : AppError(channel + " send stalled (the printer took no data for " + SecondsText(limit) +
                   " s): " + SentCountText(sent, total),
               "printer at " + where + " took no byte for " + SecondsText(limit) +
                   " s: " + SentCountText(sent, total)),
      sent_(sent),
      total_(total),
      limit_(limit) {}

StallClock::StallClock(std::chrono::milliseconds limit)
    : limit_(std::max(limit, std::chrono::milliseconds(0))),
      // A short limit is looked at often enough to keep its measure.
      tick_(std::clamp(limit_ / 4, std::chrono::milliseconds(10), Transfer::kTick)),
      lastProgress_(Clock::now()) {}

void StallClock::Taken(uint64_t taken) {
  // A count no higher than the last, whether repeated or lower, leaves the clock running, so only
  // new bytes count as progress.
  if (taken <= taken_) return;
  taken_ = taken;
  lastProgress_ = Clock::now();
}

bool StallClock::Stalled() const { return On() && Clock::now() - lastProgress_ >= limit_; }

}  // namespace printset
