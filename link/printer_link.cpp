/*
 * Sends jobs to the printer and asks it questions over a parallel device file, a serial port or
 * the network. Connect makes each channel's Connection, and a LinkSession opens it and holds it
 * for the writes and reads. SendToPrinter, SendCopies and the readings turn a refused connection
 * (EConnectFailed) into the ConnectFailed outcome and keep its text; any other error goes to the
 * caller. The link also remembers the last connection made, the last network address and the last
 * send's delivery proof, for the reports.
 */
#include "link/printer_link.h"

#include <stdexcept>
#include <utility>

#include "link/comport.h"
#include "link/devicefile.h"
#include "link/stall.h"
#include "link/transfer.h"

namespace printset {

namespace {
// Callers rule out None first: any channel not Parallel or Serial counts as a network send here.
SendOutcome Sent(Channel channel) {
  if (channel == Channel::Parallel) return SendOutcome::SentParallel;
  if (channel == Channel::Serial) return SendOutcome::SentSerial;
  return SendOutcome::SentNetwork;
}
}  // namespace

// Call this on the thread that owns the selectors. With ShownText the port name and rate come from
// what the lists show; otherwise from the selected entries, which are empty when nothing is
// selected.
ChannelChoice ReadChannelChoice(const ChannelSelectors& selectors, NameSource names) {
  const bool shown = names == NameSource::ShownText;
  ChannelChoice choice;
  choice.portIndex = selectors.PortIndex();
  choice.portText = selectors.PortText();
  choice.portName = shown ? choice.portText : selectors.PortEntryText();
  choice.rateText = shown ? selectors.RateText() : selectors.RateEntryText();
  choice.rate = BaudRateFromText(choice.rateText);
  choice.address = selectors.IPString();
  return choice;
}

PrinterLink::PrinterLink(const DeviceMap& devices, NetLibrary& net, TComPort& cp)
    : devices_(devices), net_(net), cp_(cp) {}

std::unique_ptr<Connection> PrinterLink::Connect(const ChannelChoice& choice, const SendOptions& options) {
  std::unique_ptr<Connection> connection;
  // A connector replaces all three channel makers, and whatever it returns, even null, is used.
  if (connector_) {
    connection = connector_(choice, options);
  } else {
    switch (choice.channel()) {
      case Channel::None:
        break;
      case Channel::Parallel:
        connection = MakeDeviceFileConnection(choice.portName, devices_, options.readBack);
        break;
      case Channel::Serial:
        connection = MakeSerialConnection(cp_, choice.SerialPortName(), choice.BaudRate(), devices_);
        break;
      case Channel::Network:
        // Set before the connection opens, so NetworkAddress names the attempt even when it is
        // refused.
        networkAddress_ = choice.address;
        connection =
            MakeNetworkConnection(net_, choice.address, options.afterSendWait, devices_, options.queriesOnly);
        break;
    }
  }
  // Nothing is recorded for no port, so the previous description stays.
  if (connection) lastConnection_ = connection->Description();
  return connection;
}

ENotRead::ENotRead(const std::string& where, std::chrono::milliseconds limit)
    : AppError("The printer did not read the job: it answered no status query for " + SecondsText(limit) +
                   " s after the last byte",
               "the printer at " + where + " did not read the job: no answer to a status query for " +
                   SecondsText(limit) + " s after the last byte, though it answers one on its own") {}

namespace {
// A stall limit of zero or less means the transfer has none, so the default limit is quoted.
std::chrono::milliseconds ConfirmLimit(const Transfer& transfer) {
  return transfer.StallLimit().count() > 0 ? transfer.StallLimit() : timeouts::kStallLimit;
}
}  // namespace

DeliveryProof PrinterLink::AfterNoAnswer(const ChannelChoice& choice, Transfer& transfer,
                                         const std::string& where) {
  // A printer that answers a status query on a connection of its own has
  // had its chance and did not read the job; one that answers none cannot
  // say either way.
  const uint64_t before = transfer.Sent();
  // The status query's bytes are counted by the transfer and then taken off again. If Sent() was
  // 1000 and the query adds 4, Uncount(4) brings it back to 1000, so the job's count holds.
  const Reading<PrinterStatus> status = ReadStatus(choice, transfer);
  transfer.Uncount(transfer.Sent() - before);
  // The job went out whole: a refused question does not make it a refused send.
  if (status.outcome == SendOutcome::ConnectFailed) {
    // ReadStatus stored the refusal's text, but the send itself went out, so LastConnectError must
    // stay empty.
    lastConnectError_.clear();
    return {DeliveryProof::Unconfirmed,
            "the printer refused a connection for a status query, so it cannot "
            "confirm the job"};
  }
  // Any first status byte shows the printer can answer, so its silence after the job means it did
  // not read it. This throws rather than returning a proof.
  if (status.answer.replies[0]) throw ENotRead(where, ConfirmLimit(transfer));
  return {DeliveryProof::Unconfirmed, "the printer answers no status query, so it cannot confirm the job"};
}

SendOutcome PrinterLink::SendToPrinter(const ByteString& bytes, const ChannelChoice& choice,
                                       const SendOptions& options, Transfer& transfer) {
  lastConnectError_.clear();
  lastProof_ = {};
  // The port check comes before the channel test, so an empty port text refuses the send even when
  // a position is selected.
  if (options.portCheck == PortCheck::First && choice.portText.empty()) return SendOutcome::PortCheckRefused;
  if (choice.channel() == Channel::None) return SendOutcome::NothingSent;
  try {
    SendOptions opened = options;
    // Confirming reads the printer's answer, so confirm also opens the connection for reading
    // back.
    opened.readBack = options.readBack || options.confirm;
    LinkSession session(*this, choice, transfer, opened);
    session.Write(bytes);
    // Read before the session ends, because AfterNoAnswer needs the target after the Drop.
    const std::string where = session.Connected().Description().target;
    // Without confirm this goes to CannotConfirm, which only closes and leaves lastProof_ at
    // NotAsked.
    switch (options.confirm ? session.Connected().Confirm(transfer) : Confirmation::CannotConfirm) {
      case Confirmation::Confirmed:
        lastProof_.state = DeliveryProof::Confirmed;
        session.Close();
        break;
      case Confirmation::NoAnswer:
        // The job's connection is dropped before the status query opens a connection of its own.
        session.Drop();
        lastProof_ = AfterNoAnswer(choice, transfer, where);
        break;
      case Confirmation::CannotConfirm:
        session.Close();
        if (options.confirm) lastProof_ = {DeliveryProof::Unconfirmed, "the channel reads nothing back"};
        break;
    }
  } catch (const EConnectFailed& e) {
    lastConnectError_ = e.ShellText();
    return SendOutcome::ConnectFailed;
  }
  return Sent(choice.channel());
}

SendOutcome PrinterLink::SendCopies(const ChannelChoice& choice, int copies,
                                    const std::function<ByteString(int)>& copyBytes,
                                    const std::function<void(int)>& afterCopy, Transfer& transfer) {
  lastConnectError_.clear();
  if (choice.channel() == Channel::None) return SendOutcome::NothingSent;
  // The printer's network port takes one job per connection.
  const bool connectionPerCopy = choice.channel() == Channel::Network;
  try {
    // A port is opened (and a file standing for it emptied) even for no copy.
    std::optional<LinkSession> session;
    // Opened before the loop, so copies of 0 still opens the port and closes it again.
    if (!connectionPerCopy) session.emplace(*this, choice, transfer);
    for (int i = 1; i <= copies; ++i) {
      if (!session) session.emplace(*this, choice, transfer);
      session->Write(copyBytes(i));
      if (connectionPerCopy) {
        session->Close();
        session.reset();
      }
      // A refusal on a later copy returns ConnectFailed after afterCopy has already run for the
      // earlier copies.
      afterCopy(i);
    }
    if (session) session->Close();
  } catch (const EConnectFailed& e) {
    lastConnectError_ = e.ShellText();
    return SendOutcome::ConnectFailed;
  }
  return Sent(choice.channel());
}

ByteString PrinterLink::ExchangeStatus(const ChannelChoice& choice, const ByteString& query,
                                       Transfer& transfer) {
  // Any channel but serial is a caller's mistake, not a connection failure.
  if (choice.channel() != Channel::Serial) throw std::logic_error("the status check needs a serial port");
  LinkSession port(*this, choice, transfer);
  ByteString reply;
  // Each cycle adds at most one byte, and a silent cycle adds nothing.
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

template <typename Ask>
auto PrinterLink::AskOnConnection(const ChannelChoice& choice, Transfer& transfer, Ask ask) {
  lastConnectError_.clear();
  // The answer type is whatever `ask` returns; with no port the outcome stays NothingSent.
  Reading<decltype(ask(std::declval<Connection&>()))> reading;
  if (choice.channel() == Channel::None) return reading;
  try {
    // readBack lets the answers be read, and queriesOnly keeps the close from waiting.
    LinkSession session(*this, choice, transfer, {.readBack = true, .queriesOnly = true});
    reading.answer = ask(session.Connected());
    session.Close();
  } catch (const EConnectFailed& e) {
    lastConnectError_ = e.ShellText();
    reading.outcome = SendOutcome::ConnectFailed;
    return reading;
  }
  // Unanswered queries do not count as a failure: the outcome is the channel's sent value, and the
  // gaps show in the answer.
  reading.outcome = Sent(choice.channel());
  return reading;
}

Reading<PrinterStatus> PrinterLink::ReadStatus(const ChannelChoice& choice, Transfer& transfer,
                                               const AnswerWindows& windows) {
  // Each reading builds a fresh AnswerClock, so reply times measured on one connection never
  // shorten the windows of the next.
  return AskOnConnection(choice, transfer, [&](Connection& c) {
    AnswerClock clock(windows);
    return QueryStatus(c, transfer, clock);
  });
}

Reading<PrinterIdentity> PrinterLink::ReadIdentity(const ChannelChoice& choice, Transfer& transfer,
                                                   const AnswerWindows& windows) {
  return AskOnConnection(choice, transfer, [&](Connection& c) {
    AnswerClock clock(windows);
    return QueryIdentity(c, transfer, clock);
  });
}

Reading<PrinterCounters> PrinterLink::ReadCounters(const ChannelChoice& choice, Transfer& transfer,
                                                   const AnswerWindows& windows) {
  return AskOnConnection(choice, transfer, [&](Connection& c) {
    AnswerClock clock(windows);
    return QueryCounters(c, transfer, clock);
  });
}

Reading<PrinterHealth> PrinterLink::ReadHealth(const ChannelChoice& choice, Transfer& transfer,
                                               const AnswerWindows& windows, const HealthQueries& queries) {
  return AskOnConnection(choice, transfer, [&](Connection& c) {
    AnswerClock clock(windows);
    return QueryHealth(c, transfer, clock, queries);
  });
}

// This goes through the device map directly, not through Connect, so LastConnection and
// LastConnectError stay as they were.
void PrinterLink::WriteFile(const std::string& name, const ByteString& bytes, Transfer& transfer) {
  WriteBufferToFile(name, bytes, devices_, &transfer);
}

LinkSession::LinkSession(PrinterLink& link, const ChannelChoice& choice, Transfer& transfer,
                         const SendOptions& options)
    : transfer_(transfer), connection_(link.Connect(choice, options)) {
  // Connect gives no connection only for no port, or when a connector returns none.
  if (!connection_) throw std::logic_error("a session needs a port");
  try {
    // A constructor that throws gets no destructor call, so this catch is the only cleanup of a
    // half-done open.
    connection_->Open(transfer_);
  } catch (...) {
    // Whatever the open got done (a connection made, then a cancel) goes.
    connection_->Drop(transfer_);
    throw;
  }
}

LinkSession::~LinkSession() {
  // Close and Drop set ended_, so a connection is never ended twice.
  if (ended_) return;
  // A port left open would carry one failure into the next send; the error
  // that brought us here is the one reported, never a failing close's.
  if (transfer_.Cancelled()) {
    connection_->Drop(transfer_);
    return;
  }
  // This can run while another exception unwinds, where a second throw would end the program, so a
  // failing close is swallowed.
  try {
    connection_->Close(transfer_);
  } catch (...) {
  }
}

void LinkSession::Write(const ByteString& bytes) { connection_->Write(bytes, transfer_); }

ByteString LinkSession::Read(int count, std::chrono::milliseconds timeout) {
  // A count of zero or less returns nothing without touching the connection.
  return count > 0 ? connection_->Read(static_cast<size_t>(count), timeout, transfer_) : ByteString();
}

void LinkSession::Close() {
  // Set first, so a Close that throws is not retried by the destructor.
  ended_ = true;
  connection_->Close(transfer_);
}

void LinkSession::Drop() {
  ended_ = true;
  connection_->Drop(transfer_);
}

}  // namespace printset
