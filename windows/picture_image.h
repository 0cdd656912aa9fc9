#pragma once
// Decoded pictures on screen.
#include <QImage>
#include <QLabel>
#include <QRect>

#include "nvlogo/bmp.h"
#include "pictures/picture_dots.h"

namespace printset {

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
