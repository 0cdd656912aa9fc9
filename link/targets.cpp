/*
 * Turns the printer the command line names into a PrinterTarget and checks names, addresses, TCP
 * ports and rates before any connection is made. The name comes either as one target word or as
 * --port, --ip and --baud. ParseTarget sorts a word into a device path, a named non-network port,
 * or a host name or IPv4 address with an optional TCP port. TargetOfOptions applies the options to
 * a named or default port. It also resolves a host name through ResolveHost, which refuses an
 * address that IsPrinterAddress would refuse. Key and Choice then give a parsed target's identity
 * and its channel choice.
 */
#include "link/targets.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/text.h"
#include "link/address.h"

namespace printset {

namespace {
// Serial devices by their names; a rate given with a path says so of any.
bool IsSerialDevice(const std::string& path) {
  // rfind(prefix, 0) == 0 tests whether the path starts with the prefix. With no rate given,
  // ParseTarget takes any other path as parallel.
  return path.rfind("/dev/tty", 0) == 0 || path.rfind("/dev/serial/", 0) == 0 ||
         path.rfind("/dev/rfcomm", 0) == 0 || path.rfind("/dev/pts/", 0) == 0;
}
}  // namespace

const PortEntry* PortNamed(const std::string& name) {
  // Names match in either ASCII case, so "com1" finds COM1. The first match in kPorts wins.
  for (const PortEntry& p : kPorts)
    if (AsciiUpper(std::string(p.text)) == AsciiUpper(name)) return &p;
  return nullptr;
}

std::string PortList() {
  std::string out;
  // Joins the entries with "|" and no separator at either end, e.g. "a|b|c".
  for (const PortEntry& p : kPorts) out += (out.empty() ? "" : "|") + std::string(p.text);
  return out;
}

std::string RateList() {
  std::string out;
  for (std::string_view r : kRates) out += (out.empty() ? "" : "|") + std::string(r);
  return out;
}

bool IsPrinterAddress(const std::string& text) {
  // On top of the IsIPv4 check, this refuses 0.x.x.x and any part that has a leading zero.
  if (!IsIPv4(text) || text.rfind("0.", 0) == 0) return false;
  // Leading zeros read as octal to some and are refused by the library.
  size_t start = 0;
  for (size_t dot; start <= text.size(); start = dot + 1) {
    dot = std::min(text.find('.', start), text.size());
    if (dot - start > 1 && text[start] == '0') return false;
  }
  return true;
}

bool IsHostName(const std::string& text) {
  // A fully qualified name may end in a dot.
  const std::string name = !text.empty() && text.back() == '.' ? text.substr(0, text.size() - 1) : text;
  // A name may have at most 253 characters without its final dot. Each label must have 1 to 63
  // letters, digits or inner hyphens.
  if (name.empty() || name.size() > 253) return false;
  std::string label;
  for (size_t start = 0, dot = 0; dot < name.size(); start = dot + 1) {
    dot = std::min(name.find('.', start), name.size());
    label = name.substr(start, dot - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (const char c : label)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
  }
  // A last label of digits alone is an address the resolver reads its own
  // way ("10.0.0" is 10.0.0.0), and so is a hex number.
  if (label.find_first_not_of("0123456789") == std::string::npos) return false;
  in_addr number{};
  // inet_aton accepting the name means the resolver would read it as a number. "0x7f" passes the
  // label checks but is refused here.
  return inet_aton(name.c_str(), &number) == 0;
}

ChannelChoice PrinterTarget::Choice() const {
  ChannelChoice choice;
  choice.portIndex = PortPosition(port);
  // This is the text for messages: the device path when one was given, else the port, called "the
  // default port" when the user named none.
  choice.portText = !device.empty() ? device : defaultPort ? "the default port " + port : port;
  choice.portName = port;
  choice.rateText = baud;
  choice.address = address;
  return choice;
}

std::string PrinterTarget::Key() const {
  // An Ethernet key uses the address when there is one and the host name otherwise, so a host that
  // has been resolved shares its key with its typed address.
  if (port == "Ethernet") return (address.empty() ? host : address) + ":" + std::to_string(netPort);
  if (device.empty()) return port;
  std::error_code failed;
  // weakly_canonical follows links and "..", so two paths to one device give one key. When that
  // fails, the path as given is the key.
  const std::filesystem::path path = std::filesystem::weakly_canonical(device, failed);
  return failed ? device : path.string();
}

std::optional<PrinterTarget> ParseTarget(const std::string& target, const std::optional<std::string>& baud,
                                         std::string& error) {
  PrinterTarget parsed;
  // A leading "/" marks a device path. A rate given with it, or a serial device name, makes the
  // port COM1; any other path makes it LPT1.
  if (target.rfind("/", 0) == 0) {
    parsed.device = target;
    parsed.port = baud || IsSerialDevice(target) ? "COM1" : "LPT1";
  } else if (const PortEntry* entry = PortNamed(target); entry && entry->channel != Channel::Network) {
    parsed.port = std::string(entry->text);
  } else {
    const size_t colon = target.find(':');
    const std::string address = target.substr(0, colon);
    // A word that is also a port name, in either case, is never taken for a host.
    if (IsHostName(address) && !PortNamed(address)) {
      parsed.host = address;
    } else if (IsPrinterAddress(address)) {
      parsed.address = address;
    } else {
      error = "'" + target + "' is not an IPv4 address or host name[:PORT], a port or a device path";
      // A dotted IPv4 form that IsPrinterAddress refused gets the narrower message.
      if (IsIPv4(address))
        error = "'" + address + "' is no printer's address (no leading zeros, not 0.x.x.x)";
      return std::nullopt;
    }
    if (colon != std::string::npos) {
      const std::string port = target.substr(colon + 1);
      // Five digits at most keeps stoi within an int. "0" and "70000" still fail the range test.
      const bool digits =
          !port.empty() && port.size() <= 5 && port.find_first_not_of("0123456789") == std::string::npos;
      if (!digits || std::stoi(port) < 1 || std::stoi(port) > 65535) {
        error = "'" + port + "' in '" + target + "' is not a TCP port (1 to 65535)";
        return std::nullopt;
      }
      parsed.netPort = std::stoi(port);
    }
    parsed.port = "Ethernet";
  }
  if (baud) {
    // The channel is known by now, so a device path given with a rate has already become COM1 and
    // passes.
    if (ChannelOfIndex(PortPosition(parsed.port)) != Channel::Serial) {
      error = "--baud applies to serial ports only";
      return std::nullopt;
    }
    if (std::find(kRates.begin(), kRates.end(), *baud) == kRates.end()) {
      error = "'" + *baud + "' is not a rate; the rates are: " + RateList();
      return std::nullopt;
    }
    parsed.baud = *baud;
  }
  return parsed;
}

bool ResolveHost(PrinterTarget& target, std::string& error) {
  if (target.host.empty()) return true;
  // No AI_ADDRCONFIG: it would refuse every IPv4 name on a machine whose
  // only IPv4 address is loopback.
  addrinfo hints{};
  // Asks for IPv4 stream addresses only. The first result is the one used.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int failed = getaddrinfo(target.host.c_str(), nullptr, &hints, &found);
  if (failed != 0) {
    error = "'" + target.host + "' has no IPv4 address (" +
            (failed == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(failed)) + ")";
    return false;
  }
  char text[INET_ADDRSTRLEN] = "";
  inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr, text, sizeof text);
  freeaddrinfo(found);
  if (!IsPrinterAddress(text)) {
    error = "'" + target.host + "' is " + text + ", which is no printer's address";
    return false;
  }
  target.address = text;
  return true;
}

std::optional<PrinterTarget> TargetOfOptions(const TargetOptions& options, std::string& error) {
  // Without --port, --ip picks Ethernet, and with neither option kDefaultPort is used.
  const PortEntry* entry = PortNamed(options.port.value_or(options.ip ? "Ethernet" : kDefaultPort));
  if (!entry) {
    error = "'" + *options.port + "' is not a port; the ports are: " + PortList();
    return std::nullopt;
  }
  PrinterTarget target;
  target.port = std::string(entry->text);
  // The target counts as default only when neither --port nor --ip chose the port. Choice uses
  // this to say "the default port".
  target.defaultPort = !options.port && !options.ip;
  if (options.ip && entry->channel != Channel::Network) {
    error = "--ip needs Ethernet, but --port " + target.port + " is a " +
            (entry->channel == Channel::Serial ? "serial" : "parallel") + " port";
    return std::nullopt;
  }
  if (options.baud && entry->channel != Channel::Serial) {
    // Only the port the user named, not the default they never gave.
    error = options.port || options.ip ? "--baud applies to COM ports only, not " + target.port
                                       : "--baud applies to COM ports only; name one with --port";
    return std::nullopt;
  }
  if (options.baud && std::find(kRates.begin(), kRates.end(), *options.baud) == kRates.end()) {
    error = "'" + *options.baud + "' is not a rate; the rates are: " + RateList();
    return std::nullopt;
  }
  // Without --baud the target gets kDefaultBaud, whatever its channel.
  target.baud = options.baud.value_or(kDefaultBaud);
  if (!options.ip) {
    // Without --ip, every port's target carries kFactoryDefaultAddress.
    target.address = kFactoryDefaultAddress;
    return target;
  }
  // Refused as the network library would refuse it, so that a dry run
  // refuses it too.
  const std::string& ip = *options.ip;
  // Host names are checked first. IsHostName refuses all-digit last labels and anything inet_aton
  // reads, so a dotted address goes on to the next branch.
  if (IsHostName(ip)) {
    target.host = ip;
    if (!ResolveHost(target, error)) {
      // The resolver's message keeps its text, with "--ip: " put in front.
      error = "--ip: " + error;
      return std::nullopt;
    }
  } else if (IsPrinterAddress(ip)) {
    target.address = ip;
  } else {
    // An IPv4 form that failed the printer-address rules gets the leading-zero and 0.x.x.x reason.
    // Anything else is neither an address nor a name.
    error = IsIPv4(ip) ? "--ip: '" + ip + "' is no printer's address (no leading zeros, not 0.x.x.x)"
                       : "--ip: '" + ip + "' is not an IPv4 address or a host name";
    return std::nullopt;
  }
  return target;
}

}  // namespace printset
