#pragma once
// The network library: raw TCP to the printer's print port, one connection
// at a time. The application owns one and hands it to the printer link;
// tests put a recorder of their own in its place.
#include <string>

class DeviceMap;
class Transfer;

class NetLibrary {
 public:
  virtual ~NetLibrary() = default;
  // Connects to the dotted address; connectTimeout and sendTimeout in
  // seconds. Returns 1 when connected, any other value when not.
  virtual unsigned char TZNetOpen(const char* address, int connectTimeout, int sendTimeout,
                                  Transfer* transfer) = 0;
  // Sends length bytes (0x00 included); returns the count delivered, or -1.
  // The transfer counts the bytes and can cancel (ESendCancelled, the
  // connection is then reset).
  virtual int TZNetSend(const char* data, int length, Transfer* transfer) = 0;
  // Closes the connection; 0 when closed.
  virtual int TZNetClose() = 0;
  // Why the last send stopped short: an errno, ETIMEDOUT when the peer took
  // no byte for the send time-out.
  virtual int LastSendError() const = 0;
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

 private:
  void CloseSocket();
  void ResetSocket();

  const DeviceMap& devices_;
  int socket_ = -1;
  int sendTimeoutSeconds_ = 0;
  int lastSendError_ = 0;
};
