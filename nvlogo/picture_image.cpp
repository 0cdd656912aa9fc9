/*
 * Turns decoded pictures and raster bytes into toolkit images for the screen. PictureImage copies
 * a clipped part of a picture into an opaque image, swapping its 0x00BBGGRR pixels into the
 * toolkit's order. RasterImage sets one mono bit a dot from row or column bytes. PictureLabel
 * keeps only a pointer to the shown picture, and its paintEvent asks PictureImage for the exposed
 * area one band of at most kPaintBand rows at a time.
 */
#include "nvlogo/picture_image.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cstring>

namespace printset {

namespace {
// Rows converted at a time while painting: the copy stays small.
constexpr int kPaintBand = 64;
}  // namespace

QImage PictureImage(const Picture& picture, QRect part) {
  const QRect whole(0, 0, picture.width, picture.height);
  // A part reaching past the picture is clipped to it, so the row pointers below stay inside the
  // pixels.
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
  // Index 0 is white and 1 black, so fill(0) gives blank paper and each set bit is a dot.
  image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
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
  const int groups = rows / 8;
  for (int x = 0; x < columns; ++x)
    for (int g = 0; g < groups; ++g) {
      // Each column holds rows / 8 bytes, top group first: in a 24-row image column 2 starts at
      // byte 6, and bit 7 of its byte g is row 8g.
      const int64_t at = int64_t{x} * groups + g;
      if (at >= total) return image;
      const uint8_t b = bytes[at];
      if (!b) continue;
      for (int k = 0; k < 8; ++k)
        if (b & (0x80 >> k)) image.scanLine(8 * g + k)[x >> 3] |= static_cast<uchar>(0x80 >> (x & 7));
    }
  return image;
}

void PictureLabel::Show(const Picture& picture) {
  picture_ = &picture;
  resize(picture.width, picture.height);
  update();
}

void PictureLabel::paintEvent(QPaintEvent* event) {
  if (!picture_) return;
  QPainter painter(this);
  const QRect exposed = event->rect() & QRect(0, 0, picture_->width, picture_->height);
  for (int y = exposed.top(); y <= exposed.bottom(); y += kPaintBand) {
    // The last band is shorter: exposed rows 0-99 paint as bands of 64 and 36 rows.
    const QRect band(exposed.left(), y, exposed.width(), std::min(kPaintBand, exposed.bottom() + 1 - y));
    painter.drawImage(band.topLeft(), PictureImage(*picture_, band));
  }
}

}  // namespace printset
