#pragma once
// "printset status --watch": the printer's status every second, a line (or
// a JSON record) at each change, until SIGINT or SIGTERM.
#include <iosfwd>

#include "cli/command_line.h"
#include "engine/run.h"

namespace printset {

// Ends with the code of the last reading: 0 ready to print, 1 not.
int WatchStatus(const ActionCommand& c, PrinterLink& link, const RunRequest& request, std::ostream& out,
                std::ostream& err);

}  // namespace printset
