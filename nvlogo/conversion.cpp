#include "nvlogo/conversion.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "nvlogo/nvcommands.h"

namespace printset {

namespace {
// How far right of and below the picture the window's drawing reaches
// however small the window is: past the widest fill and the extra row.
constexpr int kDrawnMargin = 16;

// One conversion's view of the window: per sample, a dot or a blank. The
// fill, the background and the area outside the drawing are uniform, so
// only the picture's own pixels are tested one by one.
class Scene {
 public:
  Scene(const Picture& picture, const ClientArea& area, RasterPath path, const RasterGeometry& g,
        int32_t threshold)
      : picture_(picture),
        path_(path),
        left_(area.imageLeft),
        top_(area.imageTop),
        drawnWidth_(
            std::max<int64_t>({area.width, int64_t{area.imageLeft} + picture.width + kDrawnMargin, 0})),
        drawnHeight_(
            std::max<int64_t>({area.height, int64_t{area.imageTop} + picture.height + kDrawnMargin, 0})),
        fillX_(g.fillX),
        fillY_(g.fillY),
        threshold_(threshold),
        white_(IsDot(kWhite, threshold)),
        background_(IsDot(kWindowBackground, threshold)),
        unreadable_(IsDot(kInvalidColour, threshold)) {}

  // The dots (1) and blanks (0) of picture row `row` from column x0 on, n
  // of them, in image coordinates.
  void Line(int64_t row, int64_t x0, int64_t n, uint8_t* out) const {
    const int64_t x1 = x0 + n;
    auto span = [&](int64_t from, int64_t to, uint8_t value) {
      from = std::max(from, x0);
      to = std::min(to, x1);
      if (from < to) std::memset(out + (from - x0), value, static_cast<size_t>(to - from));
    };
    const int64_t drawnRow = top_ + row;
    if (drawnRow < 0 || drawnRow >= drawnHeight_) {
      span(x0, x1, unreadable_);
      return;
    }
    // The drawing, in image columns.
    const int64_t d0 = -int64_t{left_}, d1 = drawnWidth_ - left_;
    span(x0, d0, unreadable_);
    span(d1, x1, unreadable_);
    span(d0, d1, background_);
    const int64_t w = picture_.width, h = picture_.height;
    if (row < h) {
      const int64_t from = std::max({x0, d0, int64_t{0}}), to = std::min({x1, d1, w});
      const uint32_t* pixels = picture_.pixels.data() + row * w;
      for (int64_t x = from; x < to; ++x) out[x - x0] = IsDot(pixels[x], threshold_);
    }
    auto white = [&](int64_t from, int64_t to) { span(std::max(from, d0), std::min(to, d1), white_); };
    if (path_ != RasterPath::TestPage && row >= h && row < h + fillY_) white(0, w + fillX_);
    const int64_t lastRightRow = path_ == RasterPath::NvLogoDownload ? h : h - 1;
    if (row <= lastRightRow) white(w, w + fillX_);
  }

 private:
  const Picture& picture_;
  RasterPath path_;
  int left_, top_;
  int64_t drawnWidth_, drawnHeight_;
  int fillX_, fillY_;
  int32_t threshold_;
  uint8_t white_, background_, unreadable_;
};

// Columns outer: each column gives rows / 8 bytes, top group first. Eight
// lines at a time, so that the picture is read row by row.
ByteString ColumnScan(const Scene& scene, int64_t x0, int64_t columns, int64_t rows) {
  const int64_t groups = rows / 8;
  ByteString out(static_cast<size_t>(columns * groups), '\0');
  std::vector<uint8_t> lines(static_cast<size_t>(8 * columns));
  for (int64_t g = 0; g < groups; ++g) {
    for (int k = 0; k < 8; ++k) scene.Line(8 * g + k, x0, columns, lines.data() + k * columns);
    const uint8_t* l = lines.data();
    char* o = out.data() + g;
    for (int64_t i = 0; i < columns; ++i) {
      unsigned byte = 0;
      for (int k = 0; k < 8; ++k) byte = byte << 1 | l[k * columns + i];
      o[i * groups] = static_cast<char>(byte);
    }
  }
  return out;
}

// Rows outer: each row gives columns / 8 bytes, leftmost group first.
ByteString RowScan(const Scene& scene, int64_t x0, int64_t columns, int64_t rows) {
  const int64_t perRow = columns / 8;
  ByteString out(static_cast<size_t>(perRow * rows), '\0');
  std::vector<uint8_t> line(static_cast<size_t>(columns));
  for (int64_t r = 0; r < rows; ++r) {
    scene.Line(r, x0, columns, line.data());
    char* o = out.data() + r * perRow;
    for (int64_t b = 0; b < perRow; ++b) {
      unsigned byte = 0;
      for (int k = 0; k < 8; ++k) byte = byte << 1 | line[8 * b + k];
      o[b] = static_cast<char>(byte);
    }
  }
  return out;
}
}  // namespace

int CroppedWidth(int pictureWidth, int crop) {
  const int64_t w = int64_t{pictureWidth} - crop;
  if (w < 1)
    throw AppError("Crop offset " + std::to_string(crop) + " leaves nothing of a picture " +
                   std::to_string(pictureWidth) + " dots wide");
  // Far beyond any size the commands accept; only keeps the sums in range.
  return w > (INT_MAX >> 2) ? (INT_MAX >> 2) : static_cast<int>(w);
}

RasterGeometry ConversionGeometry(RasterPath path, int pictureWidth, int pictureHeight, int crop) {
  if (path == RasterPath::NvLogoDownload || path == RasterPath::DefineBitmap)
    return ComputeGeometry(CroppedWidth(pictureWidth, crop), pictureHeight + 1);
  return ComputeGeometry(pictureWidth, pictureHeight);
}

ByteString ConvertPicture(const Picture& picture, const ClientArea& area, RasterPath path, int crop,
                          int32_t threshold) {
  const RasterGeometry g = ConversionGeometry(path, picture.width, picture.height, crop);
  const Scene scene(picture, area, path, g, threshold);
  switch (path) {
    case RasterPath::NvLogoDownload:
      return ColumnScan(scene, crop, int64_t{g.W} + g.fillX, int64_t{g.H} + g.fillY);
    case RasterPath::DefineBitmap: {
      // A picture past the command's limits is cut at the right and bottom.
      const DownloadSize s = LimitDownloadSize(g.xBytes, g.yBytes);
      return ColumnScan(scene, crop, int64_t{s.x} * 8, int64_t{s.y} * 8);
    }
    case RasterPath::TestPage:
      return RowScan(scene, 0, int64_t{g.W} + g.fillX, g.H);
    case RasterPath::Listing:
      return ColumnScan(scene, 0, int64_t{g.W} + g.fillX, int64_t{g.H} + g.fillY);
  }
  return {};
}

}  // namespace printset
