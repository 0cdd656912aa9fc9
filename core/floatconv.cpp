/*
 * Parses a number that uses a caller-chosen decimal separator. It trims spaces, rewrites the text
 * into a "."-based copy and converts that with from_chars. Only a sign, digits with at most one
 * separator, and an exponent that has digits are accepted, and the whole trimmed text must be
 * used.
 */
#include "core/floatconv.h"

#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <cmath>

#include "core/errors.h"

namespace printset {

namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::optional<double> TryStrToFloat(const std::string& text, std::string_view decimalSeparator) {
  // An empty separator would match at every position, so "." is used instead.
  if (decimalSeparator.empty()) decimalSeparator = ".";
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && text[begin] == ' ') ++begin;
  while (end > begin && text[end - 1] == ' ') --end;

  // Rewritten with "." so that the conversion does not depend on the C locale.
  std::string plain;
  size_t i = begin;
  if (i < end && (text[i] == '+' || text[i] == '-')) {
    // A leading "+" is dropped and "-" is kept.
    if (text[i] == '-') plain.push_back('-');
    ++i;
  }
  int digits = 0;
  bool separatorSeen = false;
  while (i < end) {
    if (IsDigit(text[i])) {
      plain.push_back(text[i++]);
      ++digits;
    } else if (!separatorSeen && text.compare(i, decimalSeparator.size(), decimalSeparator) == 0) {
      plain.push_back('.');
      i += decimalSeparator.size();
      separatorSeen = true;
    } else {
      break;
    }
  }
  // Only the digits before any exponent count, so "-" alone or a lone separator is no number.
  if (digits == 0) return std::nullopt;
  if (i < end && (text[i] == 'e' || text[i] == 'E')) {
    plain.push_back('e');
    ++i;
    if (i < end && (text[i] == '+' || text[i] == '-')) plain.push_back(text[i++]);
    int exponentDigits = 0;
    while (i < end && IsDigit(text[i])) {
      plain.push_back(text[i++]);
      ++exponentDigits;
    }
    if (exponentDigits == 0) return std::nullopt;
  }
  if (i != end) return std::nullopt;

  double value = 0;
  const char* first = plain.data();
  const char* last = first + plain.size();
  const auto [ptr, ec] = std::from_chars(first, last, value);
  // from_chars also reports underflow as out of range; strtod_l in the C locale gives the nearest
  // double there, and infinity only on real overflow.
  if (ec == std::errc::result_out_of_range && ptr == last) {
    // Too small for a double is the nearest double (0 or the smallest);
    // only too large is no number.
    static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    value = strtod_l(plain.c_str(), nullptr, c);
    if (std::isinf(value)) return std::nullopt;
    return value;
  }
  if (ec != std::errc() || ptr != last || !std::isfinite(value)) return std::nullopt;
  return value;
}

// The message quotes the text as given, spaces included.
double StrToFloat(const std::string& text, std::string_view decimalSeparator) {
  if (auto v = TryStrToFloat(text, decimalSeparator)) return *v;
  throw EConvertError("'" + text + "' is not a valid floating point value");
}

}  // namespace printset
