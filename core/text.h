#pragma once
// Texts as the command line and the port names compare them.
#include <cctype>
#include <string>

namespace printset {

// ASCII letters in capitals, every other byte as it is: "com3" and "COM3"
// name one port.
inline std::string AsciiUpper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace printset
