/*
 * Checks a typed printer address by cutting it into four dot-separated parts and testing each
 * one's digits and value.
 */
#include "link/address.h"

namespace printset {

bool IsIPv4(const std::string& text) {
  int parts = 0;
  size_t at = 0;
  while (parts < 4) {
    // The fourth part runs to the end of the text, so "1.2.3.4.5" fails: its last part, "4.5",
    // holds a dot.
    const size_t end = parts < 3 ? text.find('.', at) : text.size();
    if (end == std::string::npos) return false;
    const std::string part = text.substr(at, end - at);
    // Leading zeros pass, so "010" counts as 10.
    if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(part) > 255)
      return false;
    ++parts;
    at = end + 1;
  }
  return true;
}

}  // namespace printset
