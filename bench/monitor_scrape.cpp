// A scrape of "printset monitor" over 200 virtual printers in four states:
// the monitor's processor time for an answer of /metrics from its last
// poll, against the same monitor's time for a page it does not have (the
// HTTP alone), read from /proc between scrapes. The monitor polls every
// printer at once at its start and then once an hour, so the scrapes run
// alone. Target: under 50 ms of the monitor's processor time a scrape.
//
// bench_monitor_scrape --soak SECONDS: a long run instead (not in CI): the
// monitor polls the 200 printers every second and its resident memory is
// printed every minute; it fails when the last reading is more than a
// tenth above the one after the first five minutes.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_process.h"

namespace {
constexpr double kTargetMs = 50;
constexpr int kGroups = 4;
constexpr int kPerGroup = 50;
constexpr int kPrinters = kGroups * kPerGroup;
constexpr int kScrapes = 40;
const char* const kStates[kGroups] = {"online", "paper-near-end", "paper-end", "cover-open"};

std::string Address(int i) {
  return "127.3." + std::to_string(i / kPerGroup) + "." + std::to_string(1 + i % kPerGroup);
}

// printset monitor with its log (standard error) kept for Wait.
class Monitor {
 public:
  Monitor(const std::string& inventory, int interval)
      : program_(
            {PRINTSET_BINARY, "monitor", "--inventory", inventory, "--listen", "127.0.0.1:0", "--interval",
             std::to_string(interval), "--no-state", "--parallel", "32"},
            [this](const std::string& line) {
              std::lock_guard lock(mutex_);
              text_ += line + "\n";
            },
            2) {}
  // Waits up to two minutes for the log to say `what`; the match.
  std::smatch Wait(const std::regex& what) {
    std::smatch m;
    for (int waited = 0; waited < 2400; ++waited) {
      {
        std::lock_guard lock(mutex_);
        copy_ = text_;
      }
      if (std::regex_search(copy_, m, what)) return m;
      usleep(50'000);
    }
    return m;
  }
  pid_t Pid() const { return program_.Pid(); }

 private:
  std::mutex mutex_;
  std::string text_, copy_;
  LoggedProgram program_;  // last: its reader uses the members above
};

// The process's user and system time so far.
double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string f;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i) {
    if (i == 14) utime = std::stoull(f);
    if (i == 15) stime = std::stoull(f);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long RssKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// One GET, read to the end; the bytes of the answer.
size_t Get(int port, const std::string& path) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  size_t got = 0;
  if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
    const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    if (write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
      char buffer[65536];
      for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) got += static_cast<size_t>(n);
    }
  }
  close(fd);
  return got;
}

Monitor* g_monitor = nullptr;
int g_port = 0;
double g_metricsMs = 0, g_plainMs = 0;
size_t g_metricsBytes = 0;

// The monitor's processor time a scrape of `path`, in ms.
double ScrapeCpuMs(const std::string& path, size_t& bytes) {
  const double before = CpuSeconds(g_monitor->Pid());
  for (int i = 0; i < kScrapes; ++i) bytes = Get(g_port, path);
  return (CpuSeconds(g_monitor->Pid()) - before) * 1000 / kScrapes;
}

void BM_PageNotFound(benchmark::State& state) {
  size_t bytes = 0;
  for (auto _ : state) g_plainMs = ScrapeCpuMs("/nothing", bytes);
  state.counters["monitor_cpu_ms"] = g_plainMs;
}
void BM_Metrics(benchmark::State& state) {
  for (auto _ : state) g_metricsMs = ScrapeCpuMs("/metrics", g_metricsBytes);
  state.counters["monitor_cpu_ms"] = g_metricsMs;
  state.counters["bytes"] = static_cast<double>(g_metricsBytes);
}
BENCHMARK(BM_PageNotFound)->Name("PageNotFound")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Metrics)->Name("Metrics")->Unit(benchmark::kMillisecond)->Iterations(1);

int Soak(const std::string& inventory, int seconds) {
  Monitor monitor(inventory, 1);
  const std::smatch serving = monitor.Wait(std::regex("serving http://127\\.0\\.0\\.1:(\\d+)/metrics"));
  if (serving.empty()) return 1;
  const int port = std::stoi(serving[1].str());
  long settled = -1, last = -1;
  const auto start = std::chrono::steady_clock::now();
  for (int minute = 0; std::chrono::steady_clock::now() - start < std::chrono::seconds(seconds); ++minute) {
    size_t bytes = Get(port, "/metrics");
    last = RssKb(monitor.Pid());
    if (minute == 5) settled = last;
    std::printf("%3d min: %ld kB resident, /metrics %zu bytes, %.1f s of processor time\n", minute, last,
                bytes, CpuSeconds(monitor.Pid()));
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::minutes(1));
  }
  if (settled < 0) settled = last;
  const bool level = last <= settled + settled / 10;
  std::printf(
      "%s: resident memory %ld kB after the first five minutes, %ld kB at the end, target at most 10 %% "
      "more\n",
      level ? "met" : "not met", settled, last);
  return level ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv) {
  int soak = 0;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--soak") soak = std::stoi(argv[i + 1]);
  char dir[] = "/tmp/printset-bench-monitor-XXXXXX";
  if (!mkdtemp(dir)) return 1;
  const std::string inventory = std::string(dir) + "/tills.txt";
  WriteInventory(inventory, kPrinters, Address);
  std::vector<std::unique_ptr<VirtualPrinters>> printers;
  const int listening = StartPrinterGroups(printers, PRINTSET_PRINTER_BINARY,
                                           std::vector<std::string>(std::begin(kStates), std::end(kStates)),
                                           kPerGroup, Address);
  if (soak > 0) {
    const int result = listening >= kPrinters ? Soak(inventory, soak) : 1;
    printers.clear();
    RunProgram({"/bin/rm", "-rf", dir});
    return result;
  }

  bool polled = false;
  {
    Monitor monitor(inventory, 3600);
    g_monitor = &monitor;
    const std::smatch serving = monitor.Wait(std::regex("serving http://127\\.0\\.0\\.1:(\\d+)/metrics"));
    if (!serving.empty()) g_port = std::stoi(serving[1].str());
    polled =
        !monitor
             .Wait(std::regex("every printer asked once: 50 ready, 50 near end, 50 paper end, 50 cover open"))
             .empty();
    if (polled) {
      benchmark::Initialize(&argc, argv);
      benchmark::RunSpecifiedBenchmarks();
      benchmark::Shutdown();
    }
    g_monitor = nullptr;
  }
  printers.clear();
  RunProgram({"/bin/rm", "-rf", dir});

  bool failed = false;
  const auto check = [&](bool ok, const std::string& text) {
    std::printf("%s: %s\n", ok ? "met" : "not met", text.c_str());
    failed = failed || !ok;
  };
  char line[256];
  check(listening >= kPrinters,
        std::to_string(listening) + " of " + std::to_string(kPrinters) + " virtual printers listening");
  check(polled, "the monitor asked every printer once and found them in their four states");
  std::snprintf(
      line, sizeof line,
      "a scrape of /metrics for %d printers (%zu bytes) takes %.2f ms of the monitor's processor time "
      "(a page it does not have %.2f ms), target under %.0f ms",
      kPrinters, g_metricsBytes, g_metricsMs, g_plainMs, kTargetMs);
  check(polled && g_metricsMs < kTargetMs && g_metricsBytes > 0, line);
  return failed ? 1 : 0;
}
