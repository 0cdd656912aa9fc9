#pragma once
// How a user names a printer's channel, wherever it is written: a port
// name (--port COM3, an inventory's "COM3"), a device path, an IPv4 address
// or a host name with an optional TCP port, and the serial rate. The
// command line and the fleet's inventory both read their targets here, so
// both take and refuse the same texts with the same words.
#include <optional>
#include <string>

#include "link/ports.h"
#include "link/printer_link.h"

namespace printset {

// The port of that name, letters in either case; none for another text.
const PortEntry* PortNamed(const std::string& name);

// "LPT1|LPT2|COM1|…|Ethernet" and "2400|4800|…", for messages.
std::string PortList();
std::string RateList();

// An address the network library connects to: an IPv4 address without
// leading zeros, and not 0.x.x.x, which names this host. A dry run refuses
// what the run would.
bool IsPrinterAddress(const std::string& text);

// A host name as people write one: labels of letters, digits and hyphens
// between dots, and not a number in any of the forms the resolver reads as
// an address ("127.1", "0x7f000001"), which are refused as addresses.
bool IsHostName(const std::string& text);

// A printer's channel as a target names it.
struct PrinterTarget {
  std::string port;    // the port's name: "Ethernet", "COM3", "LPT1"
  std::string device;  // a device path the target names, in place of the port's
  std::string host;    // a host name as written; `address` is what it resolved to
  std::string address;
  int netPort = kDefaultNetPort;
  std::string baud = kDefaultBaud;
  // The port is the default, which the user never named.
  bool defaultPort = false;

  // The choice the link sends over. A device path stands as the port's
  // text, so that messages name the path the user wrote; a default port is
  // named as the default.
  ChannelChoice Choice() const;
  // The printer the target reaches, whatever way it is written.
  std::string Key() const;
};

// "10.0.0.5", "10.0.0.5:9100", "till-3.shop:9100", "COM3" or "com3",
// "/dev/ttyUSB0": the target, or none with `error` saying which part is
// wrong (a TCP port of 0 is a bad port, not a bad address). `baud`: the
// serial rate given with it, which makes any device path a serial port
// (/dev/pts/3, a /dev/serial/by-id/ link) and is refused for anything that
// is not serial. A host name is only read here; ResolveHost looks it up.
std::optional<PrinterTarget> ParseTarget(const std::string& target, const std::optional<std::string>& baud,
                                         std::string& error);

// Looks up the target's host name once, through the system's resolver
// (its hosts file, then DNS where the machine has it), for an IPv4
// address; a target without one is left as it is. False with `error`
// naming the host and why.
bool ResolveHost(PrinterTarget& target, std::string& error);

// The channel options of a single action's command line.
struct TargetOptions {
  std::optional<std::string> port, baud, ip;
};
// The target they name: --port (LPT1 without it, Ethernet with --ip
// alone), --baud on a COM port only, --ip a printer's IPv4 address or a
// host name, looked up now (the factory address without --ip). None with
// `error` naming the option that is wrong.
std::optional<PrinterTarget> TargetOfOptions(const TargetOptions& options, std::string& error);

}  // namespace printset
