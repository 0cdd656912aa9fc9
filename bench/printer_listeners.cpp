// printset-printer with 200 listeners on 127.0.0.10 to 127.0.0.209, every
// one a printer of its own, against the plain one-listener printer in the
// same run: how long until all listen, and the process's peak resident
// memory (VmHWM) once each has printed a job with an NV logo, all of them
// connected at once. Targets: 200 listeners start within 2 s and stay
// under 300 MB.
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

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "bench/best_round.h"

extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;
using namespace std::string_literals;

constexpr int kListeners = 200;
constexpr double kMaxPeakMb = 300;
constexpr double kMaxStartSeconds = 2;
constexpr int kRounds = 3;

std::string g_out;

// A receipt as a shop sends one: the logo stored and printed, lines of
// text, a cut, then a status query whose answer says all before it is done.
std::string Job() {
  constexpr int kUnitsAcross = 50, kUnitsDown = 15;  // 400 × 120 dots
  std::string job =
      "\x1B@\x1Cq\x01"s + static_cast<char>(kUnitsAcross) + '\0' + static_cast<char>(kUnitsDown) + '\0';
  for (int i = 0; i < kUnitsAcross * kUnitsDown * 8; ++i) job += static_cast<char>(i % 7 ? 0xF0 : 0x3C);
  job += "\x1Cp\x01\x00\x1B\x61\x01SHOP\n\x1B\x61\x00"s;
  for (int i = 0; i < 20; ++i)
    job += "Item " + std::to_string(i) + "          " + std::to_string(i * 3) + ",50\n";
  return job + "\x1DV\x42\x10\x10\x04\x01"s;
}

// The printer as a process: its standard output read up to the lines
// that say where each listener is.
class PrinterRun {
 public:
  explicit PrinterRun(int listeners) {
    std::vector<std::string> args = {PRINTSET_PRINTER_BINARY, "--headless", "--out", g_out};
    for (int i = 0; i < listeners; ++i)
      args.insert(args.end(), {"--listen", "127.0.0." + std::to_string(10 + i) + ":0"});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2], in[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(in, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    start_ = Clock::now();
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(in[0]);
    out_ = out[0];
    in_ = in[1];
    // Its own lines, not the log's "== listening on".
    const std::regex listening("listening on (\\S+):(\\d+)");
    std::string pending;
    while (static_cast<int>(listeners_.size()) < listeners) {
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 20000) <= 0) return;
      char buffer[65536];
      const ssize_t n = read(out_, buffer, sizeof buffer);
      if (n <= 0) return;
      pending.append(buffer, static_cast<size_t>(n));
      for (size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1)) {
        std::smatch m;
        const std::string line = pending.substr(0, nl);
        if (std::regex_match(line, m, listening)) listeners_.push_back({m[1], std::stoi(m[2])});
      }
    }
    started_ = Clock::now() - start_;
    // The log goes on: read and dropped, so that no printer waits to write.
    drain_ = std::thread([fd = out_] {
      char buffer[65536];
      while (read(fd, buffer, sizeof buffer) > 0) {
      }
    });
  }
  ~PrinterRun() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (drain_.joinable()) drain_.join();
    if (out_ >= 0) close(out_);
    if (in_ >= 0) close(in_);
  }
  bool Up(int listeners) const { return static_cast<int>(listeners_.size()) == listeners; }
  double StartSeconds() const { return std::chrono::duration<double>(started_).count(); }

  // Connects to every listener at once, sends each the job and waits for
  // every answer; false when one is missing.
  bool PrintEverywhere(const std::string& job) const {
    std::vector<int> fds;
    bool all = true;
    for (const auto& [address, port] : listeners_) {
      const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(static_cast<uint16_t>(port));
      inet_pton(AF_INET, address.c_str(), &a.sin_addr);
      if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) all = false;
      fds.push_back(fd);
    }
    for (int fd : fds)
      for (size_t done = 0; done < job.size();) {
        const ssize_t n = send(fd, job.data() + done, job.size() - done, MSG_NOSIGNAL);
        if (n <= 0) {
          all = false;
          break;
        }
        done += static_cast<size_t>(n);
      }
    for (int fd : fds) {
      pollfd p{fd, POLLIN, 0};
      char answer = 0;
      if (poll(&p, 1, 20000) <= 0 || read(fd, &answer, 1) != 1) all = false;
      close(fd);
    }
    return all;
  }

  // The most memory the process has held resident, in MB.
  double PeakMb() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024;
    return 0;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int in_ = -1;
  Clock::time_point start_;
  Clock::duration started_{};
  std::vector<std::pair<std::string, int>> listeners_;
  std::thread drain_;
};

void BM_Listeners(benchmark::State& state) {
  const int listeners = static_cast<int>(state.range(0));
  const std::string job = Job();
  for (auto _ : state) {
    PrinterRun printer(listeners);
    if (!printer.Up(listeners)) {
      state.SkipWithError("the printer did not start its listeners");
      break;
    }
    if (!printer.PrintEverywhere(job)) {
      state.SkipWithError("a listener did not print its job");
      break;
    }
    state.SetIterationTime(printer.StartSeconds());
    state.counters["peak_mb"] = printer.PeakMb();
  }
}
BENCHMARK(BM_Listeners)
    ->Name("Listeners")
    ->Arg(1)
    ->Arg(kListeners)
    ->Apply([](benchmark::internal::Benchmark* b) {
      Rounds(b, kRounds)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
    });
}  // namespace

int main(int argc, char** argv) {
  char out[] = "/tmp/printset-bench-listeners-XXXXXX";
  if (!mkdtemp(out)) return 1;
  g_out = out;
  BestRoundReporter reporter;
  RunBenchmarks(&argc, argv, reporter);
  std::error_code ignored;
  std::filesystem::remove_all(g_out, ignored);

  const std::string many = "Listeners/" + std::to_string(kListeners);
  const double one = reporter.Counter("Listeners/1", "peak_mb");
  const double peak = reporter.Counter(many, "peak_mb");
  const double start = reporter.RealSeconds(many);
  reporter.Check(
      peak < kMaxPeakMb,
      "%d listeners peak at %.1f MB (one listener %.1f MB, %.0f kB more a listener), target under %.0f MB",
      kListeners, peak, one, (peak - one) * 1024 / (kListeners - 1), kMaxPeakMb);
  reporter.Check(start < kMaxStartSeconds,
                 "%d listeners listen %.3f s after the start (one listener %.3f s), target under %.1f s",
                 kListeners, start, reporter.RealSeconds("Listeners/1"), kMaxStartSeconds);
  return reporter.Failed() ? 1 : 0;
}
