#pragma once
// Where the port names of the port list live on this machine.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "link/ports.h"

namespace printset {

class DeviceMap {
 public:
  // The devices of the port table (link/ports.h): LPT1 -> /dev/lp0, COM1 ->
  // /dev/ttyS0, …; TCP port 9100.
  DeviceMap();
  // The defaults with PRINTSET_LPT1 … PRINTSET_COM8 and PRINTSET_NET_PORT applied.
  static DeviceMap FromEnvironment();
  // What is wrong with the PRINTSET_ variables of `environment` (as
  // environ holds it): one line per problem, none when all is well.
  static std::vector<std::string> EnvironmentProblems(char** environment);

  // Device path of a port name (case ignored: users type "com3" too); any other
  // name is an ordinary file name and is returned as it stands.
  std::string PathFor(const std::string& name) const;
  void Set(const std::string& portName, const std::string& path);
  // A device a target named by its path, in place of the port's: messages
  // name the path alone, never a port the user did not give.
  void SetPath(const std::string& portName, const std::string& path);
  // True for the names of the table (LPT1, LPT2, COM1 … COM8).
  bool IsPortName(const std::string& name) const;
  // A name as messages give it: "/dev/ttyUSB0 (COM3)" for a port, the path
  // alone for one set by SetPath, any other name as it stands.
  std::string Describe(const std::string& name) const;

  int NetPort() const { return netPort_; }
  void SetNetPort(int port) { netPort_ = port; }

 private:
  std::map<std::string, std::string> paths_;  // keyed by upper-case name
  std::set<std::string> pathsAlone_;          // the names SetPath set
  int netPort_ = kDefaultNetPort;
};

}  // namespace printset
