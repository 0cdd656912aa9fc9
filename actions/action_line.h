#pragma once
// An action's values back to the words the command line takes after
// "printset": what a recorded click becomes as a line of a profile, which
// reads its words again with words.h.
#include <optional>
#include <string>
#include <vector>

#include "actions/action.h"

namespace printset {

// The action's id and the words of its values: by position in the row's
// order while each can be, else --name VALUE; a flag as --name when on; an
// option given by name only left out at its default. A box's choice code becomes its item's word, a window's
// decimal comma a point. Nothing, with `error` set, when a value is none the command line takes (a code no
// item has, a text the checks refuse), or when the words would not read back as the same values.
std::optional<std::vector<std::string>> ActionWords(const Action& action, const Values& values,
                                                    std::string& error);

// The words as one line of a profile: a word with white space or '#', or an
// empty one, in double quotes. Nothing for a word no line can hold (one with
// a double quote or a line break).
std::optional<std::string> WordsLine(const std::vector<std::string>& words);

// A file as a profile in `folder` names it: relative to the folder when it
// lies under it, else absolute.
std::string PathFromFolder(const std::string& file, const std::string& folder);

}  // namespace printset
