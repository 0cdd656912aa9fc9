#pragma once
// The texts some of the main window's boxes hold, read as the printer values
// they have always stood for. Scripts and users type into these boxes, so
// their odd readings stay: each raises the conversion error of the text it
// read, before anything is built.
#include <cstdint>
#include <string>

#include "actions/action.h"

namespace printset {

// The H parameter's box: its text read as hexadecimal ("$" + text), low byte.
uint8_t HexDigitValue(const std::string& digitText);
// The code page's edit: a decimal number, low byte.
uint8_t CodePageValue(const std::string& numberText);
// The serial rate box: the number its text begins with ("3:38400bps"), one
// character of it.
uint8_t SerialRateValue(const std::string& choiceText);

// Puts a window text fed to `parameter` of `action` into `values`: through
// the reading above where it has one (true), else not at all (false).
bool SetWindowText(Values& values, const std::string& action, const std::string& parameter,
                   const std::string& text);

}  // namespace printset
