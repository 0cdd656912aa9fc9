#pragma once
// A serial printer played on the master side of a pseudo-terminal: it reads
// whole queries and answers each one at once, as told.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "link/comport.h"
#include "link/printer_link.h"
#include "link/transfer.h"
#include "tests/support/pty_pair.h"

using namespace printset;

// Answers the n-th query (from 0) with one byte, or keeps silent.
using Answers = std::function<std::optional<char>(int)>;

inline Answers Always(char reply, int times = 1 << 30) {
  return [=](int n) { return n < times ? std::optional<char>(reply) : std::nullopt; };
}

class SimulatedPrinter {
 public:
  SimulatedPrinter(size_t queryLength, Answers answers)
      : queryLength_(queryLength), answers_(std::move(answers)), thread_([this] { Run(); }) {}
  ~SimulatedPrinter() {
    const char stop = 0;
    (void)!write(stopPipe_.second, &stop, 1);
    thread_.join();
    close(stopPipe_.first);
    close(stopPipe_.second);
  }
  const std::string& SlavePath() const { return pty_.SlavePath(); }
  const PtyPair& Pty() const { return pty_; }
  std::string Received() const {
    std::lock_guard lock(mutex_);
    return received_;
  }

  // Queries dealt with so far, answered or not.
  int Handled() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(answered_.size());
  }

  // The status exchange's wait for a reply with this printer on the port:
  // until it has dealt with the query, and its answer, if it gave one, can
  // be read. A busy machine may take longer than a real printer's 30 ms to
  // run this thread; the exchange then still sees what the printer said.
  PrinterLink::StatusReplyWait ReplyWait() {
    return [this, query = 0](TComPort& port, Transfer& transfer) mutable {
      ++query;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      auto waitFor = [&](auto&& done) {
        while (!done() && std::chrono::steady_clock::now() < deadline)
          transfer.Sleep(std::chrono::milliseconds(1));
      };
      waitFor([&] { return Handled() >= query; });
      if (Answered(query - 1)) waitFor([&] { return port.QueuedInput() > 0; });
    };
  }

 private:
  // Blocks until a query comes and answers at once: the port gives the
  // printer only a few milliseconds, and a polling printer on a busy
  // machine would miss them.
  void Run() {
    std::string pending;
    int queries = 0;
    char chunk[256];
    for (;;) {
      pollfd p[2] = {{pty_.Master(), POLLIN, 0}, {stopPipe_.first, POLLIN, 0}};
      if (poll(p, 2, -1) <= 0) continue;
      if (p[1].revents) return;
      const ssize_t n = read(pty_.Master(), chunk, sizeof chunk);
      if (n <= 0) continue;
      {
        std::lock_guard lock(mutex_);
        received_.append(chunk, static_cast<size_t>(n));
      }
      pending.append(chunk, static_cast<size_t>(n));
      while (pending.size() >= queryLength_) {
        pending.erase(0, queryLength_);
        const auto reply = answers_(queries++);
        if (reply) pty_.Write(std::string(1, *reply));
        std::lock_guard lock(mutex_);
        answered_.push_back(reply.has_value());
      }
    }
  }

  static std::pair<int, int> MakePipe() {
    int fds[2] = {-1, -1};
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    return {fds[0], fds[1]};
  }

  bool Answered(int query) const {
    std::lock_guard lock(mutex_);
    return query < static_cast<int>(answered_.size()) && answered_[query];
  }

  PtyPair pty_;
  size_t queryLength_;
  Answers answers_;
  std::pair<int, int> stopPipe_ = MakePipe();
  mutable std::mutex mutex_;
  std::string received_;
  std::vector<bool> answered_;
  std::thread thread_;
};
