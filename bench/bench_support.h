#pragma once
// Peers for the benchmarks: a pseudo-terminal whose master side a thread
// reads (as fast as it can or at a line's pace), and a TCP sink on
// 127.0.0.1. Both count bytes and keep none.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// Every byte through a blocking write(2) loop: what a program that just
// writes would do.
inline void PlainWriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n > 0)
      done += static_cast<size_t>(n);
    else if (n < 0 && errno != EINTR)
      throw std::runtime_error("write");
  }
}

class DrainedPty {
 public:
  // bytesPerSecond 0: as fast as the reader can.
  explicit DrainedPty(size_t bytesPerSecond = 0) : rate_(bytesPerSecond) {
    char name[256] = {};
    int slave = -1;
    if (openpty(&master_, &slave, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    slaveFd_ = slave;  // keeps the line up between the writer's opens
    path_ = name;
    reader_ = std::thread([this] { Read(); });
  }
  ~DrainedPty() {
    stop_ = true;
    reader_.join();
    close(slaveFd_);
    close(master_);
  }
  const std::string& Path() const { return path_; }
  int Slave() const { return slaveFd_; }

  size_t Received() const {
    std::lock_guard lock(mutex_);
    return received_;
  }
  // Processor time the reading thread has used, in seconds.
  double ReaderCpuSeconds() const { return readerCpu_; }
  void WaitFor(size_t total) const {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return received_ >= total; });
  }

 private:
  void Read() {
    constexpr auto kStep = std::chrono::milliseconds(10);
    std::vector<char> chunk(65536);
    auto next = std::chrono::steady_clock::now();
    while (!stop_) {
      const size_t want = rate_ == 0 ? chunk.size() : std::max<size_t>(1, rate_ * kStep.count() / 1000);
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const ssize_t n = read(master_, chunk.data(), std::min(want, chunk.size()));
      if (n <= 0) continue;
      timespec cpu{};
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
      readerCpu_ = static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) / 1e9;
      {
        std::lock_guard lock(mutex_);
        received_ += static_cast<size_t>(n);
      }
      changed_.notify_all();
      if (rate_ != 0) {
        next = std::max(next + kStep, std::chrono::steady_clock::now() - kStep);
        std::this_thread::sleep_until(next);
      }
    }
  }

  size_t rate_;
  int master_ = -1;
  int slaveFd_ = -1;
  std::string path_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  size_t received_ = 0;
  std::atomic<double> readerCpu_{0};
  std::thread reader_;
};

// Accepts one connection at a time on 127.0.0.1 and reads it to its end.
class TcpSink {
 public:
  TcpSink() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || listen(listener_, 4) != 0)
      throw std::runtime_error("listen on 127.0.0.1");
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~TcpSink() {
    stop_ = true;
    thread_.join();
    close(listener_);
  }
  int Port() const { return port_; }
  // Waits until `count` connections have ended; returns the bytes of all.
  size_t WaitForClosed(size_t count) const {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return closed_ >= count; });
    return received_;
  }

 private:
  void Run() {
    std::vector<char> chunk(1 << 20);
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      for (ssize_t n; (n = recv(fd, chunk.data(), chunk.size(), 0)) > 0;) {
        std::lock_guard lock(mutex_);
        received_ += static_cast<size_t>(n);
      }
      close(fd);
      {
        std::lock_guard lock(mutex_);
        ++closed_;
      }
      changed_.notify_all();
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  size_t received_ = 0;
  size_t closed_ = 0;
  std::thread thread_;
};
