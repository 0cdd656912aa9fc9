#pragma once
// What every decoded picture must be, whatever file it came from.
#include <cstdint>
#include <cstdlib>

#include "nvlogo/bmp.h"

namespace printset {

inline void Check(bool ok) {
  if (!ok) std::abort();
}

// Whole, within the size limit, and every colour 0x00BBGGRR.
inline void CheckPicture(const Picture& p) {
  Check(p.width >= 1 && p.height >= 1);
  Check(int64_t{p.width} * p.height <= kMaxBitmapPixels);
  Check(p.pixels.size() == static_cast<size_t>(p.width) * p.height);
  for (uint32_t c : p.pixels) Check(c <= 0xFFFFFF);
}

}  // namespace printset
