// SIGINT and SIGTERM on the command line cancel the transfer instead of
// ending the program. Each case runs in a child process of its own, since
// the signals go to the whole process.
#include "link/signal_cancel.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "link/link_stack.h"
#include "link/transfer.h"
#include "tests/support/files.h"
#include "tests/support/pty_pair.h"

using namespace printset;

namespace {
using namespace std::chrono_literals;

// True once the transfer is cancelled, false after a generous while.
bool WaitCancelled(const Transfer& transfer) {
  const auto giveUp = std::chrono::steady_clock::now() + 10s;
  while (!transfer.Cancelled() && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(5ms);
  return transfer.Cancelled();
}

bool Blocked(int sig) {
  sigset_t mask;
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  return sigismember(&mask, sig) == 1;
}

TEST(SignalCancelDeathTest, ASignalCancelsTheTransferAndGivesTheShellsExitCode) {
  const struct {
    int sig;
    int code;
  } cases[] = {{SIGINT, 130}, {SIGTERM, 143}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sig);
    EXPECT_EXIT(
        {
          Transfer transfer;
          SignalCancel cancel(transfer);
          if (cancel.ExitCode() != 0) _exit(1);
          kill(getpid(), c.sig);
          if (!WaitCancelled(transfer) || cancel.Signal() != c.sig) _exit(2);
          _exit(cancel.ExitCode());
        },
        ::testing::ExitedWithCode(c.code), "");
  }
}

// A serial printer that has stopped reading, well within the stall limit:
// Ctrl+C ends the send with the count of what went out.
TEST(SignalCancelDeathTest, ASendCutByCtrlCReportsItsCount) {
  EXPECT_EXIT(
      {
        PtyPair printer;
        LinkStack stack(TestDevices());
        stack.Devices().Set("COM2", printer.SlavePath());
        ChannelChoice choice;
        choice.portIndex = PortPosition("COM2");
        choice.rateText = "9600";
        Transfer transfer(200000);
        SignalCancel cancel(transfer);
        std::thread user([&] {
          const auto giveUp = std::chrono::steady_clock::now() + 10s;
          while (transfer.Sent() == 0 && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(5ms);
          kill(getpid(), SIGINT);
        });
        try {
          stack.Link().SendToPrinter(ByteString(200000, 'x'), choice, {}, transfer);
        } catch (const ESendCancelled&) {
          std::fprintf(stderr, "cancelled: %llu of %llu bytes sent\n",
                       static_cast<unsigned long long>(transfer.Sent()),
                       static_cast<unsigned long long>(transfer.Total()));
        }
        user.join();
        _exit(cancel.ExitCode());
      },
      ::testing::ExitedWithCode(130), "cancelled: [1-9][0-9]* of 200000 bytes sent");
}

TEST(SignalCancelDeathTest, TheMaskComesBackAndAnIgnoredSignalStaysIgnored) {
  EXPECT_EXIT(
      {
        std::signal(SIGINT, SIG_IGN);
        Transfer transfer;
        {
          SignalCancel cancel(transfer);
          if (!Blocked(SIGTERM)) _exit(1);
          // Not blocked, so ignored at once, before kill returns.
          kill(getpid(), SIGINT);
          if (transfer.Cancelled() || cancel.Signal() != 0) _exit(2);
        }
        if (Blocked(SIGTERM) || Blocked(SIGINT)) _exit(3);
        Transfer next;
        SignalCancel cancel(next);
        kill(getpid(), SIGTERM);
        _exit(WaitCancelled(next) ? cancel.ExitCode() : 4);
      },
      ::testing::ExitedWithCode(143), "");
}

}  // namespace
