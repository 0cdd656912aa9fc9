#pragma once
// The one TCP client of the link: the network library's sends and the
// scan's queries both go through it. It connects within a time-out, sends
// while watching what the printer acknowledges, closes its side for
// writing and waits for the printer to close or reset, and reads within a
// deadline. Failures are errno values, told in the system's words by the
// caller; a cancel of the transfer raises ESendCancelled.
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "core/file_descriptor.h"
#include "link/stall.h"

namespace printset {

class Transfer;

// Failures of this machine rather than of the printer: out of descriptors,
// memory or local ports. A scan that meets one cannot tell a closed port
// from its own shortage.
bool IsLocalError(int err);

class TcpClient {
 public:
  using Clock = std::chrono::steady_clock;

  TcpClient() = default;
  ~TcpClient() { Close(); }
  TcpClient(const TcpClient&) = delete;
  TcpClient& operator=(const TcpClient&) = delete;

  // 0 once connected (address in host order), else the errno: ETIMEDOUT
  // for no answer within the time-out, ECONNREFUSED, or a local error.
  int Connect(uint32_t address, int port, std::chrono::milliseconds timeout, const Transfer* cancel);
  bool IsOpen() const { return socket_.IsOpen(); }

  // Sends every byte: 0, or the errno that stopped it (ETIMEDOUT when the
  // printer acknowledged nothing for the stall limit). `transfer` counts
  // what goes out; on a cancel the connection is reset, what the printer
  // did not acknowledge is uncounted, and ESendCancelled is raised.
  int Send(const char* data, size_t length, std::chrono::milliseconds stallLimit, Transfer* transfer);

  // After the last byte: closes this side for writing and waits for every
  // byte to be acknowledged and then for the printer to close its side (0)
  // or reset the connection (its errno, ECONNRESET). A reset after every
  // byte was acknowledged still fails: the printer cannot have read them
  // all. `closeWait` bounds the wait for the close once every byte is
  // acknowledged; a printer that keeps the connection open that long has
  // what it acknowledged (0, with KeptOpen()). Counting and cancels as Send.
  int Finish(std::chrono::milliseconds stallLimit, std::chrono::milliseconds closeWait, Transfer* transfer);
  bool KeptOpen() const { return keptOpen_; }

  // After the last byte of a job: sends `query` (not counted) and waits for
  // a byte that `isAnswer` takes, which the printer sends only once it has
  // read everything before the query. The stall limit counts from the
  // printer's last acknowledgement, so a long job read slowly still gets
  // its answer. 1 answered, 0 no answer in time (or the printer closed
  // without one), or minus the errno that ended the connection.
  int Confirm(const char* query, size_t length, bool (*isAnswer)(uint8_t),
              std::chrono::milliseconds stallLimit, Transfer* transfer);

  // What arrives by `deadline`, at most size bytes: the count, 0 when
  // nothing came or the printer closed (Closed() then says so). A cancel
  // raises ESendCancelled.
  size_t Read(char* buffer, size_t size, Clock::time_point deadline, const Transfer* cancel);
  bool Closed() const { return peerClosed_; }
  // Drops what has arrived and not been read.
  void Discard();

  // Bytes handed to the kernel, and acknowledged by the printer, since the
  // connection was made.
  uint64_t Sent() const { return sent_; }
  uint64_t Acknowledged() const { return acknowledged_; }

  // An orderly close; nothing when not open.
  void Close();
  // Resets the connection: what has not left yet is dropped at once.
  void Reset();

 private:
  // Updates the acknowledged count and the stall clock; raises on a cancel.
  void TakeStock(StallClock& stall, Transfer* transfer);

  FileDescriptor socket_;
  uint64_t sent_ = 0;
  uint64_t acknowledged_ = 0;
  bool peerClosed_ = false;
  bool keptOpen_ = false;
};

}  // namespace printset
