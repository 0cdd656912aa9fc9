#include "link/connection.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "link/comport.h"
#include "link/devicefile.h"
#include "link/devices.h"
#include "link/printer_status.h"
#include "link/shell_text.h"
#include "link/stall.h"
#include "link/transfer.h"
#include "link/vovarid.h"

namespace printset {

EConnectFailed::EConnectFailed(const std::string& target, int err)
    : AppError(kConnectError, err != 0 ? SystemFailureText("cannot connect to " + target, err)
                                       : "cannot connect to " + target) {}

namespace {
std::string SentCount(uint64_t sent, uint64_t total) {
  return std::to_string(sent) + " of " + std::to_string(total) + " bytes sent";
}

// What the stall message counts against: the transfer's total, or at least
// what it has been given so far.
uint64_t TotalOf(const Transfer& transfer, uint64_t sentBefore, size_t length) {
  return std::max<uint64_t>(transfer.Total(), sentBefore + length);
}

// The query after a job on a channel that reads back, and its answer
// within the stall limit.
Confirmation ConfirmByReading(Connection& connection, Transfer& transfer) {
  while (!connection.Read(64, std::chrono::milliseconds(0), transfer).empty()) {
  }
  const ByteString query = StatusQuery(1);
  connection.Write(query, transfer);
  transfer.Uncount(query.size());
  const auto limit = transfer.StallLimit().count() > 0 ? transfer.StallLimit() : timeouts::kStallLimit;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return Confirmation::NoAnswer;
    const ByteString reply = connection.Read(1, left, transfer);
    if (!reply.empty() && IsStatusReply(static_cast<uint8_t>(reply[0]))) return Confirmation::Confirmed;
  }
}

// A USB printer's device file answers; a parallel port or a file does not.
bool AnswersBack(const std::string& path) { return path.rfind("/dev/usb/", 0) == 0; }

// A parallel port (or a file standing in for one) held open for the work.
class DeviceFileConnection : public Connection {
 public:
  DeviceFileConnection(const std::string& portName, const DeviceMap& devices, bool readBack)
      : Connection({"parallel", devices.PathFor(portName)}),
        portName_(portName),
        devices_(devices),
        readBack_(readBack) {}

  void Open(Transfer& transfer) override { file_.emplace(portName_, devices_, &transfer, readBack_); }
  void Write(const ByteString& bytes, Transfer&) override { file_->Write(bytes); }
  ByteString Read(size_t count, std::chrono::milliseconds timeout, Transfer&) override {
    return file_ ? file_->Read(count, timeout) : ByteString();
  }
  Confirmation Confirm(Transfer& transfer) override {
    if (!readBack_ || !AnswersBack(Description().target)) return Confirmation::CannotConfirm;
    return ConfirmByReading(*this, transfer);
  }
  // The descriptor is gone after a close, whether it fails or not.
  void Close(Transfer&) override {
    if (file_) file_->Close();
  }
  // What the device has taken is beyond reach; the rest was never written.
  void Drop(Transfer&) noexcept override { file_.reset(); }

 private:
  std::string portName_;
  const DeviceMap& devices_;
  bool readBack_;
  std::optional<HeldDeviceFile> file_;
};

// A serial port through the one serial component every window shares.
class SerialConnection : public Connection {
 public:
  SerialConnection(TComPort& cp, const std::string& portName, int rate, const DeviceMap& devices)
      : Connection({"serial", devices.PathFor(portName), rate}),
        cp_(cp),
        portName_(portName),
        rate_(rate),
        where_(devices.Describe(portName)) {}

  void Open(Transfer&) override {
    cp_.SetPort(portName_);
    cp_.SetBaudRate(rate_);
    cp_.Open();
  }

  void Write(const ByteString& bytes, Transfer& transfer) override {
    const uint64_t before = transfer.Sent();
    const int written = cp_.WriteStr(bytes, &transfer);
    const bool stalled = cp_.LastWriteStalled();
    if (!stalled && written >= static_cast<int>(bytes.size())) return;
    // The close drops what the driver still holds: that never went out.
    const int queued = cp_.QueuedOutput();
    if (stalled) {
      const uint64_t sent = transfer.Sent();
      const auto held = static_cast<uint64_t>(std::max(queued, 0));
      throw ESendStalled("Serial", where_, sent > held ? sent - held : 0,
                         TotalOf(transfer, before, bytes.size()), transfer.StallLimit());
    }
    const uint64_t sent = written > queued ? written - queued : 0;
    throw AppError("Serial write timed out (the printer held the line): " + SentCount(sent, bytes.size()),
                   "printer at " + where_ +
                       " held the line past the write time-out: " + SentCountText(sent, bytes.size()));
  }

  ByteString Read(size_t count, std::chrono::milliseconds timeout, Transfer& transfer) override {
    ByteString reply;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      reply += cp_.ReadStr(static_cast<int>(count - reply.size()));
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (reply.size() >= count || left.count() <= 0 || !cp_.WaitForInput(left, &transfer)) break;
    }
    if (reply.size() < count) reply += cp_.ReadStr(static_cast<int>(count - reply.size()));
    return reply;
  }

  Confirmation Confirm(Transfer& transfer) override { return ConfirmByReading(*this, transfer); }

  // Output still queued is dropped by the close (held up by XOFF past its
  // time-out): it never reaches the printer.
  void Close(Transfer& transfer) override {
    transfer.Uncount(static_cast<uint64_t>(cp_.QueuedOutput()));
    cp_.Close();
  }

