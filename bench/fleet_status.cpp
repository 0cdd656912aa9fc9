// The status of a fleet: "printset status --inventory" over 200 virtual
// printers in four states (ready, paper near its end, paper end, cover
// open), against a plain parallel status query of the same printers (DLE
// EOT 1 to 4, one at a time, each answer read), 16 at a time, with the
// pause a printer's port asks for after connecting. Target: at most 1.5
// times the plain query, every printer named with its condition.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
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
constexpr int kGroups = 4;
constexpr int kPerGroup = 50;
constexpr int kPrinters = kGroups * kPerGroup;
constexpr int kAtOnce = 16;
constexpr int kRounds = 3;
const char* const kStates[kGroups] = {"online", "paper-near-end", "paper-end", "cover-open"};
const char* const kWords[kGroups] = {": ready", ": paper-near-end", ": paper-end", ": cover-open"};

std::string g_dir, g_inventory;

std::string Address(int i) {
  return "127.2." + std::to_string(i / kPerGroup) + "." + std::to_string(1 + i % kPerGroup);
}

bool AskStatus(const std::string& address) {
  const int fd = ConnectPrinter(address);
  bool ok = fd >= 0;
  for (char n = 1; ok && n <= 4; ++n) {
    const char query[] = {0x10, 0x04, n};
    char answer = 0;
    ok = write(fd, query, sizeof query) == static_cast<ssize_t>(sizeof query) && read(fd, &answer, 1) == 1;
  }
  close(fd);
  return ok;
}

void BM_PlainStatus(benchmark::State& state) {
  for (auto _ : state) {
    if (!EachAtOnce(kPrinters, kAtOnce, [](int i) { return AskStatus(Address(i)); }))
      state.SkipWithError("a printer did not answer");
  }
}

void BM_FleetStatus(benchmark::State& state) {
  for (auto _ : state)
    if (RunProgram({PRINTSET_BINARY, "status", "--inventory", g_inventory, "--parallel",
                    std::to_string(kAtOnce)}) < 0)
      state.SkipWithError("printset status did not end");
}

void Setup(benchmark::internal::Benchmark* b) {
  Rounds(b, kRounds)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
}
BENCHMARK(BM_PlainStatus)->Name("PlainStatus")->Apply(Setup);
BENCHMARK(BM_FleetStatus)->Name("FleetStatus")->Apply(Setup);
}  // namespace

int main(int argc, char** argv) {
  char dir[] = "/tmp/printset-bench-status-XXXXXX";
  if (!mkdtemp(dir)) return 1;
  g_dir = dir;
  g_inventory = g_dir + "/tills.txt";
  WriteInventory(g_inventory, kPrinters, Address);
  std::vector<std::unique_ptr<VirtualPrinters>> printers;
  const int listening = StartPrinterGroups(printers, PRINTSET_PRINTER_BINARY,
                                           std::vector<std::string>(std::begin(kStates), std::end(kStates)),
                                           kPerGroup, Address);

  // Every printer named in its place with its condition.
  std::string out;
  int named = 0;
  if (listening >= kPrinters) {
    RunProgram({PRINTSET_BINARY, "status", "--inventory", g_inventory}, {}, &out);
    size_t at = 0;
    for (int i = 0; i < kPrinters; ++i) {
      const std::string line = "till-" + std::to_string(i) + " " + Address(i) + kWords[i / kPerGroup];
      const size_t found = out.find(line, at);
      if (found == std::string::npos) break;
      at = found;
      ++named;
    }
  }
  BestRoundReporter reporter;
  if (named == kPrinters) RunBenchmarks(&argc, argv, reporter);
  printers.clear();
  RunProgram({"/bin/rm", "-rf", g_dir});

  const double plain = reporter.RealSeconds("PlainStatus");
  const double fleet = reporter.RealSeconds("FleetStatus");
  reporter.Check(listening >= kPrinters, "%d of %d virtual printers listening", listening, kPrinters);
  reporter.Check(named == kPrinters, "%d of %d printers named with their condition, in inventory order",
                 named, kPrinters);
  reporter.Check(
      fleet <= kTargetRatio * plain,
      "status of %d printers %.2f s against a plain parallel status query %.2f s: %.2f x, target at "
      "most %.1f x",
      kPrinters, fleet, plain, fleet / plain, kTargetRatio);
  return reporter.Failed() ? 1 : 0;
}
