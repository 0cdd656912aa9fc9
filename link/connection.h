#pragma once
// One open way to a printer, whatever the channel: a serial port, a TCP
// connection or a device file. The printer link opens one per piece of
// work, writes and reads through it and closes it again; the platform
// layers under it (TComPort, the network library, the device file) stay as
// they are. Every failure is raised as the program's error, with the text
// the error box shows; a refused network connection is EConnectFailed.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "core/bytes.h"
#include "core/errors.h"
#include "link/ports.h"
#include "link/timeouts.h"

namespace printset {

class DeviceMap;
class NetLibrary;
class TComPort;
class Transfer;

inline constexpr const char* kConnectError = "Connect error";

// The printer refused the connection: the window shows "Connect error",
// the shell "cannot connect to 192.0.2.7:9100: Connection refused".
class EConnectFailed : public AppError {
 public:
  EConnectFailed() : AppError(kConnectError) {}
  // target: "address:port"; err: the errno of the failure, 0 when unknown.
  EConnectFailed(const std::string& target, int err);
};

// What a connection leads to, as reports name it.
struct ConnectionInfo {
  std::string channel;  // "parallel", "serial" or "network"
  std::string target;   // the device path, or "address:port"
  int rate = 0;         // serial line rate in bits per second
};

// Whether the printer has read a job: asked after its last byte.
enum class Confirmation {
  Confirmed,      // the printer answered a status query sent after the job
  NoAnswer,       // no answer within the stall limit
  CannotConfirm,  // the channel reads nothing back
};

class Connection {
 public:
  explicit Connection(ConnectionInfo info) : info_(std::move(info)) {}
  virtual ~Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  const ConnectionInfo& Description() const { return info_; }

  // The transfer counts what goes out and can cancel every call
  // (ESendCancelled).
  virtual void Open(Transfer& transfer) = 0;
  // Every byte, or an error that says how many went out.
  virtual void Write(const ByteString& bytes, Transfer& transfer) = 0;
  // What arrives within `timeout`, at most count bytes; a zero time-out
  // returns at once with what has arrived. Empty where nothing answers.
  virtual ByteString Read(size_t count, std::chrono::milliseconds timeout, Transfer& transfer) = 0;
  // After the last write: a real-time status query (DLE EOT 1), which the
  // printer answers only once it has read everything before it, and the
  // wait for its answer, the stall limit counting from the printer's last
  // progress. The query is not counted. Raises the channel's errors.
  virtual Confirmation Confirm(Transfer& /*transfer*/) { return Confirmation::CannotConfirm; }
  // The work is done: what went out is left to reach the printer. Raises
  // the channel's error for a close that fails. Nothing when not open.
  virtual void Close(Transfer& transfer) = 0;
  // The work was cancelled: closes at once and drops what printset still
  // has queued for the printer. Never raises; nothing when not open.
  virtual void Drop(Transfer& transfer) noexcept = 0;

 private:
  ConnectionInfo info_;
};

// The connections of the three channels over their platform layers. Each
// keeps a reference to its layer and the device map, which must outlive it.
// readBack: a device that answers (a USB printer) is opened for reading too.
std::unique_ptr<Connection> MakeDeviceFileConnection(const std::string& portName, const DeviceMap& devices,
                                                     bool readBack = false);
std::unique_ptr<Connection> MakeSerialConnection(TComPort& cp, const std::string& portName, int rate,
                                                 const DeviceMap& devices);
// afterSendWait: the wait between the last byte and the close; queriesOnly:
// a reading, whose close waits for nothing.
std::unique_ptr<Connection> MakeNetworkConnection(NetLibrary& net, const std::string& address,
                                                  std::chrono::milliseconds afterSendWait,
                                                  const DeviceMap& devices, bool queriesOnly = false);

}  // namespace printset
