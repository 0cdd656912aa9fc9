// A fleet in one run: "printset apply" of a five-line profile with an NV
// logo to 200 virtual printers in one printset-printer process, against a
// plain sender of the same bytes, 16 printers at a time, one connection a
// line as apply makes. Both keep the pauses a printer's port asks for (a
// moment after connecting and after the last byte, and the NV logo's
// settle before the next command), which are most of the time: what is
// measured is what printset adds to them. Targets: apply takes at most 1.5
// times the plain sender, and apply's confirmation (a status query after
// each printer's last line and its NV-writing lines, and the wait for the
// printer to close) at most 1.2 times apply without it. The fleet store
// (each printer asked who it is, every line confirmed and recorded) costs
// a full apply at most 10 % against --no-state.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_process.h"
#include "bench/bench_support.h"
#include "bench/best_round.h"
#include "link/timeouts.h"

namespace {
constexpr double kTargetRatio = 1.5;
constexpr double kConfirmRatio = 1.2;
constexpr double kStoreRatio = 1.1;
constexpr int kPrinters = 200;
constexpr int kAtOnce = 16;
constexpr int kRounds = 3;
constexpr size_t kNvLogoLine = 2;

std::string g_dir, g_profile, g_inventory;
std::vector<std::string> g_lines;  // each profile line's bytes, in order

std::string Address(int i) { return "127.0.0." + std::to_string(10 + i); }

std::string BytesOfHex(const std::string& hex) {
  std::string bytes;
  std::istringstream in(hex);
  for (std::string h; in >> h;) bytes += static_cast<char>(std::stoi(h, nullptr, 16));
  return bytes;
}

// One line's bytes to one printer on a connection of their own, waiting
// for the printer to take them all, with the port's pauses.
bool SendLine(const std::string& address, const std::string& bytes, bool nvLogo) {
  const int fd = ConnectPrinter(address);
  bool ok = fd >= 0;
  if (ok) PlainWriteAll(fd, bytes);
  std::this_thread::sleep_for(nvLogo ? printset::timeouts::kNvDownloadAfterSend
                                     : printset::timeouts::kNetAfterSend);
  shutdown(fd, SHUT_WR);
  char sink[256];
  while (ok && read(fd, sink, sizeof sink) > 0) {
  }
  close(fd);
  if (nvLogo) std::this_thread::sleep_for(printset::timeouts::kNvDownloadSettle);
  return ok;
}

void BM_PlainSender(benchmark::State& state) {
  for (auto _ : state) {
    const bool sent = EachAtOnce(kPrinters, kAtOnce, [](int i) {
      bool ok = true;
      for (size_t l = 0; l < g_lines.size(); ++l)
        ok = SendLine(Address(i), g_lines[l], l == kNvLogoLine) && ok;
      return ok;
    });
    if (!sent) state.SkipWithError("a printer refused the connection");
  }
}

void BM_Apply(benchmark::State& state) {
  for (auto _ : state)
    if (RunProgram({PRINTSET_BINARY, "apply", g_profile, "--inventory", g_inventory, "--parallel",
                    std::to_string(kAtOnce), "--no-state"}) != 0)
      state.SkipWithError("printset apply failed");
}

// A new store each round, so that every line goes and is recorded.
void BM_ApplyWithStore(benchmark::State& state) {
  static int round = 0;
  for (auto _ : state)
    if (RunProgram({PRINTSET_BINARY, "apply", g_profile, "--inventory", g_inventory, "--parallel",
                    std::to_string(kAtOnce), "--state",
                    g_dir + "/fleet-" + std::to_string(round++) + ".db"}) != 0)
      state.SkipWithError("printset apply with a store failed");
}

void BM_ApplyUnconfirmed(benchmark::State& state) {
  for (auto _ : state)
    if (RunProgram({PRINTSET_BINARY, "apply", g_profile, "--inventory", g_inventory, "--parallel",
                    std::to_string(kAtOnce), "--no-confirm", "--no-state"}) != 0)
      state.SkipWithError("printset apply --no-confirm failed");
}

void Setup(benchmark::internal::Benchmark* b) {
  Rounds(b, kRounds)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
}
BENCHMARK(BM_PlainSender)->Name("PlainSender")->Apply(Setup);
BENCHMARK(BM_Apply)->Name("Apply")->Apply(Setup);
BENCHMARK(BM_ApplyUnconfirmed)->Name("ApplyUnconfirmed")->Apply(Setup);
BENCHMARK(BM_ApplyWithStore)->Name("ApplyWithStore")->Apply(Setup);
}  // namespace

