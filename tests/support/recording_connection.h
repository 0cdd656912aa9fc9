#pragma once
// A connection that records what the printer link does with it instead of
// reaching a printer: the calls in order, the bytes written, and replies
// to hand out. Installed with PrinterLink::SetConnector(RecordInto(log)).
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/connection.h"
#include "link/printer_link.h"
#include "link/transfer.h"

struct ConnectionLog {
  // "open LPT1", "write 3", "read 1", "close", "drop", one per call.
  std::vector<std::string> calls;
  printset::ByteString written;
  // What the reads return in turn; nothing once they are used up.
  std::deque<printset::ByteString> replies;
  // The next this many opens are refused, as a printer's network port does.
  int refuseOpens = 0;
  // Runs inside each write once its bytes are counted (a cancel, an error).
  std::function<void(printset::Transfer&)> duringWrite;
};

class RecordingConnection : public printset::Connection {
 public:
  RecordingConnection(ConnectionLog& log, const printset::ChannelChoice& choice)
      : Connection({"recorded", choice.portText, choice.rate}), log_(log), port_(choice.portText) {}

  void Open(printset::Transfer&) override {
    log_.calls.push_back("open " + port_);
    if (log_.refuseOpens > 0) {
      --log_.refuseOpens;
      throw printset::EConnectFailed();
    }
    open_ = true;
  }
  void Write(const printset::ByteString& bytes, printset::Transfer& transfer) override {
    log_.calls.push_back("write " + std::to_string(bytes.size()));
    log_.written += bytes;
    transfer.Count(bytes.size());
    if (log_.duringWrite) log_.duringWrite(transfer);
    transfer.CheckCancelled();
  }
  printset::ByteString Read(size_t count, std::chrono::milliseconds, printset::Transfer&) override {
    log_.calls.push_back("read " + std::to_string(count));
    if (log_.replies.empty()) return {};
    printset::ByteString reply = log_.replies.front();
    log_.replies.pop_front();
    return reply;
  }
  void Close(printset::Transfer&) override {
    if (std::exchange(open_, false)) log_.calls.push_back("close");
  }
  void Drop(printset::Transfer&) noexcept override {
    if (std::exchange(open_, false)) log_.calls.push_back("drop");
  }

 private:
  ConnectionLog& log_;
  std::string port_;
  bool open_ = false;
};

inline printset::PrinterLink::Connector RecordInto(ConnectionLog& log) {
  return [&log](const printset::ChannelChoice& choice, const printset::SendOptions&) {
    return std::make_unique<RecordingConnection>(log, choice);
  };
}
