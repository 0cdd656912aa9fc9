#pragma once
// "printset apply PROFILE --inventory FILE | --ip A [--ip B …]
// [--parallel N] [--dry-run] [--check-status] [--stall-timeout S]
// [--report json]": a profile's lines on every printer of a fleet.
#include <iosfwd>
#include <string>
#include <vector>

#include "actions/action.h"

namespace printset {

inline constexpr const char* kApplyCommand = "apply";

// Its values and options.
const Action& ApplyRow();
std::string ApplyHelp();

// 0 every printer applied, 1 one failed or was skipped, 2 a bad profile,
// inventory or command line (nothing sent), 130/143 interrupted.
int RunApplyCommand(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);

}  // namespace printset
