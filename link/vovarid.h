#pragma once
// The network library: raw TCP to the printer's print port, one connection
// at a time. The application owns one and hands it to the printer link;
// tests put a recorder of their own in its place.
#include <chrono>
#include <string>

#include "core/file_descriptor.h"
#include "link/stall.h"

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
  // Closes the connection once the printer has acknowledged every byte; 0
  // when it has, -1 when the printer reset the connection or stalled (the
  // connection is then reset, and the transfer no longer counts what the
  // printer did not acknowledge).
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

 private:
  bool TakeStock();
  bool WaitDelivered();
  void CloseSocket();
  void ResetSocket();

  const DeviceMap& devices_;
  FileDescriptor socket_;
  int sendTimeoutSeconds_ = 0;
  int lastSendError_ = 0;
  int lastOpenError_ = 0;
  // The send in progress.
  Transfer* transfer_ = nullptr;
  int sent_ = 0;       // handed to the kernel
  int delivered_ = 0;  // acknowledged by the printer
  StallClock stall_{std::chrono::milliseconds(0)};
};

}  // namespace printset
