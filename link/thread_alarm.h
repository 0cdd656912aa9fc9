#pragma once
// A timer whose signal goes to one thread only, to wake it out of a
// blocking system call. The handler does nothing and is installed without
// SA_RESTART, so the call returns with EINTR or with the part it has done;
// the caller then looks at the clock, the cancel flag or the count.
#include <signal.h>
#include <time.h>

#include <chrono>

namespace printset {

class ThreadAlarm {
 public:
  using Clock = std::chrono::steady_clock;

  // For the calling thread, not yet armed. Raises std::system_error.
  ThreadAlarm();
  ~ThreadAlarm();
  ThreadAlarm(const ThreadAlarm&) = delete;
  ThreadAlarm& operator=(const ThreadAlarm&) = delete;

  // Fires at `first`, then every `interval` until armed again. Safe to call
  // from any thread.
  void Arm(Clock::time_point first, std::chrono::nanoseconds interval);

 private:
  timer_t timer_{};
  sigset_t signal_{};
  sigset_t savedMask_{};
};

}  // namespace printset
