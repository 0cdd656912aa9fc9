#include "link/thread_alarm.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <system_error>

namespace printset {

namespace {
int AlarmSignal() { return SIGRTMIN + 6; }
void OnAlarm(int) {}

timespec ToTimespec(std::chrono::nanoseconds ns) {
  timespec t{};
  t.tv_sec = static_cast<time_t>(ns.count() / 1'000'000'000);
  t.tv_nsec = static_cast<long>(ns.count() % 1'000'000'000);
  return t;
}
}  // namespace

ThreadAlarm::ThreadAlarm() {
  static std::once_flag installed;
  static int installError = 0;
  std::call_once(installed, [] {
    struct sigaction action {};
    action.sa_handler = OnAlarm;
    sigemptyset(&action.sa_mask);
    if (sigaction(AlarmSignal(), &action, nullptr) != 0) installError = errno;
  });
  if (installError != 0) throw std::system_error(installError, std::generic_category(), "sigaction");

  sigemptyset(&signal_);
  sigaddset(&signal_, AlarmSignal());
  pthread_sigmask(SIG_UNBLOCK, &signal_, &savedMask_);
  sigevent event{};
  event.sigev_notify = SIGEV_THREAD_ID;
  event.sigev_signo = AlarmSignal();
  event._sigev_un._tid = gettid();  // glibc has no name for this field yet
  if (timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0) {
    const int err = errno;
    pthread_sigmask(SIG_SETMASK, &savedMask_, nullptr);
    throw std::system_error(err, std::generic_category(), "timer_create");
  }
}

ThreadAlarm::~ThreadAlarm() {
  // Block the signal before deleting the timer and take away one that is
  // already pending, so that no later call of this thread sees a stray EINTR.
  pthread_sigmask(SIG_BLOCK, &signal_, nullptr);
  timer_delete(timer_);
  const timespec now{};
  while (sigtimedwait(&signal_, nullptr, &now) == AlarmSignal()) {
  }
  pthread_sigmask(SIG_SETMASK, &savedMask_, nullptr);
}

void ThreadAlarm::Arm(Clock::time_point first, std::chrono::nanoseconds interval) {
  // steady_clock is CLOCK_MONOTONIC on Linux. A time already past fires at
  // once; zero would disarm, so it never is.
  auto at = std::chrono::duration_cast<std::chrono::nanoseconds>(first.time_since_epoch());
  if (at.count() <= 0) at = std::chrono::nanoseconds(1);
  itimerspec when{};
  when.it_value = ToTimespec(at);
  when.it_interval = ToTimespec(interval);
  if (timer_settime(timer_, TIMER_ABSTIME, &when, nullptr) != 0)
    throw std::system_error(errno, std::generic_category(), "timer_settime");
}

}  // namespace printset
