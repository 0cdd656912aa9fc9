/*
 * Runs a loopback TCP server whose thread accepts connections and records each one's bytes, and
 * can stall reads, cap them, reset connections or answer status queries as Options asks. The
 * constructor binds, listens and makes a pipe before starting Run. Resume and the destructor each
 * write one byte to that pipe to wake Run's blocking poll: 1 to resume and 0 to stop. Only Run
 * touches its list of connections. received_, closed_ and paused_ are shared under mutex_, and
 * changed_ wakes WaitForAccepted and WaitForClosed.
 */
#include "tests/support/tcp_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "core/file_descriptor.h"

using namespace printset;

namespace {
[[noreturn]] void Fail(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// A socket bound to 127.0.0.1 on `port`, or on a port the kernel picks
// where it is 0.
FileDescriptor BindLoopback(int& port) {
  FileDescriptor fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) Fail("socket");
  const int on = 1;
  // A printer mended at its old port: the old one's connections may linger.
  if (port != 0) setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (bind(fd.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    Fail("bind 127.0.0.1");
  // When port was 0 the kernel chose one at bind; getsockname reads it back through the reference
  // for Port() and RefusedPort().
  port = ntohs(addr.sin_port);
  return fd;
}

void Reset(int fd) {
  // A zero linger timeout makes close send RST and drop unsent data, so the client sees a reset,
  // not an orderly end.
  linger hard{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  close(fd);
}
}  // namespace

TcpListener::TcpListener() : TcpListener(Options{}) {}

TcpListener::TcpListener(Options options) : options_(options), port_(options.port), paused_(options.paused) {
  FileDescriptor listener = BindLoopback(port_);
  if (listen(listener.Get(), 8) != 0 || pipe2(stopPipe_, O_CLOEXEC) != 0) Fail("listen");
  // The socket is taken out of its FileDescriptor only once listen and pipe2 have succeeded; from
  // here the destructor closes it.
  listener_ = listener.Release();
  thread_ = std::thread([this] { Run(); });
}

void TcpListener::Resume() {
  {
    std::lock_guard lock(mutex_);
    paused_ = false;
  }
  const char wake = 1;
  (void)!write(stopPipe_[1], &wake, 1);
}

TcpListener::~TcpListener() {
  const char stop = 0;
  (void)!write(stopPipe_[1], &stop, 1);
  thread_.join();
  close(stopPipe_[0]);
  close(stopPipe_[1]);
  close(listener_);
}

int TcpListener::RefusedPort() {
  int port = 0;
  BindLoopback(port);  // closed again at once: nothing listens there
  return port;
}

void TcpListener::Run() {
  struct Connection {
    int fd;
    size_t index;
    size_t count;
    size_t scanned = 0;  // how far the received bytes were looked at for queries
  };
  std::vector<Connection> open;
  std::vector<char> chunk(65536);
  for (;;) {
    bool paused;
    {
      std::lock_guard lock(mutex_);
      paused = paused_;
    }
    std::vector<pollfd> fds{{stopPipe_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
    // The connection behind each polled descriptor after the first two.
    std::vector<size_t> polled;
    // Paused connections, and those that have reached readAtMost, are not polled, so their bytes
    // stay unread in the kernel.
    if (!paused)
      for (size_t i = 0; i < open.size(); ++i)
        if (options_.readAtMost == 0 || open[i].count < options_.readAtMost) {
          fds.push_back({open[i].fd, POLLIN, 0});
          polled.push_back(i);
        }
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents) {
      char command = 0;
      // Byte 1 from Resume just restarts the loop, which reads paused_ afresh; byte 0 or a failed
      // read stops it.
      if (read(stopPipe_[0], &command, 1) == 1 && command == 1) continue;  // resumed
      break;
    }
    if (fds[1].revents & POLLIN) {
      const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        std::lock_guard lock(mutex_);
        open.push_back({fd, received_.size(), 0});
        received_.emplace_back();
      }
      changed_.notify_all();
    }
    // Connections accepted just now were not polled yet.
    for (size_t k = 0; k < polled.size(); ++k) {
      if (!fds[k + 2].revents) continue;
      Connection& c = open[polled[k]];
      size_t want = chunk.size();
      // With resetAfter 100 and 60 bytes already in, want is 40, so count lands exactly on 100 and
      // the reset below fires.
      if (options_.resetAfter > 0) want = std::min(want, options_.resetAfter - c.count);
      if (options_.readAtMost > 0) want = std::min(want, options_.readAtMost - c.count);
      const ssize_t n = recv(c.fd, chunk.data(), want, 0);
      if (n < 0 && errno == EINTR) continue;
      bool ended = n <= 0;
      std::string answers;
      {
        std::lock_guard lock(mutex_);
        if (n > 0) received_[c.index].append(chunk.data(), static_cast<size_t>(n));
        const std::string& got = received_[c.index];
        // A query counts only once its third byte has arrived, and scanned keeps the place between
        // reads. For bytes 10 04 01, position 0 matches and position 1 fails the size test, so one
        // reply byte goes out.
        for (; options_.statusReply >= 0 && c.scanned + 3 <= got.size(); ++c.scanned)
          if (got[c.scanned] == 0x10 && got[c.scanned + 1] == 0x04)
            answers += static_cast<char>(options_.statusReply);
      }
      if (!answers.empty()) (void)!send(c.fd, answers.data(), answers.size(), MSG_NOSIGNAL);
      if (n > 0) c.count += static_cast<size_t>(n);
      if (!ended && options_.resetAfter > 0 && c.count >= options_.resetAfter) {
        Reset(c.fd);
        c.fd = -1;
        ended = true;
      } else if (ended) {
        close(c.fd);
        c.fd = -1;
      }
      if (ended) {
        std::lock_guard lock(mutex_);
        ++closed_;
      }
      changed_.notify_all();
    }
    // Ended connections are removed only after the loop, since polled holds indices into open that
    // erasing would shift.
    std::erase_if(open, [](const Connection& c) { return c.fd < 0; });
  }
  for (const auto& c : open) close(c.fd);
}

bool TcpListener::WaitForAccepted(size_t count, std::chrono::milliseconds within) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, within, [&] { return received_.size() >= count; });
}

bool TcpListener::WaitForClosed(size_t count, std::chrono::milliseconds within) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, within, [&] { return closed_ >= count; });
}

std::vector<std::string> TcpListener::Received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

std::string TcpListener::AllReceived() const {
  std::string all;
  for (const auto& r : Received()) all += r;
  return all;
}
