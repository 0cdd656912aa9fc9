// A fleet that has everything already: "printset apply" with its store,
// where every printer only answers who it is, against a plain parallel GS I
// query of the same 1000 virtual printers, 16 at a time, with the pause a
// printer's port asks for after connecting. Target: the no-op apply takes
// at most 1.5 times the plain query.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_process.h"
#include "bench/best_round.h"
#include "link/timeouts.h"

namespace {
constexpr double kTargetRatio = 1.5;
constexpr int kPrinters = 1000;
constexpr int kAtOnce = 16;
constexpr int kRounds = 3;
// What identify asks, one at a time: the three numbers, then the texts.
const unsigned char kQueries[] = {1, 2, 3, 65, 66, 67, 68, 69};

std::string g_dir, g_profile, g_inventory, g_store;

std::string Address(int i) { return "127.1." + std::to_string(i / 250) + "." + std::to_string(1 + i % 250); }

// GS I n and its answer: one byte, or "_" and a text up to its NUL.
bool Ask(int fd, unsigned char n) {
  const char query[] = {0x1D, 'I', static_cast<char>(n)};
  if (write(fd, query, sizeof query) != static_cast<ssize_t>(sizeof query)) return false;
  char c = 0;
  if (read(fd, &c, 1) != 1) return false;
  if (n < 65) return true;
  while (c != '\0')
    if (read(fd, &c, 1) != 1) return false;
  return true;
}

bool Identify(const std::string& address) {
  const int fd = ConnectPrinter(address);
  bool ok = fd >= 0;
  for (unsigned char n : kQueries) ok = ok && Ask(fd, n);
  close(fd);
  return ok;
}

void BM_PlainIdentity(benchmark::State& state) {
  for (auto _ : state) {
    if (!EachAtOnce(kPrinters, kAtOnce, [](int i) { return Identify(Address(i)); }))
      state.SkipWithError("a printer did not answer");
  }
}

void BM_ApplyUnchanged(benchmark::State& state) {
  for (auto _ : state)
    if (RunProgram({PRINTSET_BINARY, "apply", g_profile, "--inventory", g_inventory, "--parallel",
                    std::to_string(kAtOnce), "--state", g_store}) != 0)
      state.SkipWithError("printset apply failed");
}

void Setup(benchmark::internal::Benchmark* b) {
  Rounds(b, kRounds)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
}
BENCHMARK(BM_PlainIdentity)->Name("PlainIdentity")->Apply(Setup);
BENCHMARK(BM_ApplyUnchanged)->Name("ApplyUnchanged")->Apply(Setup);
}  // namespace

int main(int argc, char** argv) {
  // A thousand listeners and their connections: more descriptors than the
  // usual soft limit, for the printers' process and this one.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  char dir[] = "/tmp/printset-bench-noop-XXXXXX";
  if (!mkdtemp(dir)) return 1;
  g_dir = dir;
  g_profile = g_dir + "/shop.profile";
  g_inventory = g_dir + "/tills.txt";
  g_store = g_dir + "/fleet.db";
  std::ofstream(g_profile) << "print-speed 300\ndensity dark\nbuzzer off\n";
  WriteInventory(g_inventory, kPrinters, Address);

  std::vector<std::string> addresses;
  for (int i = 0; i < kPrinters; ++i) addresses.push_back(Address(i));
  auto printers = std::make_unique<VirtualPrinters>(PRINTSET_PRINTER_BINARY, addresses);
  const int listening = printers->WaitListening(kPrinters);

  // The first apply gives every printer the profile; from then on each has it.
  const bool applied =
      listening >= kPrinters &&
      RunProgram({PRINTSET_BINARY, "apply", g_profile, "--inventory", g_inventory, "--state", g_store}) == 0;
  BestRoundReporter reporter;
  if (applied) RunBenchmarks(&argc, argv, reporter);
  printers.reset();
  RunProgram({"/bin/rm", "-rf", g_dir});

  const double plain = reporter.RealSeconds("PlainIdentity");
  const double noop = reporter.RealSeconds("ApplyUnchanged");
  reporter.Check(listening >= kPrinters, "%d of %d virtual printers listening", listening, kPrinters);
  reporter.Check(applied, "the first apply gave every printer the profile");
  reporter.Check(
      noop <= kTargetRatio * plain,
      "apply with nothing to send to %d printers %.2f s against a plain GS I query %.2f s: %.2f x, "
      "target at most %.1f x",
      kPrinters, noop, plain, noop / plain, kTargetRatio);
  return reporter.Failed() ? 1 : 0;
}
