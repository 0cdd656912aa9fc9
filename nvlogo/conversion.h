#pragma once
// The NV logo window's four conversions of its picture into printer raster
// data, worked out from the decoded picture alone: each sample reads what
// the window shows at that place (the picture, the white fill, the window
// background, or nothing readable), without drawing the window.
#include <cstdint>

#include "core/bytes.h"
#include "nvlogo/bmp.h"
#include "nvlogo/geometry.h"
#include "nvlogo/raster.h"

namespace printset {

// The window's client area and the top left corner of its image control,
// which is as large as the picture.
struct ClientArea {
  int width = 0;
  int height = 0;
  int imageLeft = 0;
  int imageTop = 0;
};

// The picture's width less the crop offset. Raises AppError for an offset
// that leaves no picture; a width past any command's size is cut down so
// that the sums stay in range.
int CroppedWidth(int pictureWidth, int crop);

// The geometry each conversion counts with: the download and the defined
// bitmap take the crop offset off the width and add a row; the test page
// and the listings take the picture as it is.
RasterGeometry ConversionGeometry(RasterPath path, int pictureWidth, int pictureHeight, int crop);

// The raster bytes of one conversion: the white fill of its path, the scan
// of its path (columns for the download, the defined bitmap and the
// listings; rows for the test page) over the extent of its geometry, and
// the dot test at `threshold`. `crop` counts only where the geometry takes
// it. The caller checks the size limit first: the result is
// columns x rows / 8 bytes, whatever they come to.
ByteString ConvertPicture(const Picture& picture, const ClientArea& area, RasterPath path, int crop = 0,
                          int32_t threshold = kDefaultThreshold);

}  // namespace printset
