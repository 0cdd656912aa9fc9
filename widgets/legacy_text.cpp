/*
 * Reads three of the window's texts as one-byte printer values, each through StrToInt.
 * SetWindowText picks the reading from the action and parameter pair: the H parameter's t and the
 * serial rate are stored as codes, and the code page as the decimal text of its byte.
 */
#include "widgets/legacy_text.h"

#include "core/numconv.h"

namespace printset {

namespace {
// The first character of a UTF-8 text, whole: a typed double-byte character
// must reach the error text intact.
std::string FirstCharacter(const std::string& text) {
  if (text.empty()) return {};
  size_t n = 1;
  while (n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) ++n;
  return text.substr(0, n);
}
}  // namespace

uint8_t HexDigitValue(const std::string& digitText) {
  return static_cast<uint8_t>(LowByte(StrToInt("$" + digitText)));
}

uint8_t CodePageValue(const std::string& numberText) {
  return static_cast<uint8_t>(LowByte(StrToInt(numberText)));
}

uint8_t SerialRateValue(const std::string& choiceText) {
  return static_cast<uint8_t>(LowByte(StrToInt(FirstCharacter(choiceText))));
}

bool SetWindowText(Values& values, const std::string& action, const std::string& parameter,
                   const std::string& text) {
  if (action == "h-parameter" && parameter == "t") {
    values.SetCode(parameter, HexDigitValue(text));
  } else if (action == "serial-baud" && parameter == "rate") {
    values.SetCode(parameter, SerialRateValue(text));
  } else if (action == "code-page" && parameter == "number") {
    values.Set(parameter, std::to_string(CodePageValue(text)));
  } else {
    return false;
  }
  return true;
}

}  // namespace printset
