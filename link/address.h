#pragma once
// Printer addresses as people type them.
#include <string>

namespace printset {

// Four decimal numbers of 0 to 255 with dots between, and nothing else.
bool IsIPv4(const std::string& text);

}  // namespace printset