  // A pseudo-terminal keeps what its reader has not taken through a close,
  // so the output is dropped on purpose: else a long send runs on.
  void Drop(Transfer& transfer) noexcept override {
    try {
      transfer.Uncount(static_cast<uint64_t>(cp_.QueuedOutput()));
      cp_.PurgeOutput();
    } catch (const EComPort&) {
      // The close below drops it all the same where it can.
    }
    try {
      cp_.Close();
    } catch (const EComPort&) {
      // Closed all the same; the cancel is what the user hears of.
    }
  }

 private:
  TComPort& cp_;
  std::string portName_;
  int rate_;
  std::string where_;
};

// A TCP connection to the printer's print port through the network library.
class NetworkConnection : public Connection {
 public:
  NetworkConnection(NetLibrary& net, const std::string& address, std::chrono::milliseconds afterSendWait,
                    const DeviceMap& devices, bool queriesOnly)
      : Connection({"network", address + ":" + std::to_string(devices.NetPort())}),
        net_(net),
        address_(address),
        afterSendWait_(afterSendWait),
        queriesOnly_(queriesOnly) {}

  void Open(Transfer& transfer) override {
    if (net_.TZNetOpen(address_.c_str(), timeouts::kNetConnectSeconds, timeouts::kNetSendSeconds,
                       &transfer) != 1)
      throw EConnectFailed(Description().target, net_.LastOpenError());
    open_ = true;
    transfer.Sleep(timeouts::kNetAfterConnect);
  }

  void Write(const ByteString& bytes, Transfer& transfer) override {
    lastLength_ = bytes.size();
    sentBefore_ = transfer.Sent();
    const int length = static_cast<int>(bytes.size());
    if (net_.TZNetSend(bytes.data(), length, &transfer) == length) return;
    open_ = false;
    net_.TZNetClose();
    StoppedShort(transfer);
  }

  ByteString Read(size_t count, std::chrono::milliseconds timeout, Transfer& transfer) override {
    ByteString reply(count, '\0');
    const int n =
        net_.TZNetRead(reply.data(), static_cast<int>(count), static_cast<int>(timeout.count()), &transfer);
    reply.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return reply;
  }

  Confirmation Confirm(Transfer& transfer) override {
    if (!open_) return Confirmation::CannotConfirm;
    const int answered = net_.TZNetConfirm(&transfer);
    if (answered == 1) return Confirmation::Confirmed;
    if (answered == 0) return Confirmation::NoAnswer;
    if (answered == -2) return Confirmation::CannotConfirm;
    open_ = false;
    net_.TZNetAbort();
    StoppedShort(transfer);
  }

  void Close(Transfer& transfer) override {
    if (!open_) return;
    if (queriesOnly_) {
      open_ = false;
      net_.TZNetHangUp();
      return;
    }
    transfer.Sleep(afterSendWait_);
    open_ = false;
    if (net_.TZNetClose() != 0) StoppedShort(transfer);
  }

  // What the printer has not acknowledged is dropped at once.
  void Drop(Transfer&) noexcept override {
    if (!std::exchange(open_, false)) return;
    try {
      net_.TZNetAbort();
    } catch (...) {
      // The connection is gone either way.
    }
  }

 private:
  // The library has dropped what the printer did not take, so the
  // transfer counts what went out.
  [[noreturn]] void StoppedShort(const Transfer& transfer) const {
    const int err = net_.LastSendError();
    if (err == ETIMEDOUT && transfer.StallLimit().count() > 0)
      throw ESendStalled("Network", Description().target, transfer.Sent(),
                         TotalOf(transfer, sentBefore_, lastLength_), transfer.StallLimit());
    const auto delivered = static_cast<uint64_t>(std::max(net_.BytesDelivered(), 0));
    // A reset once the bytes were acknowledged: the printer's stack took
    // them, but the printer need not have read them.
    if (err == ECONNRESET || err == EPIPE)
      throw AppError(
          std::string("Network send failed (") + std::strerror(err) + "): at most " +
              std::to_string(delivered) + " of " + std::to_string(lastLength_) + " bytes reached the printer",
          SystemFailureText("cannot send to " + Description().target, err) +
              "; the printer reset the connection having taken at most " + std::to_string(delivered) +
              " of " + std::to_string(lastLength_) + " bytes. " + kCutShortAdvice);
    throw AppError(
        std::string("Network send failed (") + std::strerror(err) + "): " + SentCount(delivered, lastLength_),
        SystemFailureText("cannot send to " + Description().target, err) + "; " +
            SentCountText(delivered, lastLength_));
  }

  NetLibrary& net_;
  std::string address_;
  std::chrono::milliseconds afterSendWait_;
  bool queriesOnly_;
  bool open_ = false;
  uint64_t lastLength_ = 0;
  uint64_t sentBefore_ = 0;
};
}  // namespace

std::unique_ptr<Connection> MakeDeviceFileConnection(const std::string& portName, const DeviceMap& devices,
                                                     bool readBack) {
  return std::make_unique<DeviceFileConnection>(portName, devices, readBack);
}

std::unique_ptr<Connection> MakeSerialConnection(TComPort& cp, const std::string& portName, int rate,
                                                 const DeviceMap& devices) {
  return std::make_unique<SerialConnection>(cp, portName, rate, devices);
}

std::unique_ptr<Connection> MakeNetworkConnection(NetLibrary& net, const std::string& address,
                                                  std::chrono::milliseconds afterSendWait,
                                                  const DeviceMap& devices, bool queriesOnly) {
  return std::make_unique<NetworkConnection>(net, address, afterSendWait, devices, queriesOnly);
}

}  // namespace printset
