#include "link/vovarid.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cerrno>

#include "link/devices.h"
#include "link/printer_status.h"
#include "link/transfer.h"

namespace printset {

VOVarID::VOVarID(const DeviceMap& devices) : devices_(devices) {}

VOVarID::~VOVarID() { client_.Close(); }

std::chrono::milliseconds VOVarID::StallLimit() const {
  // The transfer's limit, or the library's send time-out without a transfer.
  return transfer_ ? transfer_->StallLimit() : std::chrono::seconds(std::max(sendTimeoutSeconds_, 0));
}

unsigned char VOVarID::TZNetOpen(const char* address, int connectTimeout, int sendTimeout,
                                 Transfer* transfer) {
  client_.Close();
  lastOpenError_ = EINVAL;
  if (address == nullptr) return 0;
  in_addr peer{};
  if (inet_pton(AF_INET, address, &peer) != 1) return 0;
  // 0.x.x.x names this host on Linux; no printer has it.
  if ((ntohl(peer.s_addr) >> 24) == 0) return 0;
  lastOpenError_ =
      client_.Connect(ntohl(peer.s_addr), devices_.NetPort(), ConnectTimeout(connectTimeout), transfer);
  if (lastOpenError_ != 0) return 0;
  sendTimeoutSeconds_ = sendTimeout;
  transfer_ = nullptr;
  delivered_ = 0;
  lastSendError_ = 0;
  return 1;
}

int VOVarID::TZNetSend(const char* data, int length, Transfer* transfer) {
  lastSendError_ = 0;
  if (!client_.IsOpen() || length < 0 || (data == nullptr && length > 0)) {
    lastSendError_ = !client_.IsOpen() ? ENOTCONN : EINVAL;
    return -1;
  }
  transfer_ = transfer;
  sendStart_ = client_.Sent();
  lastLength_ = static_cast<uint64_t>(length);
  delivered_ = 0;
  lastSendError_ = client_.Send(data, static_cast<size_t>(length), StallLimit(), transfer);
  delivered_ = static_cast<int>(std::min<uint64_t>(Delivered(), static_cast<uint64_t>(length)));
  if (lastSendError_ == 0) return length;
  return delivered_ > 0 ? delivered_ : -1;
}

uint64_t VOVarID::Delivered() const {
  const uint64_t acknowledged = client_.Acknowledged();
  return acknowledged > sendStart_ ? acknowledged - sendStart_ : 0;
}

int VOVarID::TZNetConfirm(Transfer* transfer) {
  if (!client_.IsOpen() || lastSendError_ != 0) return -1;
  const ByteString query = StatusQuery(1);
  const int answered = client_.Confirm(query.data(), query.size(), &IsStatusReply, StallLimit(), transfer);
  delivered_ = static_cast<int>(std::min<uint64_t>(Delivered(), lastLength_));
  if (answered < 0) lastSendError_ = -answered;
  return answered < 0 ? -1 : answered;
}

void VOVarID::TZNetAbort() {
  // A cancel met in the middle of a send has reset and uncounted already.
  if (transfer_ && client_.IsOpen()) transfer_->Uncount(client_.Sent() - client_.Acknowledged());
  client_.Reset();
  transfer_ = nullptr;
}

void VOVarID::TZNetHangUp() {
  client_.Close();
  transfer_ = nullptr;
}

int VOVarID::TZNetRead(char* buffer, int size, int waitMs, Transfer* transfer) {
  if (size <= 0) return 0;
  const auto deadline = TcpClient::Clock::now() + std::chrono::milliseconds(std::max(waitMs, 0));
  return static_cast<int>(client_.Read(buffer, static_cast<size_t>(size), deadline, transfer));
}

int VOVarID::TZNetClose() {
  if (!client_.IsOpen()) return 0;
  // The printer has the bytes once it has read our end of data: a reset or
  // a stall before that fails the send, whatever it acknowledged.
  if (lastSendError_ == 0) lastSendError_ = client_.Finish(StallLimit(), StallLimit(), transfer_);
  delivered_ = static_cast<int>(std::min<uint64_t>(Delivered(), lastLength_));
  const bool delivered = lastSendError_ == 0;
  if (delivered) {
    client_.Close();
  } else {
    // What the printer has not acknowledged goes no further, so the count
    // of what went out stands.
    if (transfer_) transfer_->Uncount(client_.Sent() - client_.Acknowledged());
    client_.Reset();
  }
  transfer_ = nullptr;
  return delivered ? 0 : -1;
}

}  // namespace printset
