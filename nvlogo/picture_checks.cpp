/*
 * Answers size questions about a picture before it is converted: whether a fit brings the NV logo
 * under its byte limit and at what width, the message that refuses a picture too large, and how
 * many dots two threshold rules would print. FitWidthWithin builds on FitsAt, which sizes a fit
 * through FittedHeight and ConversionGeometry without converting anything.
 */
#include "nvlogo/picture_checks.h"

#include <algorithm>
#include <iterator>

#include "nvlogo/conversion.h"
#include "nvlogo/dither.h"
#include "nvlogo/geometry.h"
#include "nvlogo/picture_prep.h"

namespace printset {

namespace {
bool FitsAt(RasterPath path, int width, int height, int dots, int64_t byteLimit) {
  // A fit `dots` wide must also stay within the pixel cap before the byte count is checked.
  const int64_t rows = FittedHeight(width, height, dots);
  if (rows * dots > kMaxBitmapPixels) return false;
  const RasterGeometry g = ConversionGeometry(path, dots, static_cast<int>(rows), 0);
  return g.byteCount < byteLimit;
}
}  // namespace

std::string PictureFileName(const std::string& path) {
  return path == kStandardInput ? "standard input" : path;
}

std::optional<int> FitWidthWithin(RasterPath path, int width, int height, int64_t byteLimit) {
  // A picture with no width or height has no fit width.
  if (width <= 0 || height <= 0) return std::nullopt;
  // The size grows with the width, so the widest that fits is found by halving.
  if (!FitsAt(path, width, height, kMinFitDots, byteLimit)) return std::nullopt;
  // fits always fits and tooWide never does; the loop halves the span between them until they are
  // neighbours.
  int fits = kMinFitDots, tooWide = kMaxFitDots + 1;
  while (tooWide - fits > 1) {
    const int middle = fits + (tooWide - fits) / 2;
    (FitsAt(path, width, height, middle, byteLimit) ? fits : tooWide) = middle;
  }
  // The answer snaps to the first kPaperDots entry, scanning from the end, that is no wider. If
  // the search ends at 530 and the list holds 384, 512 and 576, the answer is 512. With no entry
  // that narrow, the searched width itself is returned.
  for (auto paper = std::rbegin(kPaperDots); paper != std::rend(kPaperDots); ++paper)
    if (*paper <= fits) return *paper;
  return fits;
}

std::string NvLogoTooLargeText(const std::string& name, int width, int height) {
  const RasterGeometry g = ConversionGeometry(RasterPath::NvLogoDownload, width, height, 0);
  // The stated maximum is one below kByteCountLimit, because a count equal to it is refused.
  std::string text = name + " is " + std::to_string(width) + " x " + std::to_string(height) +
                     " dots, too large to store as the NV logo (it makes " + std::to_string(g.byteCount) +
                     " bytes of dots, the printer takes at most " + std::to_string(kByteCountLimit - 1) + ")";
  if (const auto fit = FitWidthWithin(RasterPath::NvLogoDownload, width, height, kByteCountLimit))
    return text + "; --fit " + std::to_string(*fit) + " makes it fit";
  return text + "; no --fit width makes it small enough";
}

DotCounts CountDots(const Picture& prepared) {
  DotCounts n;
  for (const uint32_t c : prepared.pixels) {
    const bool byColour = IsDot(c, kDefaultThreshold);
    const bool byBrightness = Grey(c) < kDefaultLevel;
    n.colourThreshold += byColour;
    n.brightness += byBrightness;
    // lost counts the dots that the brightness rule prints and the colour threshold leaves blank.
    n.lost += byBrightness && !byColour;
  }
  return n;
}

std::optional<std::string> DefaultConversionWarning(const Picture& prepared) {
  const DotCounts n = CountDots(prepared);
  // Warns only when more than half of the brightness dots are lost. 501 lost of 1000 warns, 500
  // does not, and a picture without such dots never warns.
  if (n.lost * 2 <= n.brightness) return std::nullopt;
  return "the default conversion leaves blank " + std::to_string(n.lost) + " of the " +
         std::to_string(n.brightness) +
         " dots --dither brightness prints (it puts a dot only where blue is below 128); try --dither "
         "brightness";
}

}  // namespace printset
