#pragma once
// The headers of an uncompressed bottom-up bitmap file, for benchmarks that
// write their own pictures; the pixel rows follow.
#include <cstdint>
#include <string>
#include <vector>

inline std::string BmpHeader(int width, int height, int bpp, const std::vector<uint32_t>& table) {
  const uint32_t dataAt = static_cast<uint32_t>(54 + 4 * table.size());
  const uint32_t stride = static_cast<uint32_t>((int64_t{width} * bpp + 31) / 32 * 4);
  std::string h(dataAt, '\0');
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) h[at + i] = static_cast<char>(v >> (8 * i));
  };
  h[0] = 'B';
  h[1] = 'M';
  put32(2, dataAt + stride * static_cast<uint32_t>(height));
  put32(10, dataAt);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(width));
  put32(22, static_cast<uint32_t>(height));
  put32(26, 1 | static_cast<uint32_t>(bpp) << 16);
  put32(46, static_cast<uint32_t>(table.size()));
  for (size_t i = 0; i < table.size(); ++i) put32(54 + 4 * i, table[i]);
  return h;
}
