#include "link/tcp_client.h"

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <optional>

#include "link/timeouts.h"
#include "link/transfer.h"

namespace printset {

namespace {
using std::chrono::milliseconds;

// How long one poll may block: a cancel or a stall is seen at least this often.
int PollMs(TcpClient::Clock::time_point deadline, milliseconds tick) {
  const auto left = std::chrono::ceil<milliseconds>(deadline - TcpClient::Clock::now());
  return static_cast<int>(std::clamp(left, milliseconds(0), tick).count());
}

void CheckCancel(const Transfer* cancel) {
  if (cancel) cancel->CheckCancelled();
}
}  // namespace

bool IsLocalError(int err) {
  return err == EMFILE || err == ENFILE || err == ENOBUFS || err == ENOMEM || err == EADDRNOTAVAIL;
}

int TcpClient::Connect(uint32_t address, int port, milliseconds timeout, const Transfer* cancel) {
  Close();
  sent_ = acknowledged_ = 0;
  peerClosed_ = keptOpen_ = false;
  FileDescriptor fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd) return errno;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(address);
  if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
    if (errno != EINPROGRESS) return errno;
    const auto deadline = Clock::now() + timeout;
    for (;;) {
      CheckCancel(cancel);
      if (Clock::now() >= deadline) return ETIMEDOUT;
      pollfd p{fd.Get(), POLLOUT, 0};
      const int ready = ::poll(&p, 1, PollMs(deadline, Transfer::kTick));
      if (ready < 0 && errno != EINTR) return errno;
      if (ready > 0) break;
    }
    int err = 0;
    socklen_t length = sizeof err;
    if (::getsockopt(fd.Get(), SOL_SOCKET, SO_ERROR, &err, &length) != 0) return errno;
    if (err != 0) return err;
  }
  socket_ = std::move(fd);
  return 0;
}

// Bytes queued in this machine's kernel are no progress: the queue takes
// megabytes. What left it the printer has acknowledged.
void TcpClient::TakeStock(StallClock& stall, Transfer* transfer) {
  // The kernel's count of acknowledged bytes outlives a reset, so a failed
  // send still says how much the printer can have taken; it counts the
  // SYN, and the FIN once acknowledged.
  tcp_info info{};
  socklen_t infoLength = sizeof info;
  if (::getsockopt(socket_.Get(), IPPROTO_TCP, TCP_INFO, &info, &infoLength) == 0 &&
      infoLength >= offsetof(tcp_info, tcpi_bytes_acked) + sizeof info.tcpi_bytes_acked &&
      info.tcpi_bytes_acked >= 1) {
    acknowledged_ = std::max(acknowledged_, std::min<uint64_t>(sent_, info.tcpi_bytes_acked - 1));
  } else if (int unacknowledged = 0; ::ioctl(socket_.Get(), SIOCOUTQ, &unacknowledged) == 0 &&
                                     unacknowledged >= 0 && sent_ >= static_cast<uint64_t>(unacknowledged)) {
    acknowledged_ = std::max(acknowledged_, sent_ - static_cast<uint64_t>(unacknowledged));
  }
  stall.Taken(acknowledged_);
  if (transfer && transfer->Cancelled()) {
    transfer->Uncount(sent_ - acknowledged_);
    Reset();
    transfer->CheckCancelled();
  }
}

int TcpClient::Send(const char* data, size_t length, milliseconds stallLimit, Transfer* transfer) {
  if (!socket_) return ENOTCONN;
  StallClock stall(stallLimit);
  stall.Taken(acknowledged_);
  const uint64_t start = sent_;
  size_t at = 0;
  while (at < length) {
    // MSG_NOSIGNAL: a printer that resets the connection must not end the program.
    const ssize_t n = ::send(socket_.Get(), data + at, length - at, MSG_NOSIGNAL);
    if (n > 0) {
      at += static_cast<size_t>(n);
      sent_ = start + at;
      if (transfer) transfer->Count(static_cast<uint64_t>(n));
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd p{socket_.Get(), POLLOUT, 0};
      ::poll(&p, 1, static_cast<int>(stall.Tick().count()));
    } else if (errno != EINTR) {
      const int err = errno;
      TakeStock(stall, transfer);
      return err;
    }
    TakeStock(stall, transfer);
    if (stall.Stalled()) return ETIMEDOUT;
  }
  return 0;
}

