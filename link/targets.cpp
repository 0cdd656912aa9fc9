#include "link/targets.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "core/text.h"
#include "link/address.h"

namespace printset {

namespace {
// Serial devices by their names; a rate given with a path says so of any.
bool IsSerialDevice(const std::string& path) {
  return path.rfind("/dev/tty", 0) == 0 || path.rfind("/dev/serial/", 0) == 0 ||
         path.rfind("/dev/rfcomm", 0) == 0 || path.rfind("/dev/pts/", 0) == 0;
}
}  // namespace

const PortEntry* PortNamed(const std::string& name) {
  for (const PortEntry& p : kPorts)
    if (AsciiUpper(std::string(p.text)) == AsciiUpper(name)) return &p;
  return nullptr;
}

std::string PortList() {
  std::string out;
  for (const PortEntry& p : kPorts) out += (out.empty() ? "" : "|") + std::string(p.text);
  return out;
}

std::string RateList() {
  std::string out;
  for (std::string_view r : kRates) out += (out.empty() ? "" : "|") + std::string(r);
  return out;
}

bool IsPrinterAddress(const std::string& text) {
  if (!IsIPv4(text) || text.rfind("0.", 0) == 0) return false;
  // Leading zeros read as octal to some and are refused by the library.
  size_t start = 0;
  for (size_t dot; start <= text.size(); start = dot + 1) {
    dot = std::min(text.find('.', start), text.size());
    if (dot - start > 1 && text[start] == '0') return false;
  }
  return true;
}

ChannelChoice PrinterTarget::Choice() const {
  ChannelChoice choice;
  choice.portIndex = PortPosition(port);
  choice.portText = port;
  choice.portName = port;
  choice.rateText = baud;
  choice.address = address;
  return choice;
}

std::string PrinterTarget::Key() const {
  if (port == "Ethernet") return address + ":" + std::to_string(netPort);
  if (device.empty()) return port;
  std::error_code failed;
  const std::filesystem::path path = std::filesystem::weakly_canonical(device, failed);
  return failed ? device : path.string();
}

std::optional<PrinterTarget> ParseTarget(const std::string& target, const std::optional<std::string>& baud,
                                         std::string& error) {
  PrinterTarget parsed;
  if (target.rfind("/", 0) == 0) {
    parsed.device = target;
    parsed.port = baud || IsSerialDevice(target) ? "COM1" : "LPT1";
  } else if (const PortEntry* entry = PortNamed(target); entry && entry->channel != Channel::Network) {
    parsed.port = std::string(entry->text);
  } else {
    const size_t colon = target.find(':');
    const std::string address = target.substr(0, colon);
    if (!IsPrinterAddress(address)) {
      error = "'" + target + "' is not an IPv4 address[:PORT], a port or a device path";
      if (IsIPv4(address))
        error = "'" + address + "' is no printer's address (no leading zeros, not 0.x.x.x)";
      return std::nullopt;
    }
    if (colon != std::string::npos) {
      const std::string port = target.substr(colon + 1);
      const bool digits =
          !port.empty() && port.size() <= 5 && port.find_first_not_of("0123456789") == std::string::npos;
      if (!digits || std::stoi(port) < 1 || std::stoi(port) > 65535) {
        error = "'" + port + "' in '" + target + "' is not a TCP port (1 to 65535)";
        return std::nullopt;
      }
      parsed.netPort = std::stoi(port);
    }
    parsed.address = address;
    parsed.port = "Ethernet";
  }
  if (baud) {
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

}  // namespace printset
