#pragma once
// "printset monitor --inventory FILE --listen ADDR:PORT": every printer of
// the inventory asked on a schedule, served as Prometheus's metrics and a
// page, until SIGTERM; SIGHUP reads the inventory again.
#include <iosfwd>
#include <string>
#include <vector>

#include "actions/action.h"

namespace printset {

inline constexpr const char* kMonitorCommand = "monitor";

const Action& MonitorRow();
std::string MonitorHelp();
int RunMonitorCommand(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);

}  // namespace printset
