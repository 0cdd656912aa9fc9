#pragma once
// The one way out to the printer. Every window's bytes, the test page's
// copies, the status exchange and the exports leave through here; the link
// shows nothing, it returns what happened or raises the channel's error.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "core/bytes.h"
#include "link/timeouts.h"

namespace printset {

class DeviceMap;
class HeldDeviceFile;
class NetLibrary;
class TComPort;
class Transfer;

enum class SendOutcome {
  NothingSent,       // no port selected
  PortCheckRefused,  // the port check found no port text: the window shows the notice
  SentParallel,
  SentSerial,
  SentNetwork,
  ConnectFailed,  // the printer refused the connection: the window shows "Connect error"
};

// The ways out to a printer.
enum class Channel { None, Parallel, Serial, Network };

// Positions in the port list: LPT1, LPT2, COM1 … COM8, Ethernet.
namespace port_list {
inline constexpr int kLpt1 = 0;
inline constexpr int kLpt2 = 1;
inline constexpr int kCom1 = 2;
inline constexpr int kCom3 = 4;
inline constexpr int kCom8 = 9;
inline constexpr int kEthernet = 10;
}  // namespace port_list

// The channel of a port-list position; None for no entry (-1).
Channel ChannelOfIndex(int portIndex);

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

  Channel channel() const { return ChannelOfIndex(portIndex); }
  // "COM1" … "COM8", from the position alone.
  std::string SerialPortName() const { return "COM" + std::to_string(portIndex - port_list::kCom1 + 1); }
};
ChannelChoice ReadChannelChoice(const ChannelSelectors& selectors, NameSource names);

enum class PortCheck { Skip, First };

struct SendOptions {
  // First: an empty port text refuses the send (PortCheckRefused).
  PortCheck portCheck = PortCheck::Skip;
  // The network wait after sending.
  std::chrono::milliseconds afterSendWait = timeouts::kNetAfterSend;
};

inline constexpr const char* kNoticeText = "NOTICE:Please select the correct communication port!";
inline constexpr const char* kConnectError = "Connect error";

class PrinterLink {
 public:
  // All three must outlive the link.
  PrinterLink(const DeviceMap& devices, NetLibrary& net, TComPort& cp);

  // Opens the chosen channel, writes every byte, closes it again. Raises the
  // channel's error; a send that stops short (a serial write out of time, a
  // network peer that stalls or resets) raises an error that says how many
  // bytes went out. Cancelled through the transfer: ESendCancelled.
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

  // An export: the bytes to a file (or a port's device), created or emptied.
  void WriteFile(const std::string& name, const ByteString& bytes, Transfer& transfer);

  // The address of the last network send.
  const std::string& NetworkAddress() const { return networkAddress_; }
  const DeviceMap& Devices() const { return devices_; }
  TComPort& ComPort() { return cp_; }

 private:
  SendOutcome SendNetwork(const ByteString& bytes, const ChannelChoice& choice,
                          std::chrono::milliseconds afterSendWait, Transfer& transfer);

  const DeviceMap& devices_;
  NetLibrary& net_;
  TComPort& cp_;
  std::string networkAddress_;
  StatusReplyWait statusReplyWait_;
};

// One parallel or serial port held open for several writes and reads.
// Closed by Close() or, without raising, by the destructor.
class LinkSession {
 public:
  LinkSession(PrinterLink& link, const ChannelChoice& choice, Transfer& transfer);
  ~LinkSession();
  LinkSession(const LinkSession&) = delete;
  LinkSession& operator=(const LinkSession&) = delete;

  // Every byte, or an error that says how many went out.
  void Write(const ByteString& bytes);
  // What has arrived, at most count bytes; serial ports only.
  ByteString Read(int count);
  void Close();

 private:
  PrinterLink& link_;
  Transfer& transfer_;
  Channel channel_;
  HeldDeviceFile* parallel_ = nullptr;
  bool open_ = false;
};

}  // namespace printset
