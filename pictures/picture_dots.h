#pragma once
// Raster bytes and pictures as images of the toolkit's GUI module alone, so
// that the command line draws the same dots as the window without any
// widget.
#include <QImage>
#include <QRect>
#include <cstdint>

#include "core/bytes.h"
#include "nvlogo/bmp.h"
#include "nvlogo/conversion.h"
#include "nvlogo/geometry.h"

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

// The NV logo download's geometry and raster bytes for a prepared picture,
// and the dots those bytes make.
struct DotsPreview {
  RasterGeometry geometry;
  ByteString raster;
  QImage dots;
};

// The window's client area with the picture where the window places it.
inline constexpr ClientArea kDefaultArea = {750, 539, 272, 40};

DotsPreview PreviewDots(const Picture& prepared, int crop = 0, int32_t threshold = kDefaultThreshold,
                        const ClientArea& area = kDefaultArea);

}  // namespace printset
