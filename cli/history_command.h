#pragma once
// "printset history [PRINTER] [--state FILE] [--since WHEN] [--report
// json]": what the fleet store says each printer got, when and from where.
#include <iosfwd>
#include <string>
#include <vector>

#include "actions/action.h"

namespace printset {

inline constexpr const char* kHistoryCommand = "history";

// Its values and options.
const Action& HistoryRow();
std::string HistoryHelp();

// 0 listed, 1 no store, an unknown printer or a store that cannot be
// read, 2 a bad command line.
int RunHistoryCommand(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);

}  // namespace printset
