#pragma once
// "printset forget PRINTER [--state FILE] [--report json]": the fleet store
// drops what it holds of a printer, so that the next apply sends it every
// line (after a factory reset, or a printer sold on).
#include <iosfwd>
#include <string>
#include <vector>

#include "actions/action.h"

namespace printset {

inline constexpr const char* kForgetCommand = "forget";

// Its values and options.
const Action& ForgetRow();
std::string ForgetHelp();

// 0 forgotten, 1 no store, an unknown printer or a store that cannot be
// written, 2 a bad command line or a name several printers share.
int RunForgetCommand(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);

}  // namespace printset
