#pragma once
// The rows of the action table, by the windows their buttons are on.
#include <vector>

#include "actions/action.h"

namespace printset {

std::vector<Action> MainWindowActions();
std::vector<Action> ToolWindowActions();
// The readings of any port: status and identity.
std::vector<Action> StatusActions();

// What a row sets in the printer, and whether the printer keeps it in its
// non-volatile memory (through a power cycle) or in working memory.
enum class Kept { Nv, Working };
Action& Sets(Action& row, const char* setting, Kept kept);

// Parameter rows the tables share.
Parameter OnOffParameter(const char* name, const char* description, const char* defaultValue);
Parameter IntegerParameter(const char* name, const char* description, int min, int max,
                           const char* defaultValue, const char* unit = "");

}  // namespace printset
