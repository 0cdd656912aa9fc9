#pragma once
// Ctrl+C on the command line: while a SignalCancel lives, SIGINT and
// SIGTERM cancel its transfer instead of ending the program, so that a
// send ends with its count (ESendCancelled) and the caller can exit with
// 128 + the signal (130, 143) after saying so.
#include <signal.h>

#include <atomic>
#include <thread>

namespace printset {

class Transfer;

class SignalCancel {
 public:
  // Blocks SIGINT and SIGTERM in the calling thread, and so in the threads
  // it starts from now on, and waits for them on a thread of its own. Make
  // it before other threads start: one that does not block them would end
  // the program the default way. A signal the program was started with
  // ignored (a background job's SIGINT) stays ignored. Raises
  // std::system_error when the thread cannot start.
  explicit SignalCancel(Transfer& transfer);
  // Restores the calling thread's signal mask.
  ~SignalCancel();
  SignalCancel(const SignalCancel&) = delete;
  SignalCancel& operator=(const SignalCancel&) = delete;

  // SIGINT or SIGTERM, the first that came; 0 while none has.
  int Signal() const { return signal_; }
  // 128 + Signal(): 130 after SIGINT, 143 after SIGTERM; 0 while none came.
  int ExitCode() const { return signal_ != 0 ? 128 + signal_ : 0; }

 private:
  void Wait();

  Transfer& transfer_;
  sigset_t signals_{};
  sigset_t savedMask_{};
  int wakeSignal_ = 0;
  std::atomic<int> signal_{0};
  std::atomic<bool> ending_{false};
  std::thread waiter_;
};

}  // namespace printset
