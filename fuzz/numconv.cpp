// Integer texts: the two entry points agree, and every accepted text is
// what the documented grammar allows, with the value std::from_chars reads.
#include "core/numconv.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "core/errors.h"

using namespace printset;

namespace {
void Check(bool ok) {
  if (!ok) std::abort();
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The value the grammar gives the text, or nothing: leading blanks, then
// a sign and decimal digits or a hex prefix and hex digits, signed 32 bits.
std::optional<int> Expected(const std::string& text) {
  size_t i = text.find_first_not_of(' ');
  if (i == std::string::npos) return std::nullopt;
  bool negative = false;
  int base = 10;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  } else if (text[i] == '$' || text[i] == 'x' || text[i] == 'X') {
    base = 16;
    ++i;
  } else if (text.compare(i, 2, "0x") == 0 || text.compare(i, 2, "0X") == 0) {
    base = 16;
    i += 2;
  }
  if (i == text.size()) return std::nullopt;
  for (size_t k = i; k < text.size(); ++k)
    if (base == 16 ? !IsHexDigit(text[k]) : !(text[k] >= '0' && text[k] <= '9')) return std::nullopt;
  uint64_t magnitude = 0;
  const auto [ptr, ec] = std::from_chars(text.data() + i, text.data() + text.size(), magnitude, base);
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  const uint64_t limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
  if (magnitude > limit) return std::nullopt;
  return static_cast<int>(negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::optional<int> value = TryStrToInt(text);

  std::optional<int> thrown;
  try {
    thrown = StrToInt(text);
  } catch (const EConvertError& e) {
    // what() is a C string: a NUL in the text ends it there.
    const std::string expected = "'" + text + "' is not a valid integer value";
    Check(std::strcmp(e.what(), expected.c_str()) == 0);
  }
  Check(value == thrown);
  Check(value == Expected(text));
  // Leading blanks never change the outcome.
  Check(TryStrToInt(" " + text) == value);
  return 0;
}
