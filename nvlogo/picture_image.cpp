#include "nvlogo/picture_image.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

namespace printset {

namespace {
// Rows converted at a time while painting: the copy stays small.
constexpr int kPaintBand = 64;
}  // namespace

QImage PictureImage(const Picture& picture, QRect part) {
  const QRect whole(0, 0, picture.width, picture.height);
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
    const QRect band(exposed.left(), y, exposed.width(), std::min(kPaintBand, exposed.bottom() + 1 - y));
    painter.drawImage(band.topLeft(), PictureImage(*picture_, band));
  }
}

}  // namespace printset
