#pragma once
// "printset check [--port P] [--baud N] [--ip ADDRESS]": the printer's
// status as a monitoring system's plugin tells it, one line and the
// plugin's exit status.
#include <iosfwd>
#include <string>
#include <vector>

#include "actions/action.h"

namespace printset {

inline constexpr const char* kCheckCommand = "check";

const Action& CheckRow();
std::string CheckHelp();

// 0 OK (ready), 1 WARNING (paper near its end), 2 CRITICAL (it cannot
// print), 3 UNKNOWN (no answer, no connection, a bad command line).
int RunCheckCommand(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);

}  // namespace printset
