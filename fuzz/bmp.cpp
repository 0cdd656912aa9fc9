// Any byte string through the bitmap decoder. A file it cannot read must
// end in its own error; a picture it returns must be whole and in range.
#include "nvlogo/bmp.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/checks.h"

using namespace printset;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Picture p;
  try {
    p = DecodeBmp(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const AppError&) {
    return 0;  // a refused file is an answer
  }
  CheckPicture(p);
  return 0;
}
