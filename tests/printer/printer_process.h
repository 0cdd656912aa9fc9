#pragma once
// printset-printer as its own process, and a peer that talks to it (or to
// an endpoint in the test) over TCP on 127.0.0.1 or a pseudo-terminal.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "tests/printer/printer_support.h"

extern char** environ;

namespace vptest {
using namespace std::chrono_literals;

// The virtual printer (or another program of the build) with its standard
// input and output on pipes. The child gets `env` and none of this
// process's PRINTSET_ variables, so no port leads where the test did not say.
class PrinterProcess {
 public:
  explicit PrinterProcess(std::vector<std::string> args, std::vector<std::string> env = {},
                          std::string program = PRINTSET_PRINTER_BINARY) {
    args.insert(args.begin(), program);
    for (char** e = environ; *e; ++e)
      if (std::string_view(*e).rfind("PRINTSET_", 0) != 0) env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    int out[2], in[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(in, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(in[0]);
    out_ = out[0];
    in_ = in[1];
  }
  ~PrinterProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
    if (out_ >= 0) ::close(out_);
    if (in_ >= 0) ::close(in_);
  }

  // Reads standard output until `pattern` matches it or the limit passes.
  std::smatch ReadUntil(const std::regex& pattern, std::chrono::milliseconds limit = 20s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    std::smatch m;
    while (!std::regex_search(text_, m, pattern)) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      pollfd p{out_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      char buffer[4096];
      const ssize_t n = ::read(out_, buffer, sizeof buffer);
      if (n <= 0) break;
      text_.append(buffer, static_cast<size_t>(n));
    }
    return m;
  }
  // Reads whatever standard output brings until the limit passes, without
  // matching: a log read only to keep the pipe from filling.
  void Drain(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      pollfd p{out_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return;
      char buffer[65536];
      const ssize_t n = ::read(out_, buffer, sizeof buffer);
      if (n <= 0) return;
      text_.append(buffer, static_cast<size_t>(n));
    }
  }
  const std::string& Text() const { return text_; }
  // Reads standard output until it closes or the limit passes.
  const std::string& ReadToEnd(std::chrono::milliseconds limit = 60s) {
    ReadUntil(std::regex("[^\\s\\S]"), limit);
    return text_;
  }

  // A control line on its standard input.
  void Say(const std::string& line) const { (void)!::write(in_, (line + "\n").data(), line.size() + 1); }

  void Stop(int signal = SIGTERM) const { ::kill(pid_, signal); }
  int Wait() {
    int status = 0;
    if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_) pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int in_ = -1;
  std::string text_;
};

// The host's end of a connection to the printer.
class Peer {
 public:
  // TCP to 127.0.0.1:port, or another loopback address.
  static Peer Tcp(int port, const std::string& address = "127.0.0.1") {
    return Peer(ConnectLoopback(port, address));
  }
  // The serial port a pseudo-terminal endpoint made, opened raw.
  static Peer Serial(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios t{};
    if (fd >= 0 && tcgetattr(fd, &t) == 0) {
      cfmakeraw(&t);
      tcsetattr(fd, TCSANOW, &t);
    }
    return Peer(fd);
  }
  Peer(Peer&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;
  ~Peer() { Close(); }

  bool Open() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  void Write(std::string_view bytes) const { (void)!::write(fd_, bytes.data(), bytes.size()); }
  // What comes until `count` bytes have or `within` has passed.
  std::string Read(size_t count, std::chrono::milliseconds within = 20s) const {
    std::string got;
    const auto end = std::chrono::steady_clock::now() + within;
    while (got.size() < count) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(std::max<long>(left.count(), 0))) <= 0) break;
      char buffer[256];
      const ssize_t n = ::read(fd_, buffer, std::min(sizeof buffer, count - got.size()));
      if (n <= 0) break;
      got.append(buffer, static_cast<size_t>(n));
    }
    return got;
  }
  // A query and its answer of `count` bytes.
  std::string Ask(std::string_view query, size_t count) const {
    Write(query);
    return Read(count);
  }

 private:
  explicit Peer(int fd) : fd_(fd) {}
  int fd_ = -1;
};
}  // namespace vptest
