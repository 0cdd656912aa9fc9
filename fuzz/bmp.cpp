// Any byte string through the bitmap decoder. A file it cannot read must
// end in its own error; a picture it returns must be whole and in range.
#include "nvlogo/bmp.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace printset;

namespace {
void Check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Picture p;
  try {
    p = DecodeBmp(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const AppError&) {
    return 0;  // a refused file is an answer
  }
  Check(p.width >= 1 && p.height >= 1);
  Check(int64_t{p.width} * p.height <= kMaxBitmapPixels);
  Check(p.pixels.size() == static_cast<size_t>(p.width) * p.height);
  for (uint32_t c : p.pixels) Check(c <= 0xFFFFFF);
  return 0;
}
