#include "cli/signals.h"

namespace printset {

CancelOnSignals::CancelOnSignals(Transfer& transfer) : transfer_(transfer) {
  sigemptyset(&stops_);
  sigaddset(&stops_, SIGINT);
  sigaddset(&stops_, SIGTERM);
  // Blocked here before the waiter starts, so the signal reaches only it.
  pthread_sigmask(SIG_BLOCK, &stops_, &before_);
  waiter_ = std::thread([this] {
    int signal = 0;
    sigwait(&stops_, &signal);
    if (over_) return;
    signal_ = signal;
    transfer_.Cancel();
  });
}

CancelOnSignals::~CancelOnSignals() {
  over_ = true;
  if (signal_ == 0) pthread_kill(waiter_.native_handle(), SIGTERM);
  waiter_.join();
  pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

}  // namespace printset
