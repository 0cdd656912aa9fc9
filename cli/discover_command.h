#pragma once
// "printset discover --subnet CIDR [--subnet …] [--tcp-port N]
// [--parallel N] [--timeout MS] [--large] [--inventory] [--report json]":
// which addresses of the subnets answer as receipt printers.
#include <iosfwd>
#include <string>
#include <vector>

#include "actions/action.h"

namespace printset {

inline constexpr const char* kDiscoverCommand = "discover";

// Its values and options.
const Action& DiscoverRow();
std::string DiscoverHelp();

// 0 a printer answered, 1 none did, 2 a bad command line (nothing scanned).
int RunDiscoverCommand(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);

}  // namespace printset
