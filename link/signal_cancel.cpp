#include "link/signal_cancel.h"

#include <pthread.h>
#include <unistd.h>

#include <csignal>

#include "link/transfer.h"

namespace printset {

SignalCancel::SignalCancel(Transfer& transfer) : transfer_(transfer) {
  sigemptyset(&signals_);
  for (const int sig : {SIGINT, SIGTERM}) {
    struct sigaction current {};
    if (sigaction(sig, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    sigaddset(&signals_, sig);
    if (wakeSignal_ == 0) wakeSignal_ = sig;
  }
  pthread_sigmask(SIG_BLOCK, &signals_, &savedMask_);
  if (wakeSignal_ == 0) return;
  try {
    waiter_ = std::thread([this] { Wait(); });
  } catch (...) {
    pthread_sigmask(SIG_SETMASK, &savedMask_, nullptr);
    throw;
  }
}

SignalCancel::~SignalCancel() {
  if (waiter_.joinable()) {
    ending_ = true;
    // Queued with a value of ours, so that it cannot be taken for a signal
    // from outside.
    pthread_sigqueue(waiter_.native_handle(), wakeSignal_, sigval{.sival_ptr = this});
    waiter_.join();
  }
  pthread_sigmask(SIG_SETMASK, &savedMask_, nullptr);
}

void SignalCancel::Wait() {
  for (;;) {
    siginfo_t info{};
    const int sig = sigwaitinfo(&signals_, &info);
    if (sig < 0) continue;
    // Our own wake-up at the end, not one from outside.
    if (ending_ && info.si_code == SI_QUEUE && info.si_pid == getpid() && info.si_value.sival_ptr == this)
      return;
    if (signal_ == 0) {
      signal_ = sig;
      transfer_.Cancel();
      continue;
    }
    // A second signal while the first is being honoured: the user insists,
    // so the program ends as the signal would end it.
    std::signal(sig, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    raise(sig);
  }
}

}  // namespace printset
