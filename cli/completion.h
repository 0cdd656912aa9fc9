#pragma once
// Shell completion, written from the action table so that it cannot fall
// behind it: "printset completion bash" prints the script the package
// installs.
#include <string>

namespace printset {

std::string BashCompletion();
std::string ZshCompletion();

}  // namespace printset
