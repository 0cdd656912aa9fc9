/*
 * Makes images from pictures and from printer raster bytes. PictureImage copies a clipped
 * rectangle of a picture and swaps its colour channels. RasterImage draws raster bytes as one-bit
 * dots, either a row at a time or by transposing 8 x 8 blocks of column bytes. PreviewDots
 * converts a prepared picture for the NV logo download and draws those bytes through RasterImage.
 */
#include "pictures/picture_dots.h"

#include <algorithm>
#include <cstring>

namespace printset {

QImage PictureImage(const Picture& picture, QRect part) {
  const QRect whole(0, 0, picture.width, picture.height);
  // If the part lies wholly outside the picture, the intersection is empty and so is the image.
  const QRect r = part.isNull() ? whole : part & whole;
  QImage image(r.size(), QImage::Format_RGB32);
  for (int y = 0; y < r.height(); ++y) {
    const uint32_t* in = &picture.pixels[static_cast<size_t>(r.top() + y) * picture.width + r.left()];
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    // 0x00BBGGRR to 0xFFRRGGBB.
    for (int x = 0; x < r.width(); ++x) {
      const uint32_t c = in[x];
      out[x] = 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
    }
  }
  return image;
}

QImage RasterImage(const ByteString& data, RasterLayout layout, int columns, int rows) {
  QImage image(columns, rows, QImage::Format_Mono);
  image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  // Index 0 is white, so dots that are never written stay blank, including those for bytes missing
  // at the end.
  image.fill(0);
  const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
  const int64_t total = static_cast<int64_t>(data.size());
  if (layout == RasterLayout::Rows) {
    // Rows of bytes are the image's own bit order: copied a row at a time.
    const int perRow = columns / 8;
    for (int y = 0; y < rows; ++y) {
      const int64_t at = int64_t{y} * perRow;
      if (at >= total) break;
      std::memcpy(image.scanLine(y), bytes + at, static_cast<size_t>(std::min<int64_t>(perRow, total - at)));
    }
    return image;
  }
  // Columns of bytes to rows: eight columns by eight rows at a time, as a
  // transposed 8 x 8 bit matrix.
  const int groups = rows / 8;
  uchar* bits = image.bits();
  const qsizetype line = image.bytesPerLine();
  for (int x0 = 0; x0 < columns; x0 += 8)
    for (int g = 0; g < groups; ++g) {
      uint64_t m = 0;
      for (int i = 0; i < 8; ++i) {
        // Each column holds `groups` bytes, top first. For example, with 3 groups, column 2's byte
        // 1 is at 2 * 3 + 1 = 7.
        const int64_t at = int64_t{x0 + i} * groups + g;
        const uint64_t b = x0 + i < columns && at < total ? bytes[at] : 0;
        m |= b << (56 - 8 * i);
      }
      // A block with no dots leaves the white fill as it is.
      if (!m) continue;
      // Three swap steps, exchanging bits 7, 14 and 28 places apart, transpose the 8 x 8 bit
      // matrix. Column bytes become dot rows.
      uint64_t t = (m ^ (m >> 7)) & 0x00AA00AA00AA00AAull;
      m ^= t ^ (t << 7);
      t = (m ^ (m >> 14)) & 0x0000CCCC0000CCCCull;
      m ^= t ^ (t << 14);
      t = (m ^ (m >> 28)) & 0x00000000F0F0F0F0ull;
      m ^= t ^ (t << 28);
      // Dot row 8g + k starts k lines below row 8g, at byte x0 / 8 of that line.
      uchar* out = bits + static_cast<qsizetype>(8 * g) * line + x0 / 8;
      for (int k = 0; k < 8; ++k) out[k * line] = static_cast<uchar>(m >> (56 - 8 * k));
    }
  return image;
}

DotsPreview PreviewDots(const Picture& prepared, int crop, int32_t threshold, const ClientArea& area) {
  DotsPreview p;
  p.geometry = ConversionGeometry(RasterPath::NvLogoDownload, prepared.width, prepared.height, crop);
  p.raster = ConvertPicture(prepared, area, RasterPath::NvLogoDownload, crop, threshold);
  // The geometry and the conversion use the same path and crop, so the image is exactly xBytes * 8
  // by yBytes * 8 dots.
  p.dots = RasterImage(p.raster, RasterLayout::Columns, p.geometry.xBytes * 8, p.geometry.yBytes * 8);
  return p;
}

}  // namespace printset
