#pragma once
// SIGINT and SIGTERM during a command-line task: the transfer is cancelled
// at once, so the send stops where it is and says how far it got, and the
// caller learns which signal it was.
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <thread>

#include "link/transfer.h"

namespace printset {

class CancelOnSignals {
 public:
  explicit CancelOnSignals(Transfer& transfer);
  ~CancelOnSignals();
  CancelOnSignals(const CancelOnSignals&) = delete;
  CancelOnSignals& operator=(const CancelOnSignals&) = delete;

  // The signal that came, 0 for none.
  int Signal() const { return signal_; }
  // 128 + the signal, as the shell reports a process it ended.
  int ExitCode() const { return 128 + signal_; }

 private:
  Transfer& transfer_;
  sigset_t stops_{};
  sigset_t before_{};
  std::atomic<int> signal_{0};
  std::atomic<bool> over_{false};
  std::thread waiter_;
};

}  // namespace printset
