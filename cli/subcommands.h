#pragma once
// The command line's own commands beside the actions: each with its words
// as a row of parameters, so that parsing, its help, printset --help and
// completion read one description.
#include <iosfwd>
#include <string>
#include <vector>

#include "actions/action.h"

namespace printset {

struct Subcommand {
  const char* name;
  // printset --help's lines on it, after the name.
  const char* summary;
  // Its values and options; the help and completion read them.
  const Action& (*row)();
  std::string (*help)();
  int (*run)(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);
};

const std::vector<Subcommand>& Subcommands();
const Subcommand* FindSubcommand(const std::string& name);

// "Usage: printset NAME …" filled into lines of 79 characters.
std::string UsageLines(const Action& row);

// printset --help's synopsis of the commands and their summaries, from the table.
std::string SubcommandsSynopsis();
std::string SubcommandsSummary();

}  // namespace printset
