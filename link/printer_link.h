#pragma once
// The one way out to the printer. Every window's bytes, the test page's
// copies, the status exchange and the exports leave through here; the link
// shows nothing, it returns what happened or raises the channel's error.
#include <functional>
#include <optional>

#include "link/baudrate.h"
#include "link/connection.h"
#include "link/printer_status.h"

namespace printset {

enum class SendOutcome {
  NothingSent,       // no port selected
  PortCheckRefused,  // the port check found no port text: the window shows the notice
  SentParallel,
  SentSerial,
  SentNetwork,
  ConnectFailed,  // the printer refused the connection: the window shows "Connect error"
};

// Where the device name and the rate text come from: the main window's own
// handlers read the selected entries, the other windows the shown texts.
enum class NameSource { SelectedEntry, ShownText };

// What the main window's selectors show at the moment of a send.
class ChannelSelectors {
 public:
  virtual ~ChannelSelectors() = default;
  virtual int PortIndex() const = 0;              // selected entry of dk, -1 for none
  virtual std::string PortText() const = 0;       // text dk shows
  virtual std::string PortEntryText() const = 0;  // text of the selected entry, empty for none
  virtual std::string RateText() const = 0;       // text sd shows
  virtual std::string RateEntryText() const = 0;  // text of the selected entry of sd, empty for none
  virtual std::string IPString() const = 0;       // the address IPE holds
};

// The channel a click asks for, read from the selectors on the interface
// thread so that the sending thread never touches a control.
struct ChannelChoice {
  int portIndex = -1;
  std::string portText;  // what the port list shows (the port check reads it)
  std::string portName;  // the parallel device's name, "LPT1" or "LPT2"
  std::string rateText;
  std::string address;
  // The rate rateText names, read once with the choice; 0 for a choice
  // made by hand, which BaudRate() then reads from rateText.
  int rate = 0;

  Channel channel() const { return ChannelOfIndex(portIndex); }
  // "COM1" … "COM8", from the position alone.
  std::string SerialPortName() const {
    const PortEntry* entry = PortAt(portIndex);
    return entry ? std::string(entry->text) : std::string();
  }
  int BaudRate() const { return rate > 0 ? rate : BaudRateFromText(rateText); }
};
ChannelChoice ReadChannelChoice(const ChannelSelectors& selectors, NameSource names);

enum class PortCheck { Skip, First };

struct SendOptions {
  // First: an empty port text refuses the send (PortCheckRefused).
  PortCheck portCheck = PortCheck::Skip;
  // The network wait after sending.
  std::chrono::milliseconds afterSendWait = timeouts::kNetAfterSend;
  // The printer's answers are read too: a device file is opened both ways.
  bool readBack = false;
  // Only queries go out (a reading): the close waits for nothing.
  bool queriesOnly = false;
  // After the last byte the printer is asked whether it has read the job
  // (a real-time status query); LastProof says what came of it.
  bool confirm = false;
};

// What is known of a send that went out whole.
struct DeliveryProof {
  enum State {
    NotAsked,     // no confirmation was asked for
    Confirmed,    // the printer answered after the last byte
    Unconfirmed,  // sent whole, but the printer could not say it read it: `why`
  } state = NotAsked;
  std::string why;
};

// The printer answers status queries but did not answer the one after the
// job within the stall limit: it did not read the job.
class ENotRead : public AppError {
 public:
  ENotRead(const std::string& where, std::chrono::milliseconds limit);
};

// What a reading came to: the printer's answer, and how its connection went
// (ConnectFailed: refused, as a send's is; NothingSent: no port selected).
template <class Answer>
struct Reading {
  SendOutcome outcome = SendOutcome::NothingSent;
  Answer answer{};
};

inline constexpr const char* kNoticeText = "NOTICE:Please select the correct communication port!";

class PrinterLink {
 public:
  // All three must outlive the link.
  PrinterLink(const DeviceMap& devices, NetLibrary& net, TComPort& cp);

  // Opens the chosen channel, writes every byte, closes it again. Raises the
  // channel's error; a send that stops short (a serial write out of time, a
  // network peer that resets, a printer that took no byte for the
  // transfer's stall limit: ESendStalled) raises an error that says how
  // many bytes went out. Cancelled through the transfer: ESendCancelled, and
  // what printset still had queued for the printer is dropped.
  SendOutcome SendToPrinter(const ByteString& bytes, const ChannelChoice& choice, const SendOptions& options,
                            Transfer& transfer);

  // `copies` byte strings made by copyBytes(1 … copies) on one open port;
  // afterCopy(i) runs once copy i has gone out. Ethernet gets one connection
  // per copy and stops at the first that is refused.
  SendOutcome SendCopies(const ChannelChoice& choice, int copies,
                         const std::function<ByteString(int)>& copyBytes,
                         const std::function<void(int)>& afterCopy, Transfer& transfer);

