#pragma once
// The network library: raw TCP to the printer's print port, one connection
// at a time. The application owns one and hands it to the printer link;
// tests put a recorder of their own in its place.
#include <chrono>
#include <string>

#include "link/tcp_client.h"

namespace printset {

class DeviceMap;
class Transfer;

class NetLibrary {
 public:
  virtual ~NetLibrary() = default;
  // Connects to the dotted address; connectTimeout and sendTimeout in
  // seconds. Returns 1 when connected, any other value when not.
  virtual unsigned char TZNetOpen(const char* address, int connectTimeout, int sendTimeout,
                                  Transfer* transfer) = 0;
  // Sends length bytes (0x00 included); returns length, or when the send
  // stops short the count the printer has acknowledged (-1 for none). The
  // transfer counts the bytes and can cancel, also while the connection is
  // closed (ESendCancelled; the connection is then reset); its stall limit
  // takes the place of sendTimeout.
  virtual int TZNetSend(const char* data, int length, Transfer* transfer) = 0;
  // Closes this side for writing and waits for the printer to close its
  // side, which it does once it has read every byte; 0 when it has (or when
  // it acknowledged every byte and kept the connection open for the stall
  // limit), -1 when the printer reset the connection, also after
  // acknowledging every byte, or stalled (the connection is then reset, and
  // the transfer no longer counts what the printer did not acknowledge).
  virtual int TZNetClose() = 0;
  // Why the last send stopped short: an errno, ETIMEDOUT when the printer
  // took no byte for the send time-out.
  virtual int LastSendError() const = 0;
  // Bytes of the last send the printer has acknowledged.
  virtual int BytesDelivered() const = 0;
  // Why the last open failed: an errno (ECONNREFUSED, ETIMEDOUT for no
  // answer within the connect time-out, EINVAL for an address that names
  // no printer), 0 when it did not fail or the library cannot say.
  virtual int LastOpenError() const { return 0; }
  // What the printer sends back within waitMs, at most size bytes: the count
  // read, 0 when nothing came in time. The transfer can cancel the wait
  // (ESendCancelled). A library that reads nothing back keeps this one.
  virtual int TZNetRead(char* /*buffer*/, int /*size*/, int /*waitMs*/, Transfer* /*transfer*/) { return 0; }
  // After the last send: asks the printer's real-time status (DLE EOT 1),
  // which it answers only once it has read everything before it, and waits
  // for the answer up to the stall limit after the printer's last
  // acknowledgement. 1 answered, 0 no answer in time, -1 the connection
  // failed (LastSendError says why), -2 the library cannot ask.
  virtual int TZNetConfirm(Transfer* /*transfer*/) { return -2; }
  // Ends the connection at once, without waiting for the printer: what it
  // has not acknowledged is dropped and no longer counted.
  virtual void TZNetAbort() { TZNetClose(); }
  // Closes a connection that only asked the printer questions: there is
  // no job whose reading to wait for.
  virtual void TZNetHangUp() { TZNetClose(); }
  // The connect time-out in milliseconds, in place of TZNetOpen's seconds
  // (--connect-timeout); 0 keeps the seconds given.
  void SetConnectTimeout(std::chrono::milliseconds timeout) { connectTimeout_ = timeout; }

 protected:
  std::chrono::milliseconds ConnectTimeout(int seconds) const {
    return connectTimeout_.count() > 0 ? connectTimeout_ : std::chrono::seconds(seconds > 0 ? seconds : 0);
  }

 private:
  std::chrono::milliseconds connectTimeout_{0};
};

class VOVarID : public NetLibrary {
 public:
  // The printer's TCP port comes from `devices`, which must outlive it.
  explicit VOVarID(const DeviceMap& devices);
  ~VOVarID() override;
  VOVarID(const VOVarID&) = delete;
  VOVarID& operator=(const VOVarID&) = delete;

  unsigned char TZNetOpen(const char* address, int connectTimeout, int sendTimeout,
                          Transfer* transfer) override;
  int TZNetSend(const char* data, int length, Transfer* transfer) override;
  int TZNetClose() override;
  int LastSendError() const override { return lastSendError_; }
  int BytesDelivered() const override { return delivered_; }
  int LastOpenError() const override { return lastOpenError_; }
  int TZNetRead(char* buffer, int size, int waitMs, Transfer* transfer) override;
  int TZNetConfirm(Transfer* transfer) override;
  void TZNetAbort() override;
  void TZNetHangUp() override;

 private:
  uint64_t Delivered() const;
  std::chrono::milliseconds StallLimit() const;

  const DeviceMap& devices_;
  TcpClient client_;
  int sendTimeoutSeconds_ = 0;
  int lastSendError_ = 0;
  int lastOpenError_ = 0;
  // The send in progress.
  Transfer* transfer_ = nullptr;
  uint64_t sendStart_ = 0;  // what the client had sent before it
  uint64_t lastLength_ = 0;
  int delivered_ = 0;  // acknowledged by the printer
};

}  // namespace printset
