#pragma once
// "printset status --inventory FILE | --ip A --ip B [...] [--parallel N]
// [--report json]": every printer's status in a word, in inventory order,
// and the fleet in counts. One --ip (or --port) is the status action's.
#include <iosfwd>
#include <string>
#include <vector>

#include "actions/action.h"

namespace printset {

// The words ask the status of more than one printer: --inventory, or
// --ip given more than once.
bool AsksFleetStatus(const std::vector<std::string>& words);

const Action& FleetStatusRow();
std::string FleetStatusHelp();

// 0 every printer ready (paper near its end included), 1 one is not or
// could not be asked, 2 a bad inventory or command line, 130/143
// interrupted.
int RunFleetStatusCommand(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);

}  // namespace printset
