/*
 * Joins what failed with strerror's words for the errno, and adds the --ports pointer when any
 * hint is given.
 */
#include "link/shell_text.h"

#include <cstring>

namespace printset {

std::string SystemFailureText(const std::string& doing, int err, const std::string& hint) {
  std::string text = doing + ": " + std::strerror(err);
  if (!hint.empty()) text += " (printset --ports tells how to get access)";
  return text;
}

}  // namespace printset