int TcpClient::Finish(milliseconds stallLimit, milliseconds closeWait, Transfer* transfer) {
  if (!socket_) return ENOTCONN;
  ::shutdown(socket_.Get(), SHUT_WR);
  StallClock stall(stallLimit);
  stall.Taken(acknowledged_);
  std::optional<Clock::time_point> closeBy;
  int waitMs = 1;  // short while acknowledgements come, longer while none do
  for (;;) {
    const uint64_t before = acknowledged_;
    TakeStock(stall, transfer);
    if (acknowledged_ >= sent_ && !closeBy) closeBy = Clock::now() + closeWait;
    pollfd p{socket_.Get(), POLLIN | POLLRDHUP, 0};
    if (::poll(&p, 1, waitMs) > 0) {
      char sink[512];
      const ssize_t n = ::recv(socket_.Get(), sink, sizeof sink, MSG_DONTWAIT);
      if (n == 0) {
        // Closed without a reset: the printer has read our end of data, so
        // everything before it.
        peerClosed_ = true;
        acknowledged_ = sent_;
        return 0;
      }
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        const int err = errno;
        TakeStock(stall, transfer);
        return err;
      }
      continue;
    }
    if (acknowledged_ < sent_ && stall.Stalled()) return ETIMEDOUT;
    if (closeBy && closeWait.count() > 0 && Clock::now() >= *closeBy) {
      keptOpen_ = true;
      return 0;
    }
    waitMs = acknowledged_ > before ? 1 : std::min(waitMs * 2, 10);
  }
}

int TcpClient::Confirm(const char* query, size_t length, bool (*isAnswer)(uint8_t), milliseconds stallLimit,
                       Transfer* transfer) {
  if (!socket_) return -ENOTCONN;
  // What came before the query answers something else.
  Discard();
  if (const int err = Send(query, length, stallLimit, nullptr); err != 0) return err == ETIMEDOUT ? 0 : -err;
  StallClock stall(stallLimit.count() > 0 ? stallLimit : timeouts::kStallLimit);
  stall.Taken(acknowledged_);
  for (;;) {
    TakeStock(stall, transfer);
    pollfd p{socket_.Get(), POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(stall.Tick().count())) > 0) {
      unsigned char reply[64];
      const ssize_t n = ::recv(socket_.Get(), reply, sizeof reply, MSG_DONTWAIT);
      if (n == 0) {
        peerClosed_ = true;
        return 0;
      }
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return -errno;
      for (ssize_t i = 0; i < n; ++i)
        if (isAnswer(reply[i])) return 1;
    }
    if (stall.Stalled()) return 0;
  }
}

size_t TcpClient::Read(char* buffer, size_t size, Clock::time_point deadline, const Transfer* cancel) {
  if (!socket_ || size == 0 || peerClosed_) return 0;
  for (;;) {
    const ssize_t n = ::recv(socket_.Get(), buffer, size, MSG_DONTWAIT);
    if (n > 0) return static_cast<size_t>(n);
    if (n == 0) {
      peerClosed_ = true;
      return 0;
    }
    // The connection failed: nothing more comes.
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      peerClosed_ = true;
      return 0;
    }
    CheckCancel(cancel);
    if (Clock::now() >= deadline) return 0;
    pollfd p{socket_.Get(), POLLIN, 0};
    ::poll(&p, 1, PollMs(deadline, Transfer::kTick));
  }
}

void TcpClient::Discard() {
  char sink[512];
  if (!socket_) return;
  for (int i = 0; i < 64; ++i) {
    const ssize_t n = ::recv(socket_.Get(), sink, sizeof sink, MSG_DONTWAIT);
    if (n == 0) peerClosed_ = true;
    if (n <= 0) return;
  }
}

void TcpClient::Close() {
  if (!socket_) return;
  ::shutdown(socket_.Get(), SHUT_WR);
  // Unread input would make close() reset the connection, and a reset can
  // drop bytes of ours still on their way; so read away what has come.
  Discard();
  socket_.Reset();
}

void TcpClient::Reset() {
  if (!socket_) return;
  const linger drop{1, 0};
  ::setsockopt(socket_.Get(), SOL_SOCKET, SO_LINGER, &drop, sizeof drop);
  socket_.Reset();
}

}  // namespace printset
