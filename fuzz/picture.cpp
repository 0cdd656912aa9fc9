// Any byte string through the reader of pictures other than bitmaps (the
// toolkit's PNG, JPEG, GIF and other readers behind our size check). A file
// it cannot read must end in its own error; a picture it returns must be
// whole, within the size limit, opaque, and must survive the dithering.
#include <QGuiApplication>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/checks.h"
#include "nvlogo/picture_prep.h"
#include "pictures/picture_reader.h"

using namespace printset;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QGuiApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Picture p;
  try {
    p = DecodePicture(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const AppError&) {
    return 0;  // a refused file is an answer
  }
  CheckPicture(p);
  const Picture dots = ConvertToDots(p, Conversion::FloydSteinberg);
  for (uint32_t c : dots.pixels) Check(c == 0 || c == 0xFFFFFF);
  return 0;
}
