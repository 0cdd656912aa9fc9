#pragma once
// The command line's line for a failure of the link: what failed, where,
// and the system's own words for why, e.g.
// "cannot open /dev/ttyUSB0 (COM3): Permission denied".
#include <string>
#include <utility>

namespace printset {

// doing: "cannot open /dev/lp0 (LPT1)"; err: an errno. A hint (the port
// doctor's pointer for a device this user may not use) adds the way out.
std::string SystemFailureText(const std::string& doing, int err, const std::string& hint = "");

// The error with its shell text set.
template <class E>
E WithShellText(E error, std::string text) {
  error.SetShellText(std::move(text));
  return error;
}

}  // namespace printset
