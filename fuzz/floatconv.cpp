// Floating-point texts. Input: an optional decimal separator line ("SEP\n"
// up to 4 bytes), then the text. The two entry points agree, an accepted
// value is finite, blanks around the text change nothing (for a separator
// without blanks), and with "." the value is the one the C library reads
// from the text itself.
#include "core/floatconv.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "core/errors.h"

using namespace printset;

namespace {
void Check(bool ok) {
  if (!ok) std::abort();
}

bool Same(std::optional<double> a, std::optional<double> b) {
  if (a.has_value() != b.has_value()) return false;
  // Bitwise, so that -0 and 0 stay apart.
  return !a || (std::signbit(*a) == std::signbit(*b) && *a == *b);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view separator = ".";
  if (const size_t nl = input.find('\n'); nl != std::string_view::npos && nl <= 4) {
    separator = input.substr(0, nl);
    input.remove_prefix(nl + 1);
  }
  const std::string text(input);
  const std::optional<double> value = TryStrToFloat(text, separator);
  if (value) Check(std::isfinite(*value));

  std::optional<double> thrown;
  try {
    thrown = StrToFloat(text, separator);
  } catch (const EConvertError& e) {
    // what() is a C string: a NUL in the text ends it there.
    const std::string expected = "'" + text + "' is not a valid floating point value";
    Check(std::strcmp(e.what(), expected.c_str()) == 0);
  }
  Check(Same(value, thrown));
  // A separator with a blank of its own can reach into the trimmed blanks.
  if (separator.find(' ') == std::string_view::npos)
    Check(Same(TryStrToFloat("  " + text + " ", separator), value));

  if (separator == ".") {
    // Whatever is accepted is plain decimal notation, and its value is the
    // nearest double, as the C library reads it (this program never leaves
    // the "C" locale).
    std::string_view plain(text);
    while (!plain.empty() && plain.front() == ' ') plain.remove_prefix(1);
    while (!plain.empty() && plain.back() == ' ') plain.remove_suffix(1);
    if (value) {
      Check(plain.find_first_not_of("+-0123456789.eE") == std::string_view::npos);
      const std::string copy(plain);
      char* end = nullptr;
      const double expected = std::strtod(copy.c_str(), &end);
      Check(end == copy.c_str() + copy.size());
      Check(Same(expected, value));
    }
  }
  return 0;
}
