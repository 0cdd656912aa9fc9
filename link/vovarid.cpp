#include "link/vovarid.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "link/devices.h"
#include "link/transfer.h"

namespace {
using Clock = std::chrono::steady_clock;

// False on a refusal or time-out. A cancel closes fd and raises.
bool WaitConnected(int fd, int timeoutSeconds, Transfer* transfer) {
  const auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds > 0 ? timeoutSeconds : 0);
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p{fd, POLLOUT, 0};
    const int ready = poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
    if (ready > 0) break;
    if (ready == 0 || errno != EINTR) return false;
    if (transfer && transfer->Cancelled()) {
      close(fd);
      transfer->CheckCancelled();
    }
  }
  int err = 0;
  socklen_t len = sizeof err;
  return getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
}
}  // namespace

VOVarID::VOVarID(const DeviceMap& devices) : devices_(devices) {}

VOVarID::~VOVarID() { CloseSocket(); }

void VOVarID::CloseSocket() {
  if (socket_ < 0) return;
  shutdown(socket_, SHUT_WR);
  // Unread input would make close() reset the connection, and a reset can
  // drop bytes of ours still on their way; so read away what has come.
  char sink[512];
  while (recv(socket_, sink, sizeof sink, MSG_DONTWAIT) > 0) {
  }
  close(socket_);
  socket_ = -1;
}

// A cancelled send: what has not left yet is dropped at once, so that the
// printer gets no more of it.
void VOVarID::ResetSocket() {
  if (socket_ < 0) return;
  const linger drop{1, 0};
  setsockopt(socket_, SOL_SOCKET, SO_LINGER, &drop, sizeof drop);
  close(socket_);
  socket_ = -1;
}

unsigned char VOVarID::TZNetOpen(const char* address, int connectTimeout, int sendTimeout,
                                 Transfer* transfer) {
  CloseSocket();
  if (address == nullptr) return 0;
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(static_cast<uint16_t>(devices_.NetPort()));
  if (inet_pton(AF_INET, address, &peer.sin_addr) != 1) return 0;

  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0;
  if (!connected && errno == EINPROGRESS) connected = WaitConnected(fd, connectTimeout, transfer);
  if (connected) {
    const int flags = fcntl(fd, F_GETFL);
    timeval send{sendTimeout > 0 ? sendTimeout : 0, 0};
    connected = flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 &&
                setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &send, sizeof send) == 0;
  }
  if (!connected) {
    close(fd);
    return 0;
  }
  socket_ = fd;
  sendTimeoutSeconds_ = sendTimeout;
  return 1;
}

int VOVarID::TZNetSend(const char* data, int length, Transfer* transfer) {
  lastSendError_ = 0;
  if (socket_ < 0 || length < 0 || (data == nullptr && length > 0)) {
    lastSendError_ = socket_ < 0 ? ENOTCONN : EINVAL;
    return -1;
  }
  // The send time-out counts from the last byte the printer took: the
  // transfer's alarm interrupts a waiting send every so often, and each new
  // call would start the socket's own time-out afresh.
  const auto stallLimit = std::chrono::seconds(sendTimeoutSeconds_);
  auto lastProgress = Clock::now();
  int sent = 0;       // handed to the kernel
  int delivered = 0;  // acknowledged by the printer
  auto takeStock = [&] {
    int unacknowledged = 0;
    if (ioctl(socket_, SIOCOUTQ, &unacknowledged) == 0 && sent - unacknowledged > delivered) {
      delivered = sent - unacknowledged;
      lastProgress = Clock::now();
    }
    if (transfer && transfer->Cancelled()) {
      transfer->Uncount(static_cast<uint64_t>(sent - delivered));
      ResetSocket();
      transfer->CheckCancelled();
    }
    if (sendTimeoutSeconds_ > 0 && Clock::now() - lastProgress >= stallLimit) lastSendError_ = ETIMEDOUT;
    return lastSendError_ == 0;
  };

  while (sent < length) {
    // MSG_NOSIGNAL: a printer that resets the connection must not end the program.
    const ssize_t n = send(socket_, data + sent, static_cast<size_t>(length - sent), MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<int>(n);
      lastProgress = Clock::now();
      if (transfer) transfer->Count(static_cast<size_t>(n));
    } else if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
      lastSendError_ = errno;
      break;
    }
    if (!takeStock()) break;
  }
  // The bytes have gone out once the printer has acknowledged them; a reset
  // or a stall after the last byte was queued is a failed send too.
  int waitMs = 1;  // short while acknowledgements come, longer while none do
  while (lastSendError_ == 0 && delivered < sent) {
    const int before = delivered;
    pollfd p{socket_, 0, 0};
    if (poll(&p, 1, waitMs) > 0 && (p.revents & (POLLERR | POLLHUP))) {
      int err = 0;
      socklen_t len = sizeof err;
      getsockopt(socket_, SOL_SOCKET, SO_ERROR, &err, &len);
      lastSendError_ = err != 0 ? err : ECONNRESET;
      break;
    }
    takeStock();
    waitMs = delivered > before ? 1 : std::min(waitMs * 2, 20);
  }
  if (delivered == length) return length;
  return delivered > 0 ? delivered : -1;
}

int VOVarID::TZNetClose() {
  CloseSocket();
  return 0;
}
