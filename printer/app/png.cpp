/*
 * Converts between Bitmap dots and Qt images. ToImage builds a one-bit image row by row, WritePng
 * saves that image, and ReadPng turns a greyscale copy of a file back into dots.
 */
#include "printer/app/png.h"

#include <cstring>

namespace printset::vprinter {

QImage ToImage(const Bitmap& bitmap) {
  QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_Mono);
  // Index 0 is white and index 1 is black, so a set bit in a row shows as a black dot.
  image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  for (int y = 0; y < bitmap.Height(); ++y)
    std::memcpy(image.scanLine(y), bitmap.Row(y), static_cast<size_t>(bitmap.Stride()));
  return image;
}

bool WritePng(const Bitmap& bitmap, const QString& path) {
  if (bitmap.Empty()) return false;
  return ToImage(bitmap).save(path, "PNG");
}

Bitmap ReadPng(const QString& path) {
  // Grey values 0–127 become dots and 128–255 stay white, so 127 prints and 128 does not.
  const QImage image = QImage(path).convertToFormat(QImage::Format_Grayscale8);
  Bitmap out(image.width(), image.height());
  for (int y = 0; y < image.height(); ++y) {
    const uchar* row = image.constScanLine(y);
    for (int x = 0; x < image.width(); ++x)
      if (row[x] < 128) out.Set(x, y);
  }
  return out;
}

}  // namespace printset::vprinter