int main(int argc, char** argv) {
  char dir[] = "/tmp/printset-bench-fleet-XXXXXX";
  if (!mkdtemp(dir)) return 1;
  g_dir = dir;
  g_profile = g_dir + "/shop.profile";
  g_inventory = g_dir + "/tills.txt";
  // A 200 x 120 logo: a frame and a diagonal, as a plain PPM any reader takes.
  {
    std::ofstream logo(g_dir + "/logo.ppm", std::ios::binary);
    logo << "P6\n200 120\n255\n";
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 200; ++x) {
        const bool dot = x < 4 || y < 4 || x >= 196 || y >= 116 || x / 2 == y * 5 / 6;
        const char v = dot ? 0 : static_cast<char>(255);
        logo << v << v << v;
      }
  }
  const std::vector<std::vector<std::string>> lines = {{"print-speed", "300"},
                                                       {"density", "dark"},
                                                       {"nv-logo-store", g_dir + "/logo.ppm"},
                                                       {"beeper", "2", "1"},
                                                       {"cut"}};
  std::ofstream(g_profile) << "print-speed 300\ndensity dark\nnv-logo-store logo.ppm\nbeeper 2 1\ncut\n";
  WriteInventory(g_inventory, kPrinters, Address);
  for (std::vector<std::string> words : lines) {
    words.insert(words.begin(), PRINTSET_BINARY);
    words.push_back("--dry-run");
    std::string hex;
    if (RunProgram(words, {}, &hex) != 0) return 1;
    g_lines.push_back(BytesOfHex(hex));
  }

  // The printers: one process, a listener each, paper kept in memory only;
  // each printer's jobs are counted by their sizes.
  std::mutex jobsMutex;
  std::map<std::string, std::vector<size_t>> jobs;
  const std::regex ended("^\\[(\\S+):9100\\] == end of job, (\\d+) bytes");
  std::vector<std::string> addresses;
  for (int i = 0; i < kPrinters; ++i) addresses.push_back(Address(i));
  auto printers =
      std::make_unique<VirtualPrinters>(PRINTSET_PRINTER_BINARY, addresses, [&](const std::string& line) {
        std::smatch m;
        if (!std::regex_search(line, m, ended)) return;
        std::lock_guard lock(jobsMutex);
        jobs[m[1].str()].push_back(std::stoul(m[2].str()));
      });
  const int listening = printers->WaitListening(kPrinters);

  // One apply first: every printer gets each line's bytes, in order (no
  // query after them, so that the jobs are the lines' sizes).
  int rightJobs = 0;
  if (listening >= kPrinters && RunProgram({PRINTSET_BINARY, "apply", g_profile, "--inventory", g_inventory,
                                            "--no-confirm", "--no-state"}) == 0) {
    for (int waited = 0; waited < 200; ++waited) {
      rightJobs = 0;
      {
        std::lock_guard lock(jobsMutex);
        for (int i = 0; i < kPrinters; ++i) {
          std::vector<size_t> sizes;
          for (const std::string& l : g_lines) sizes.push_back(l.size());
          if (jobs[Address(i)] == sizes) ++rightJobs;
        }
      }
      if (rightJobs == kPrinters) break;
      usleep(50'000);
    }
  }

  BestRoundReporter reporter;
  if (listening >= kPrinters) RunBenchmarks(&argc, argv, reporter);
  printers.reset();
  RunProgram({"/bin/rm", "-rf", g_dir});

  const double plain = reporter.RealSeconds("PlainSender");
  const double apply = reporter.RealSeconds("Apply");
  const double unconfirmed = reporter.RealSeconds("ApplyUnconfirmed");
  const double stored = reporter.RealSeconds("ApplyWithStore");
  reporter.Check(listening >= kPrinters, "%d of %d virtual printers listening", listening, kPrinters);
  reporter.Check(rightJobs == kPrinters,
                 "%d of %d printers got the profile's %zu lines, each whole and in order", rightJobs,
                 kPrinters, g_lines.size());
  reporter.Check(apply <= kTargetRatio * plain,
                 "apply to %d printers %.2f s against a plain sender %.2f s: %.2f x, target at most %.1f x",
                 kPrinters, apply, plain, apply / plain, kTargetRatio);
  reporter.Check(apply <= kConfirmRatio * unconfirmed,
                 "apply with confirmation %.2f s against without %.2f s: %.2f x, target at most %.1f x",
                 apply, unconfirmed, apply / unconfirmed, kConfirmRatio);
  reporter.Check(stored <= kStoreRatio * apply,
                 "apply with the fleet store %.2f s against --no-state %.2f s: %.2f x, target at most %.1f x",
                 stored, apply, stored / apply, kStoreRatio);
  return reporter.Failed() ? 1 : 0;
}
