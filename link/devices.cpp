/*
 * Keeps the map from port names to device paths. The constructor seeds it from the port table and
 * FromEnvironment overrides entries and the TCP port from PRINTSET_ variables. Every lookup
 * upper-cases the name first, so the keys are upper-case table names. Set and SetPath add or
 * remove a name in pathsAlone_, which only Describe reads.
 */
#include "link/devices.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "core/numconv.h"
#include "core/text.h"
#include "link/ports.h"

namespace printset {

DeviceMap::DeviceMap() {
  // Table entries without a device are left out, so IsPortName is false for them and PathFor hands
  // them back as file names.
  for (const PortEntry& port : kPorts)
    if (!port.device.empty()) paths_[std::string(port.text)] = std::string(port.device);
}

DeviceMap DeviceMap::FromEnvironment() {
  DeviceMap map;
  for (auto& [name, path] : map.paths_) {
    // Only names already in the map are tried, so a variable for a port outside the table changes
    // nothing; an empty value keeps the default.
    if (const char* v = std::getenv(("PRINTSET_" + name).c_str()); v && *v) path = v;
  }
  if (const char* v = std::getenv("PRINTSET_NET_PORT"); v && *v) {
    auto port = TryStrToInt(v);
    // A bad value keeps the default port without a word; EnvironmentProblems is what reports it.
    if (port && *port > 0 && *port < 65536) map.netPort_ = *port;
  }
  return map;
}

std::vector<std::string> DeviceMap::EnvironmentProblems(char** environment) {
  std::vector<std::string> problems;
  for (char** e = environment; e && *e; ++e) {
    const std::string entry = *e;
    if (entry.rfind("PRINTSET_", 0) != 0) continue;
    const auto eq = entry.find('=');
    const std::string name = entry.substr(0, eq), value = eq == std::string::npos ? "" : entry.substr(eq + 1);
    // An empty variable is a mistake, never a wish for the default.
    if (value.empty()) {
      problems.push_back(name + " is set but empty");
      continue;
    }
    if (name == "PRINTSET_NET_PORT") {
      // The five-digit cap keeps stoi in range: "99999" passes here and fails the 1 to 65535 test,
      // and "123456" never reaches stoi.
      const bool digits = value.find_first_not_of("0123456789") == std::string::npos && value.size() <= 5;
      const int port = digits ? std::stoi(value) : 0;
      if (port < 1 || port > 65535)
        problems.push_back("PRINTSET_NET_PORT=" + value + " is not a TCP port (1 to 65535)");
    }
  }
  return problems;
}

std::string DeviceMap::PathFor(const std::string& name) const {
  auto it = paths_.find(AsciiUpper(name));
  return it == paths_.end() ? name : it->second;
}

void DeviceMap::Set(const std::string& portName, const std::string& path) {
  paths_[AsciiUpper(portName)] = path;
  // Undoes an earlier SetPath, so Describe names the port again.
  pathsAlone_.erase(AsciiUpper(portName));
}

void DeviceMap::SetPath(const std::string& portName, const std::string& path) {
  paths_[AsciiUpper(portName)] = path;
  pathsAlone_.insert(AsciiUpper(portName));
}

bool DeviceMap::IsPortName(const std::string& name) const { return paths_.count(AsciiUpper(name)) != 0; }

std::string DeviceMap::Describe(const std::string& name) const {
  if (!IsPortName(name)) return name;
  if (pathsAlone_.count(AsciiUpper(name))) return PathFor(name);
  return PathFor(name) + " (" + AsciiUpper(name) + ")";
}

}  // namespace printset
