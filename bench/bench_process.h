#pragma once
// Programs of the build as the benchmarks start them: printset run to its
// end, and printset-printer as many printers, its log read on a thread so
// that the printers never wait on it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "link/timeouts.h"

extern char** environ;

// Runs the program (words[0]) with this environment and `more` beside it,
// none of this process's PRINTSET_ variables, so that no port leads where
// the benchmark did not say; its standard output, when asked for; its
// exit status, -1 where it did not end normally.
inline int RunProgram(const std::vector<std::string>& words, const std::vector<std::string>& more = {},
                      std::string* out = nullptr) {
  std::vector<std::string> vars = more;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("PRINTSET_", 0) != 0) vars.push_back(*e);
  std::vector<char*> envp;
  for (auto& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = words;
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int pipeFds[2] = {-1, -1};
  if (out && pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (out)
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (out) {
    close(pipeFds[1]);
    char buffer[65536];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
      out->append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
  }
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A program of the build started in the background, one of its outputs
// (1 or 2; the other goes to /dev/null) read on a thread of its own a line
// at a time, so that it never waits on a full pipe. SIGTERM ends it.
class LoggedProgram {
 public:
  LoggedProgram(std::vector<std::string> args, std::function<void(const std::string&)> line, int logged = 1)
      : line_(std::move(line)) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], logged);
    posix_spawn_file_actions_addopen(&actions, logged == 1 ? 2 : 1, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    log_ = pipeFds[0];
    reader_ = std::thread([this] {
      std::string pending;
      char buffer[65536];
      for (ssize_t n; (n = read(log_, buffer, sizeof buffer)) > 0;) {
        pending.append(buffer, static_cast<size_t>(n));
        for (size_t at; (at = pending.find('\n')) != std::string::npos; pending.erase(0, at + 1))
          if (line_) line_(pending.substr(0, at));
      }
    });
  }
  ~LoggedProgram() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (reader_.joinable()) reader_.join();
    if (log_ >= 0) close(log_);
  }
  LoggedProgram(const LoggedProgram&) = delete;
  LoggedProgram& operator=(const LoggedProgram&) = delete;
  pid_t Pid() const { return pid_; }

 private:
  std::function<void(const std::string&)> line_;
  pid_t pid_ = -1;
  int log_ = -1;
  std::thread reader_;
};

// printset-printer with a listener at each address's port 9100, headless,
// and `more` options; `line` hears each line of its log on the reading
// thread.
class VirtualPrinters {
 public:
  VirtualPrinters(const std::string& program, const std::vector<std::string>& addresses,
                  std::function<void(const std::string&)> line = {},
                  const std::vector<std::string>& more = {})
      : line_(std::move(line)), program_(Args(program, addresses, more), [this](const std::string& text) {
          if (text.compare(0, 13, "listening on ") == 0) ++listening_;
          if (line_) line_(text);
        }) {}

  // Waits up to a minute for `count` listeners; how many there are.
  int WaitListening(int count) const {
    for (int waited = 0; listening_ < count && waited < 1200; ++waited) usleep(50'000);
    return listening_;
  }

 private:
  static std::vector<std::string> Args(const std::string& program, const std::vector<std::string>& addresses,
                                       const std::vector<std::string>& more) {
    std::vector<std::string> args = {program, "--headless"};
    for (const std::string& a : addresses) args.insert(args.end(), {"--listen", a + ":9100"});
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
  std::function<void(const std::string&)> line_;
  std::atomic<int> listening_{0};
  LoggedProgram program_;  // last: its reader uses the members above
};

// Printers in groups of `perGroup`, each group a printset-printer of its own
// started in its state (--state); printer i at address(i). How many listen.
inline int StartPrinterGroups(std::vector<std::unique_ptr<VirtualPrinters>>& printers,
                              const std::string& program, const std::vector<std::string>& states,
                              int perGroup, const std::function<std::string(int)>& address) {
  int listening = 0;
  for (size_t g = 0; g < states.size(); ++g) {
    std::vector<std::string> addresses;
    for (int i = 0; i < perGroup; ++i) addresses.push_back(address(static_cast<int>(g) * perGroup + i));
    printers.push_back(std::make_unique<VirtualPrinters>(program, addresses,
                                                         std::function<void(const std::string&)>{},
                                                         std::vector<std::string>{"--state", states[g]}));
  }
  for (auto& p : printers) listening += p->WaitListening(perGroup);
  return listening;
}

// An inventory of `count` printers, "till-I ADDRESS" a line.
inline void WriteInventory(const std::string& path, int count,
                           const std::function<std::string(int)>& address) {
  std::ofstream inventory(path);
  for (int i = 0; i < count; ++i) inventory << "till-" << i << " " << address(i) << "\n";
}

// A connection to the printer port (9100) at `address`, after the pause a
// printer's port asks for once connected, as the program keeps it; the
// descriptor, or -1 where the printer refused.
inline int ConnectPrinter(const std::string& address) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(9100);
  inet_pton(AF_INET, address.c_str(), &to.sin_addr);
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
  std::this_thread::sleep_for(printset::timeouts::kNetAfterConnect);
  if (ok) return fd;
  close(fd);
  return -1;
}

// work(i) for every i below `count`, `atOnce` at a time, as a plain program
// would share them among its threads; false when one of them failed.
inline bool EachAtOnce(int count, int atOnce, const std::function<bool(int)>& work) {
  std::atomic<int> next{0};
  std::atomic<bool> failed{false};
  std::vector<std::thread> pool;
  for (int t = 0; t < atOnce; ++t)
    pool.emplace_back([&] {
      for (int i; (i = next++) < count;)
        if (!work(i)) failed = true;
    });
  for (std::thread& t : pool) t.join();
  return !failed;
}
