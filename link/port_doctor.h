#pragma once
// What stands behind each port name on this machine, and what keeps this
// user from a device: the answers of `printset --ports`.
#include <string>
#include <vector>

namespace printset {

class DeviceMap;

struct PortState {
  std::string name;    // "LPT1" … "COM8"
  std::string path;    // the device it maps to
  std::string source;  // "default" or the variable that set it
  bool exists = false;
  std::string kind;  // "serial line", "regular file", …; "missing"
  bool usable = false;
  // Why this user may not use it, and what would change that; empty when
  // usable or missing.
  std::string problem;
  std::string fix;
};

// A serial or printer device found on the machine.
struct FoundDevice {
  std::string path;    // as listed, e.g. /dev/serial/by-id/usb-…
  std::string target;  // what a link resolves to; the path itself otherwise
  std::string kind;
  std::string mappedAs;    // the port that maps to it already, if any
  std::string suggestion;  // "PRINTSET_COM2=/dev/ttyUSB0" when not mapped
};

// Ports read through `devices`; `environment` (as environ holds it) tells
// which variable set each.
std::vector<PortState> CheckPorts(const DeviceMap& devices, char** environment);

// /dev/ttyUSB*, /dev/ttyACM*, /dev/serial/by-id/*, /dev/usb/lp* under
// `root` ("/" on a real machine), with the variable that would map each to
// a port whose own device is missing.
std::vector<FoundDevice> FindDevices(const std::vector<PortState>& ports, const std::string& root = "/");

// The whole report, as printed.
std::string PortReport(const std::vector<PortState>& ports, const std::vector<FoundDevice>& found,
                       int netPort);

// One sentence for an error box when `err` kept this user from opening the
// device at `path`; empty for anything else (a file, a missing device).
std::string DeniedDeviceHint(const std::string& path, int err);

}  // namespace printset
