/*
 * Paints a decoded Picture without holding a converted copy of it: Show keeps only a pointer and
 * takes the picture's size, and paintEvent converts just the exposed rows.
 */
#include "windows/picture_image.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

namespace printset {

namespace {
// Rows converted at a time while painting: the copy stays small.
constexpr int kPaintBand = 64;
}  // namespace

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
    // The last band is short: exposed rows 0 to 99 paint as 64 rows, then 36.
    const QRect band(exposed.left(), y, exposed.width(), std::min(kPaintBand, exposed.bottom() + 1 - y));
    painter.drawImage(band.topLeft(), PictureImage(*picture_, band));
  }
}

}  // namespace printset
