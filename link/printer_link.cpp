#include "link/printer_link.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "link/baudrate.h"
#include "link/comport.h"
#include "link/devicefile.h"
#include "link/transfer.h"
#include "link/vovarid.h"

namespace printset {

namespace {
std::string SentCount(uint64_t sent, uint64_t total) {
  return std::to_string(sent) + " of " + std::to_string(total) + " bytes sent";
}

[[noreturn]] void SerialTimedOut(uint64_t sent, uint64_t total) {
  throw AppError("Serial write timed out (the printer held the line): " + SentCount(sent, total));
}

[[noreturn]] void NetworkStoppedShort(int err, uint64_t sent, uint64_t total) {
  if (err == ETIMEDOUT)
    throw AppError("Network send stalled (the printer took no data for " +
                   std::to_string(timeouts::kNetSendSeconds) + " s): " + SentCount(sent, total));
  throw AppError(std::string("Network send failed (") + std::strerror(err) + "): " + SentCount(sent, total));
}
}  // namespace

Channel ChannelOfIndex(int portIndex) {
  using namespace port_list;
  if (portIndex == kLpt1 || portIndex == kLpt2) return Channel::Parallel;
  if (portIndex >= kCom1 && portIndex <= kCom8) return Channel::Serial;
  if (portIndex == kEthernet) return Channel::Network;
  return Channel::None;
}

ChannelChoice ReadChannelChoice(const ChannelSelectors& selectors, NameSource names) {
  const bool shown = names == NameSource::ShownText;
  ChannelChoice choice;
  choice.portIndex = selectors.PortIndex();
  choice.portText = selectors.PortText();
  choice.portName = shown ? choice.portText : selectors.PortEntryText();
  choice.rateText = shown ? selectors.RateText() : selectors.RateEntryText();
  choice.address = selectors.IPString();
  return choice;
}

PrinterLink::PrinterLink(const DeviceMap& devices, NetLibrary& net, TComPort& cp)
    : devices_(devices), net_(net), cp_(cp) {}

SendOutcome PrinterLink::SendToPrinter(const ByteString& bytes, const ChannelChoice& choice,
                                       const SendOptions& options, Transfer& transfer) {
  if (options.portCheck == PortCheck::First && choice.portText.empty()) return SendOutcome::PortCheckRefused;

  switch (choice.channel()) {
    case Channel::None:
      return SendOutcome::NothingSent;

    case Channel::Parallel:
      WriteBufferToFile(choice.portName, bytes, devices_, &transfer);
      return SendOutcome::SentParallel;

    case Channel::Serial: {
      LinkSession port(*this, choice, transfer);
      port.Write(bytes);
      port.Close();
      return SendOutcome::SentSerial;
    }

    case Channel::Network:
      return SendNetwork(bytes, choice, options.afterSendWait, transfer);
  }
  return SendOutcome::NothingSent;
}

SendOutcome PrinterLink::SendNetwork(const ByteString& bytes, const ChannelChoice& choice,
                                     std::chrono::milliseconds afterSendWait, Transfer& transfer) {
  networkAddress_ = choice.address;
  const int length = static_cast<int>(bytes.size());
  if (net_.TZNetOpen(networkAddress_.c_str(), timeouts::kNetConnectSeconds, timeouts::kNetSendSeconds,
                     &transfer) != 1)
    return SendOutcome::ConnectFailed;
  int sent = 0;
  int closed = 0;
  try {
    transfer.Sleep(timeouts::kNetAfterConnect);
    sent = net_.TZNetSend(bytes.data(), length, &transfer);
    if (sent == length) transfer.Sleep(afterSendWait);
    closed = net_.TZNetClose();
  } catch (...) {
    net_.TZNetClose();
    throw;
  }
  if (sent != length || closed != 0)
    NetworkStoppedShort(net_.LastSendError(), static_cast<uint64_t>(net_.BytesDelivered()), bytes.size());
  return SendOutcome::SentNetwork;
}

SendOutcome PrinterLink::SendCopies(const ChannelChoice& choice, int copies,
                                    const std::function<ByteString(int)>& copyBytes,
                                    const std::function<void(int)>& afterCopy, Transfer& transfer) {
  switch (choice.channel()) {
    case Channel::None:
      return SendOutcome::NothingSent;

    case Channel::Parallel:
    case Channel::Serial: {
      LinkSession port(*this, choice, transfer);
      for (int i = 1; i <= copies; ++i) {
        port.Write(copyBytes(i));
        afterCopy(i);
      }
      port.Close();
      return choice.channel() == Channel::Parallel ? SendOutcome::SentParallel : SendOutcome::SentSerial;
    }

    case Channel::Network:
      for (int i = 1; i <= copies; ++i) {
        const SendOutcome outcome = SendNetwork(copyBytes(i), choice, timeouts::kNetAfterSend, transfer);
        if (outcome != SendOutcome::SentNetwork) return outcome;
        afterCopy(i);
      }
      return SendOutcome::SentNetwork;
  }
  return SendOutcome::NothingSent;
}

ByteString PrinterLink::ExchangeStatus(const ChannelChoice& choice, const ByteString& query,
                                       Transfer& transfer) {
  if (choice.channel() != Channel::Serial) throw std::logic_error("the status check needs a serial port");
  LinkSession port(*this, choice, transfer);
  ByteString reply;
  for (int cycle = 0; cycle < timeouts::kStatusCycles; ++cycle) {
    port.Write(query);
    // The read never waits, so this is all the time the printer gets.
    if (statusReplyWait_)
      statusReplyWait_(cp_, transfer);
    else
      transfer.Sleep(timeouts::kStatusReplyWait);
    reply += port.Read(1);
    transfer.Sleep(timeouts::kStatusAfterReadWait);
  }
  port.Close();
  return reply;
}

void PrinterLink::WriteFile(const std::string& name, const ByteString& bytes, Transfer& transfer) {
  WriteBufferToFile(name, bytes, devices_, &transfer);
}

LinkSession::LinkSession(PrinterLink& link, const ChannelChoice& choice, Transfer& transfer)
    : link_(link), transfer_(transfer), channel_(choice.channel()) {
  if (channel_ == Channel::Parallel) {
    parallel_ = new HeldDeviceFile(choice.portName, link_.Devices(), &transfer_);
  } else if (channel_ == Channel::Serial) {
    TComPort& cp = link_.ComPort();
    cp.SetPort(choice.SerialPortName());
    cp.SetBaudRate(BaudRateFromText(choice.rateText));
    cp.Open();
  } else {
    throw std::logic_error("a held-open port is parallel or serial");
  }
  open_ = true;
}

LinkSession::~LinkSession() {
  // A port left open would carry one failure into the next send; the error
  // that brought us here is the one reported, never a failing close's.
  try {
    Close();
  } catch (...) {
  }
  delete parallel_;
}

void LinkSession::Write(const ByteString& bytes) {
  if (channel_ == Channel::Parallel) return parallel_->Write(bytes);
  TComPort& cp = link_.ComPort();
  const int written = cp.WriteStr(bytes, &transfer_);
  if (written < static_cast<int>(bytes.size())) {
    // Close drops what the driver still holds: that never went out.
    const int queued = cp.QueuedOutput();
    SerialTimedOut(written > queued ? written - queued : 0, bytes.size());
  }
}

ByteString LinkSession::Read(int count) {
  if (channel_ != Channel::Serial) return {};
  return link_.ComPort().ReadStr(count);
}

void LinkSession::Close() {
  if (!open_) return;
  open_ = false;
  if (channel_ == Channel::Parallel) return parallel_->Close();
  TComPort& cp = link_.ComPort();
  // Output still queued is dropped by the close (held up by XOFF, or a
  // cancel): it never reaches the printer.
  transfer_.Uncount(static_cast<uint64_t>(cp.QueuedOutput()));
  cp.Close();
}

}  // namespace printset
