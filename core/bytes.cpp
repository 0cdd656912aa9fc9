/*
 * Turns integer byte values into wire bytes and renders bytes as upper-case hex pairs.
 */
#include "core/bytes.h"

namespace printset {

ByteString Bytes(std::initializer_list<int> values) {
  ByteString out;
  out.reserve(values.size());
  for (int v : values) PutByte(out, v);
  return out;
}

void PutByte(ByteString& out, int value) { out.push_back(static_cast<char>(value & 0xFF)); }

std::string HexDump(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 3);
  for (unsigned char c : bytes) {
    // The space goes before every byte but the first, so no space trails; empty input gives an
    // empty string.
    if (!out.empty()) out.push_back(' ');
    out.push_back(kHexDigits[c >> 4]);
    out.push_back(kHexDigits[c & 0x0F]);
  }
  return out;
}

}  // namespace printset
