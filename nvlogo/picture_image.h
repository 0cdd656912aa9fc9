#pragma once
// Decoded pictures on screen.
#include <QImage>
#include <QLabel>
#include <QRect>

#include "core/bytes.h"
#include "nvlogo/bmp.h"

namespace printset {

// A part of the picture (all of it when `part` is null) as an image of its
// own, in the toolkit's colour order.
QImage PictureImage(const Picture& picture, QRect part = QRect());

// How raster bytes lie: columns of top-first bytes (the NV logo and the
// downloaded bit image) or rows of left-first bytes (the raster bit image).
enum class RasterLayout { Columns, Rows };

// The dots of raster bytes, black on white paper, one pixel a dot: what the
// printer makes of them. Bytes missing at the end print as blanks.
QImage RasterImage(const ByteString& data, RasterLayout layout, int columns, int rows);

// An image control that paints its picture from the decoded pixels, a band
// of rows at a time and only where it is exposed: even the largest picture
// the loader accepts is held once. It takes the picture's size.
class PictureLabel : public QLabel {
  Q_OBJECT
 public:
  explicit PictureLabel(QWidget* parent) : QLabel(parent) {}
  // The picture is not copied: it must stay as it is while it is shown,
  // until the next Show.
  void Show(const Picture& picture);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const Picture* picture_ = nullptr;
};

}  // namespace printset
