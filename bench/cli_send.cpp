// A send from the command line starts no window: "printset cut" to a file
// against the program's own "printset --help" start, side by side in one
// run. Target: the send costs at most 1.5 times the help start.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_process.h"
#include "bench/best_round.h"

namespace {
constexpr double kTargetRatio = 1.5;
constexpr int kRounds = 5;

std::string g_file;

// Runs printset with the words and waits for it; its output goes nowhere.
void RunPrintset(const std::vector<std::string>& words, benchmark::State& state) {
  std::vector<std::string> args = {PRINTSET_BINARY};
  args.insert(args.end(), words.begin(), words.end());
  if (RunProgram(args, {"PRINTSET_LPT1=" + g_file}) != 0) state.SkipWithError("printset failed");
}

void BM_HelpStart(benchmark::State& state) {
  for (auto _ : state) RunPrintset({"--help"}, state);
}

void BM_CommandLineSend(benchmark::State& state) {
  for (auto _ : state) RunPrintset({"cut"}, state);
}

void Setup(benchmark::internal::Benchmark* b) {
  Rounds(b, kRounds)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
}
BENCHMARK(BM_HelpStart)->Name("HelpStart")->Apply(Setup);
BENCHMARK(BM_CommandLineSend)->Name("CommandLineSend")->Apply(Setup);
}  // namespace

int main(int argc, char** argv) {
  // The port's file in memory: a send to a file ends with fsync, and the
  // disk's flush is no part of the command line's start this compares.
  char name[] = "/dev/shm/printset-bench-lpt1-XXXXXX";
  char fallback[] = "/tmp/printset-bench-lpt1-XXXXXX";
  int fd = mkstemp(name);
  if (fd >= 0) {
    g_file = name;
  } else {
    fd = mkstemp(fallback);
    g_file = fallback;
  }
  if (fd < 0) return 1;
  close(fd);
  BestRoundReporter reporter;
  RunBenchmarks(&argc, argv, reporter);
  std::remove(g_file.c_str());

  const double help = reporter.RealSeconds("HelpStart") * 1e3;
  const double send = reporter.RealSeconds("CommandLineSend") * 1e3;
  reporter.Check(send <= kTargetRatio * help,
                 "command-line send %.1f ms against --help %.1f ms: %.2f x, target at most %.1f x", send,
                 help, send / help, kTargetRatio);
  return reporter.Failed() ? 1 : 0;
}