  // The status check on a serial port: five times the query, the printer's
  // time to answer, and a one-byte read, on one open port. Returns the
  // replies, 0 to 5 bytes.
  ByteString ExchangeStatus(const ChannelChoice& choice, const ByteString& query, Transfer& transfer);

  // The status exchange's wait for each reply: the printer's 30 ms. Tests
  // that play the printer on a busy machine wait for its answer instead.
  using StatusReplyWait = std::function<void(TComPort&, Transfer&)>;
  void SetStatusReplyWait(StatusReplyWait wait) { statusReplyWait_ = std::move(wait); }

  // The real-time status (DLE EOT 1 … 4) and the identity (GS I) on the
  // chosen channel, on one connection: a query left unanswered within the
  // time-outs is "no answer". No port selected: nothing is asked. Raises
  // the channel's errors; a refused connection is the outcome
  // ConnectFailed, as a send's is.
  Reading<PrinterStatus> ReadStatus(const ChannelChoice& choice, Transfer& transfer,
                                    const AnswerWindows& windows = {});
  Reading<PrinterIdentity> ReadIdentity(const ChannelChoice& choice, Transfer& transfer,
                                        const AnswerWindows& windows = {});
  // The maintenance counters (GS g 2), the same way.
  Reading<PrinterCounters> ReadCounters(const ChannelChoice& choice, Transfer& transfer,
                                        const AnswerWindows& windows = {});
  // The status, then the identity and counters asked for, the same way.
  Reading<PrinterHealth> ReadHealth(const ChannelChoice& choice, Transfer& transfer,
                                    const AnswerWindows& windows, const HealthQueries& queries);

  // An export: the bytes to a file (or a port's device), created or emptied.
  void WriteFile(const std::string& name, const ByteString& bytes, Transfer& transfer);

  // The connection of a choice, not yet open; none for no port selected.
  std::unique_ptr<Connection> Connect(const ChannelChoice& choice, const SendOptions& options = {});
  // Makes the connections in place of the channels (tests: a recording one).
  using Connector = std::function<std::unique_ptr<Connection>(const ChannelChoice&, const SendOptions&)>;
  void SetConnector(Connector connector) { connector_ = std::move(connector); }
  // What the last connection made led to, for the reports; none since Forget.
  const std::optional<ConnectionInfo>& LastConnection() const { return lastConnection_; }
  void ForgetLastConnection() { lastConnection_.reset(); }

  // Why the last send or reading came to ConnectFailed, as the command line
  // says it ("cannot connect to 127.0.0.1:9100: Connection refused"); empty
  // after any other outcome.
  const std::string& LastConnectError() const { return lastConnectError_; }

  // What the last SendToPrinter knows of its delivery.
  const DeliveryProof& LastProof() const { return lastProof_; }

  // The address of the last network send.
  const std::string& NetworkAddress() const { return networkAddress_; }
  const DeviceMap& Devices() const { return devices_; }

 private:
  DeliveryProof AfterNoAnswer(const ChannelChoice& choice, Transfer& transfer, const std::string& where);
  // Queries on the choice's connection, opened for reading back.
  template <typename Ask>
  auto AskOnConnection(const ChannelChoice& choice, Transfer& transfer, Ask ask);

  const DeviceMap& devices_;
  NetLibrary& net_;
  TComPort& cp_;
  Connector connector_;
  std::optional<ConnectionInfo> lastConnection_;
  std::string networkAddress_;
  std::string lastConnectError_;
  DeliveryProof lastProof_;
  StatusReplyWait statusReplyWait_;
};

// One connection held open for several writes and reads. Closed by Close()
// or, without raising, by the destructor; after a cancel the destructor
// drops what is still queued for the printer.
class LinkSession {
 public:
  LinkSession(PrinterLink& link, const ChannelChoice& choice, Transfer& transfer,
              const SendOptions& options = {});
  ~LinkSession();
  LinkSession(const LinkSession&) = delete;
  LinkSession& operator=(const LinkSession&) = delete;

  // Every byte, or an error that says how many went out.
  void Write(const ByteString& bytes);
  // What has arrived, at most count bytes, waiting up to `timeout` for it.
  ByteString Read(int count, std::chrono::milliseconds timeout = std::chrono::milliseconds(0));
  void Close();
  // Ends the connection at once: what the printer has not taken is dropped.
  void Drop();
  Connection& Connected() { return *connection_; }

 private:
  Transfer& transfer_;
  std::unique_ptr<Connection> connection_;
  bool ended_ = false;
};

}  // namespace printset
