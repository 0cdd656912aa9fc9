#pragma once
// "printset status [--watch]" and "printset identify": what the printer
// answers on the chosen port, as lines or one JSON object.
#include <iosfwd>

#include "cli/command_line.h"
#include "link/printer_link.h"

namespace printset {

// The channel the command line names.
ChannelChoice ChoiceOf(const ActionCommand& c);

// True for the rows that read the printer rather than send to it.
bool IsReading(const Action& action);

// Runs a reading: 0 ready to print (identify: the printer answered), 1 not
// ready or no answer. --watch reads every second until SIGINT or SIGTERM and
// ends with the code of the last reading.
int RunReading(const ActionCommand& c, std::ostream& out);

}  // namespace printset
