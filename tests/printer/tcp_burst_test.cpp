// A burst of clients on the TCP port, as a shop's tills send at the same
// moment: every one connects at once, and the jobs print one at a time,
// whole, each answered on its own connection.
#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "printer/endpoints.h"
#include "tests/printer/printer_support.h"

using namespace vptest;
using Clock = std::chrono::steady_clock;

namespace {
bool WaitUntil(const std::function<bool()>& done) {
  const auto end = Clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST(TcpBurstTest, TwentyClientsConnectAtOnceAndPrintWhole) {
  constexpr int kClients = 20, kLines = 40;
  VirtualPrinter printer;
  TcpEndpoint tcp(printer, "127.0.0.1", 0);
  std::atomic<bool> go{false};
  std::vector<double> connectSeconds(kClients, -1);
  std::vector<std::string> answers(kClients);
  std::vector<std::thread> clients;
  for (int k = 0; k < kClients; ++k)
    clients.emplace_back([&, k] {
      while (!go) std::this_thread::yield();
      const auto start = Clock::now();
      const int fd = ConnectLoopback(tcp.Port());
      connectSeconds[k] = std::chrono::duration<double>(Clock::now() - start).count();
      if (fd < 0) return;
      // The job in pieces, then a status query whose answer it waits for.
      for (int i = 0; i < kLines; i += 10) {
        std::string piece;
        for (int l = i; l < i + 10; ++l)
          piece += "client " + std::to_string(k) + " line " + std::to_string(l) + "\n";
        if (::write(fd, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size())) break;
      }
      const char query[] = {0x10, 0x04, 0x01};
      if (::write(fd, query, sizeof query) == static_cast<ssize_t>(sizeof query)) {
        pollfd p{fd, POLLIN, 0};
        char c;
        if (::poll(&p, 1, 60000) == 1 && ::read(fd, &c, 1) == 1) answers[k] = std::string(1, c);
      }
      ::close(fd);
    });
  go = true;
  for (std::thread& t : clients) t.join();
  for (int k = 0; k < kClients; ++k) {
    EXPECT_GE(connectSeconds[k], 0) << k;
    EXPECT_LT(connectSeconds[k], 0.2) << "client " << k;
    EXPECT_EQ(answers[k], "\x12") << "client " << k;
  }
  ASSERT_TRUE(WaitUntil([&] { return tcp.Jobs() == kClients; })) << tcp.Jobs();

  // Between the start and the end of a job, only that client's lines.
  int current = -1, jobs = 0;
  std::map<int, int> lines;
  for (const std::string& line : printer.LogFrom(0, nullptr)) {
    if (line.find("== job: TCP connection") != std::string::npos) {
      ASSERT_EQ(current, -1) << "a job began inside another: " << line;
      current = -2;
      ++jobs;
      continue;
    }
    if (line.find("== end of job") != std::string::npos) {
      current = -1;
      continue;
    }
    const size_t at = line.find("text \"client ");
    if (at == std::string::npos) continue;
    const int k = std::stoi(line.substr(at + 13));
    if (current == -2) current = k;
    ASSERT_EQ(k, current) << line;
    ++lines[k];
  }
  EXPECT_EQ(jobs, kClients);
  ASSERT_EQ(lines.size(), static_cast<size_t>(kClients));
  for (const auto& [k, n] : lines) EXPECT_EQ(n, kLines) << "client " << k;
}
}  // namespace
