#pragma once
// The bytes of a hexadecimal dump ("1B 40 0A"), as --dry-run prints them.
#include <sstream>
#include <string>

inline std::string BytesOfHex(const std::string& hex) {
  std::string bytes;
  std::istringstream in(hex);
  for (std::string pair; in >> pair;) bytes.push_back(static_cast<char>(std::stoi(pair, nullptr, 16)));
  return bytes;
}
