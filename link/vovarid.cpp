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
#include "link/stall.h"
#include "link/transfer.h"

namespace printset {

namespace {
using Clock = std::chrono::steady_clock;

// 0 once connected, else the errno of the refusal (ETIMEDOUT for no answer
// in time). A cancel raises; fd's owner closes it.
int WaitConnected(int fd, int timeoutSeconds, Transfer* transfer) {
  const auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds > 0 ? timeoutSeconds : 0);
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p{fd, POLLOUT, 0};
    const int ready = poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
    if (ready > 0) break;
    if (ready == 0) return ETIMEDOUT;
    if (errno != EINTR) return errno;
    if (transfer) transfer->CheckCancelled();
  }
  int err = 0;
  socklen_t len = sizeof err;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return errno;
  return err;
}
}  // namespace

VOVarID::VOVarID(const DeviceMap& devices) : devices_(devices) {}

VOVarID::~VOVarID() { CloseSocket(); }

void VOVarID::CloseSocket() {
  if (!socket_) return;
  shutdown(socket_.Get(), SHUT_WR);
  // Unread input would make close() reset the connection, and a reset can
  // drop bytes of ours still on their way; so read away what has come.
  char sink[512];
  while (recv(socket_.Get(), sink, sizeof sink, MSG_DONTWAIT) > 0) {
  }
  socket_.Reset();
}

// A cancelled send: what has not left yet is dropped at once, so that the
// printer gets no more of it.
void VOVarID::ResetSocket() {
  if (!socket_) return;
  const linger drop{1, 0};
  setsockopt(socket_.Get(), SOL_SOCKET, SO_LINGER, &drop, sizeof drop);
  socket_.Reset();
}

unsigned char VOVarID::TZNetOpen(const char* address, int connectTimeout, int sendTimeout,
                                 Transfer* transfer) {
  CloseSocket();
  lastOpenError_ = EINVAL;
  if (address == nullptr) return 0;
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(static_cast<uint16_t>(devices_.NetPort()));
  if (inet_pton(AF_INET, address, &peer.sin_addr) != 1) return 0;
  // 0.x.x.x names this host on Linux; no printer has it.
  if ((ntohl(peer.sin_addr.s_addr) >> 24) == 0) return 0;

  FileDescriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!socket) {
    lastOpenError_ = errno;
    return 0;
  }
  const int fd = socket.Get();
  int err = connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0 ? 0 : errno;
  if (err == EINPROGRESS) err = WaitConnected(fd, connectTimeout, transfer);
  if (err == 0) {
    const int flags = fcntl(fd, F_GETFL);
    // A waiting send returns every tick to look at what the printer has
    // acknowledged; the stall limit is kept by TakeStock.
    const auto tick = std::chrono::duration_cast<std::chrono::microseconds>(Transfer::kTick).count();
    timeval send{static_cast<time_t>(tick / 1'000'000), static_cast<suseconds_t>(tick % 1'000'000)};
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &send, sizeof send) != 0)
      err = errno;
  }
  lastOpenError_ = err;
  if (err != 0) return 0;
  socket_ = std::move(socket);
  sendTimeoutSeconds_ = sendTimeout;
  sent_ = delivered_ = 0;
  stall_ = StallClock(std::chrono::milliseconds(0));
  return 1;
}

// What the printer has acknowledged so far, and whether the send may go on:
// a cancel resets the connection (ESendCancelled), a printer that
// acknowledged nothing for the stall limit is a stall. Bytes queued in this
// machine's kernel are no progress: the queue takes megabytes.
bool VOVarID::TakeStock() {
  int unacknowledged = 0;
  if (ioctl(socket_.Get(), SIOCOUTQ, &unacknowledged) == 0 && sent_ - unacknowledged > delivered_)
    delivered_ = sent_ - unacknowledged;
  stall_.Taken(static_cast<uint64_t>(delivered_));
  if (transfer_ && transfer_->Cancelled()) {
    Transfer& transfer = *transfer_;
    transfer.Uncount(static_cast<uint64_t>(sent_ - delivered_));
    ResetSocket();
    transfer.CheckCancelled();
  }
  if (stall_.Stalled()) lastSendError_ = ETIMEDOUT;
  return lastSendError_ == 0;
}

int VOVarID::TZNetSend(const char* data, int length, Transfer* transfer) {
  lastSendError_ = 0;
  if (!socket_ || length < 0 || (data == nullptr && length > 0)) {
    lastSendError_ = !socket_ ? ENOTCONN : EINVAL;
    return -1;
  }
  transfer_ = transfer;
  sent_ = delivered_ = 0;
  // The stall counts from the last byte the printer acknowledged: the
  // transfer's limit, or the library's send time-out without a transfer.
  stall_ =
      StallClock(transfer ? transfer->StallLimit() : std::chrono::seconds(std::max(sendTimeoutSeconds_, 0)));
  while (sent_ < length) {
    // MSG_NOSIGNAL: a printer that resets the connection must not end the program.
    const ssize_t n = send(socket_.Get(), data + sent_, static_cast<size_t>(length - sent_), MSG_NOSIGNAL);
    if (n > 0) {
      sent_ += static_cast<int>(n);
      if (transfer_) transfer_->Count(static_cast<size_t>(n));
    } else if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
      lastSendError_ = errno;
    }
    if (!TakeStock()) return delivered_ > 0 ? delivered_ : -1;
  }
  return sent_;
}

// The bytes have gone out once the printer has acknowledged them, so a
// reset or a stall after the last byte was queued fails the send too. The
// end of the data goes out first, just as a close would send it.
bool VOVarID::WaitDelivered() {
  shutdown(socket_.Get(), SHUT_WR);
  int waitMs = 1;  // short while acknowledgements come, longer while none do
  while (TakeStock() && delivered_ < sent_) {
    const int before = delivered_;
    pollfd p{socket_.Get(), POLLRDHUP, 0};
    if (poll(&p, 1, waitMs) > 0 && (p.revents & (POLLERR | POLLHUP))) {
      int err = 0;
      socklen_t len = sizeof err;
      getsockopt(socket_.Get(), SOL_SOCKET, SO_ERROR, &err, &len);
      if (err != 0) {
        lastSendError_ = err;
        return false;
      }
      // Closed both ways without a reset: the printer has read our end of
      // data, so everything before it.
      delivered_ = sent_;
      return true;
    }
    waitMs = delivered_ > before ? 1 : std::min(waitMs * 2, 10);
  }
  return lastSendError_ == 0;
}

int VOVarID::TZNetRead(char* buffer, int size, int waitMs, Transfer* transfer) {
  if (!socket_ || size <= 0) return 0;
  const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs > 0 ? waitMs : 0);
  for (;;) {
    const ssize_t n = recv(socket_.Get(), buffer, static_cast<size_t>(size), MSG_DONTWAIT);
    if (n > 0) return static_cast<int>(n);
    // The printer closed its end, or the connection failed: nothing more comes.
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return 0;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return 0;
    pollfd p{socket_.Get(), POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) < 0 && errno == EINTR && transfer) transfer->CheckCancelled();
  }
}

int VOVarID::TZNetClose() {
  if (!socket_) return 0;
  const bool delivered = lastSendError_ == 0 && WaitDelivered();
  if (delivered) {
    CloseSocket();
  } else {
    // What the printer has not acknowledged goes no further, so the count
    // of what went out stands.
    if (transfer_) transfer_->Uncount(static_cast<uint64_t>(sent_ - delivered_));
    ResetSocket();
  }
  transfer_ = nullptr;
  return delivered ? 0 : -1;
}

}  // namespace printset
