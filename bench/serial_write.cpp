// Serial writes over a pseudo-terminal: throughput of TComPort::WriteStr
// against a plain blocking write(2) loop (alone, and with a transfer whose
// stall limit wakes the write to look at the queue, as every send has), and
// the CPU a write held up by XOFF costs while it waits out its time-out.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "link/comport.h"
#include "link/devices.h"
#include "link/transfer.h"

using namespace printset;

namespace {
using Clock = std::chrono::steady_clock;
constexpr size_t kBytes = 100000;
constexpr double kMinRatio = 0.9;
constexpr double kMaxCpuShare = 0.05;

// The ratio of each case's last run, the measured one: the runs before it
// only find how many iterations to make.
std::map<int64_t, double> g_ratios;
std::optional<double> g_cpuShare;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// range(0): 1 to write with a transfer and its stall limit.
void BM_WriteStrAgainstPlainWrite(benchmark::State& state) {
  const bool withTransfer = state.range(0) != 0;
  std::string data(kBytes, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31 % 256);

  // One pty and one reader for both, so that only the writing code differs.
  DrainedPty pty;
  DeviceMap map;
  map.Set("COM3", pty.Path());
  TComPort port(map);
  port.SetPort("COM3");
  port.SetBaudRate(115200);
  port.Open();
  // The plain loop writes through the pair's own blocking slave descriptor,
  // with the line settings the port has just made.
  const int plain = pty.Slave();

  std::vector<double> ours, reference;
  auto measure = [&](std::vector<double>& times, auto&& write) {
    // Measured to the moment the reader has every byte.
    const size_t target = pty.Received() + kBytes;
    const auto start = Clock::now();
    write();
    pty.WaitFor(target);
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  };
  bool oursFirst = true;
  for (auto _ : state) {
    auto writeOurs = [&] {
      Transfer transfer(kBytes);
      port.WriteStr(data, withTransfer ? &transfer : nullptr);
    };
    auto writePlain = [&] { PlainWriteAll(plain, data); };
    if (oursFirst) {
      measure(ours, writeOurs);
      measure(reference, writePlain);
    } else {
      measure(reference, writePlain);
      measure(ours, writeOurs);
    }
    oursFirst = !oursFirst;
  }
  port.Close();

  // Each pair ran back to back, so its ratio is least disturbed by the
  // machine's other load.
  std::vector<double> ratios;
  for (size_t i = 0; i < ours.size(); ++i) ratios.push_back(reference[i] / ours[i]);
  const double ratio = Median(ratios);
  g_ratios[state.range(0)] = ratio;
  const double oursRate = kBytes / Median(ours);
  const double plainRate = kBytes / Median(reference);
  state.counters["writestr_MBps"] = oursRate / 1e6;
  state.counters["plain_MBps"] = plainRate / 1e6;
  state.counters["ratio"] = ratio;
}
BENCHMARK(BM_WriteStrAgainstPlainWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

// range(0): 1 to write with a transfer, whose stall limit wakes the
// waiting write every tick.
void BM_WriteStrHeldByXoff(benchmark::State& state) {
  const bool withTransfer = state.range(0) != 0;
  int master = -1, slave = -1;
  char name[256] = {};
  if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
    state.SkipWithError("openpty");
    return;
  }
  DeviceMap map;
  map.Set("COM3", name);
  TComPort port(map);
  port.SetPort("COM3");
  port.Open();
  const char xoff = 0x13;
  (void)!write(master, &xoff, 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));

  double cpu = 0, wall = 0;
  for (auto _ : state) {
    const double cpu0 = CpuSeconds();
    const auto wall0 = Clock::now();
    Transfer transfer(5);
    benchmark::DoNotOptimize(port.WriteStr("abcde", withTransfer ? &transfer : nullptr));  // waits out 1.5 s
    wall += std::chrono::duration<double>(Clock::now() - wall0).count();
    cpu += CpuSeconds() - cpu0;
  }
  port.Close();
  close(slave);
  close(master);
  const double share = cpu / wall;
  g_cpuShare = g_cpuShare ? std::max(*g_cpuShare, share) : share;
  state.counters["cpu_percent_of_wall"] = 100.0 * share;
}
BENCHMARK(BM_WriteStrHeldByXoff)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);
}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  bool failed = false;
  if (!g_ratios.empty()) {
    double least = g_ratios.begin()->second;
    for (const auto& [withTransfer, ratio] : g_ratios) least = std::min(least, ratio);
    const bool ok = least >= kMinRatio;
    std::printf("%s: WriteStr throughput is at least %.3f of a plain write loop (minimum %.2f)\n",
                ok ? "PASS" : "FAIL", least, kMinRatio);
    failed |= !ok;
  }
  if (g_cpuShare) {
    const bool ok = *g_cpuShare <= kMaxCpuShare;
    std::printf("%s: a write held by XOFF used %.2f %% CPU of its wait (maximum %.0f %%)\n",
                ok ? "PASS" : "FAIL", 100.0 * *g_cpuShare, 100.0 * kMaxCpuShare);
    failed |= !ok;
  }
  return failed ? 1 : 0;
}
