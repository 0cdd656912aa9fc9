#pragma once
// The serial component: one port, 8N1, DTR on, RTS off, XON/XOFF both ways.
#include <chrono>
#include <string>

#include "core/bytes.h"
#include "core/errors.h"
#include "core/file_descriptor.h"

namespace printset {

class DeviceMap;
class Transfer;

class TComPort {
 public:
  // The port names lead to devices through `devices`, which must outlive it.
  explicit TComPort(const DeviceMap& devices);
  ~TComPort();
  TComPort(const TComPort&) = delete;
  TComPort& operator=(const TComPort&) = delete;

  // Same name: nothing. Another name while open: close, then open the new one.
  void SetPort(const std::string& name);
  const std::string& Port() const { return port_; }
  // Applied at once when the port is open.
  void SetBaudRate(int bitsPerSecond);
  int BaudRate() const { return baudRate_; }

  // Does nothing when already open. Raises EComPort; closed after a failure.
  void Open();
  bool Connected() const { return fd_.IsOpen(); }
  // Writes every byte; returns when they have left the port, when the
  // write time-out (1000 ms + 100 ms per byte) has run out or when the line
  // has taken no byte for the transfer's stall limit. Returns the count
  // written. A transfer, when given, counts the bytes and can cancel the
  // write (ESendCancelled).
  int WriteStr(const ByteString& data, Transfer* transfer = nullptr);
  // The last WriteStr ended on the stall limit.
  bool LastWriteStalled() const { return lastWriteStalled_; }
  // Bytes the driver still holds for the line.
  int QueuedOutput() const;
  // Bytes that have arrived and not been read.
  int QueuedInput() const;
  // Returns at once with what has arrived, at most count bytes.
  ByteString ReadStr(int count);
  // Waits until input has arrived (true) or `wait` has passed (false); a
  // transfer, when given, can cancel the wait (ESendCancelled).
  bool WaitForInput(std::chrono::milliseconds wait, Transfer* transfer = nullptr);
  // Drops the output not yet gone: what the driver holds for the line, and
  // on a pseudo-terminal what the other end has not read. For a cancel
  // only: after a finished write that is data on its way.
  void PurgeOutput();
  // Drops held-up output and closes; never waits for it.
  void Close();

 private:
  void ApplyLineSettings();
  // Reads away what has arrived.
  void DiscardInput();
  // The component's error, with the shell's line naming the device, the
  // port and what the step was.
  EComPort Error(const std::string& message, int err, const std::string& hint = "") const;

  std::string port_ = "COM1";
  int baudRate_ = 19200;
  FileDescriptor fd_;
  const DeviceMap& devices_;
  bool lastWriteStalled_ = false;
};

}  // namespace printset
