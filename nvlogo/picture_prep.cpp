/*
 * Fits, converts and inverts pictures before the raster conversion, and maps conversion names to
 * values and back. FitToWidth resamples in two passes, across and then down, each with per-output
 * taps from TentTaps whose integer weights sum to 2^14; Blend sums them per channel and Channel
 * rounds the result. ConvertToDots makes grey values, hands them to a dither function and turns
 * its dots into black or white pixels. PreparePicture runs fit, conversion and invert in that
 * order.
 */
#include "nvlogo/picture_prep.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "nvlogo/dither.h"

namespace printset {

namespace {
struct Named {
  Conversion conversion;
  const char* name;
};
constexpr Named kNames[] = {
    {Conversion::ColourThreshold, "none"},
    {Conversion::Brightness, "brightness"},
    {Conversion::FloydSteinberg, "floyd-steinberg"},
    {Conversion::Atkinson, "atkinson"},
    {Conversion::Bayer4, "bayer4"},
    {Conversion::Bayer8, "bayer8"},
};

// The source pixels that make one output pixel along a line, with their
// weights in 1/2^14, summing to 2^14.
struct Taps {
  int first = 0;
  std::vector<int> weights;
};
constexpr int kWeightBits = 14;

std::vector<Taps> TentTaps(int from, int to) {
  // step is source pixels per output pixel, and radius is at least 1 so enlarging still blends two
  // neighbours. From 8 to 4: step 2, radius 2, and output 1 centres at 1.5 * 2 - 0.5 = 2.5, taking
  // sources 1-4 at 0.25, 0.75, 0.75 and 0.25 (sum 2), which become 2048, 6144, 6144 and 2048.
  const double step = static_cast<double>(from) / to;
  const double radius = std::max(1.0, step);
  std::vector<Taps> taps(static_cast<size_t>(to));
  for (int i = 0; i < to; ++i) {
    const double centre = (i + 0.5) * step - 0.5;
    // Only sources strictly inside the radius are taken, since the ends would weigh 0, and both
    // ends are clamped to the source.
    const int lo = std::max(0, static_cast<int>(std::floor(centre - radius)) + 1);
    const int hi = std::min(from - 1, static_cast<int>(std::ceil(centre + radius)) - 1);
    std::vector<double> w;
    double sum = 0;
    for (int j = lo; j <= hi; ++j) {
      w.push_back(std::max(0.0, 1.0 - std::abs(j - centre) / radius));
      sum += w.back();
    }
    Taps& t = taps[static_cast<size_t>(i)];
    t.first = lo;
    if (sum <= 0) {  // a centre outside the source: its nearest pixel
      t.first = std::clamp(static_cast<int>(std::lround(centre)), 0, from - 1);
      t.weights = {1 << kWeightBits};
      continue;
    }
    int given = 0;
    for (double v : w) {
      t.weights.push_back(static_cast<int>(std::lround(v / sum * (1 << kWeightBits))));
      given += t.weights.back();
    }
    // Rounding must not tint a flat colour: the largest weight takes the rest.
    *std::max_element(t.weights.begin(), t.weights.end()) += (1 << kWeightBits) - given;
  }
  return taps;
}

// One channel value from weighted sums of 0-255 values in 1/2^14.
uint32_t Channel(int64_t sum) {
  // Adding half of 2^14 before the shift rounds to nearest, and the clamp keeps the value within a
  // byte.
  const int64_t v = (sum + (1 << (kWeightBits - 1))) >> kWeightBits;
  return static_cast<uint32_t>(std::clamp<int64_t>(v, 0, 255));
}

uint32_t Blend(const uint32_t* pixels, size_t stride, const Taps& t) {
  int64_t r = 0, g = 0, b = 0;
  // A stride of 1 walks along a row and a stride of the width walks down a column, so one blend
  // serves both passes; colours stay 0x00BBGGRR.
  const uint32_t* p = pixels + static_cast<size_t>(t.first) * stride;
  for (int w : t.weights) {
    r += int64_t{w} * (*p & 0xFF);
    g += int64_t{w} * (*p >> 8 & 0xFF);
    b += int64_t{w} * (*p >> 16 & 0xFF);
    p += stride;
  }
  return Channel(r) | Channel(g) << 8 | Channel(b) << 16;
}
}  // namespace

const char* ConversionName(Conversion c) {
  for (const Named& n : kNames)
    if (n.conversion == c) return n.name;
  // A value missing from the table is named as the default conversion.
  return "none";
}

std::optional<Conversion> ConversionNamed(std::string_view name) {
  for (const Named& n : kNames)
    if (name == n.name) return n.conversion;
  return std::nullopt;
}

int64_t FittedHeight(int width, int height, int dots) {
  // A picture with no width keeps its own height, at least one row.
  if (width <= 0) return std::max(1, height);
  // Half the width is added before dividing so the height rounds to nearest: 1200 x 800 fitted to
  // 576 gives (460800 + 600) / 1200 = 384 rows.
  return std::max<int64_t>(1, (int64_t{height} * dots + width / 2) / width);
}

Picture FitToWidth(const Picture& picture, int dots) {
  if (dots < kMinFitDots || dots > kMaxFitDots)
    throw EPrepareError("The width to fit must be " + std::to_string(kMinFitDots) + " to " +
                        std::to_string(kMaxFitDots) + " dots, not " + std::to_string(dots));
  // The same width or an empty picture is returned as it is, with no resampling.
  if (picture.width == dots || picture.width <= 0 || picture.height <= 0) return picture;
  const int64_t height = FittedHeight(picture.width, picture.height, dots);
  // Checked in 64 bits, before the fitted pixels are allocated.
  if (height * dots > kMaxBitmapPixels)
    throw EPrepareError("Fitted to " + std::to_string(dots) + " dots the picture would be " +
                        std::to_string(height) + " rows high, larger than this tool holds");
  const int h = static_cast<int>(height);
  // Across first, into a picture as high as the source but already narrow.
  const std::vector<Taps> across = TentTaps(picture.width, dots);
  // The intermediate is dots wide and as high as the source, so the down pass reads it a column at
  // a time with a stride of dots.
  std::vector<uint32_t> narrow(static_cast<size_t>(dots) * picture.height);
  for (int y = 0; y < picture.height; ++y) {
    const uint32_t* in = picture.pixels.data() + static_cast<size_t>(y) * picture.width;
    uint32_t* out = narrow.data() + static_cast<size_t>(y) * dots;
    for (int x = 0; x < dots; ++x) out[x] = Blend(in, 1, across[static_cast<size_t>(x)]);
  }
  const std::vector<Taps> down = TentTaps(picture.height, h);
  Picture fitted{dots, h, std::vector<uint32_t>(static_cast<size_t>(dots) * h)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < dots; ++x)
      fitted.pixels[static_cast<size_t>(y) * dots + x] =
          Blend(narrow.data() + x, static_cast<size_t>(dots), down[static_cast<size_t>(y)]);
  return fitted;
}

std::vector<uint8_t> GreyValues(const Picture& picture) {
  std::vector<uint8_t> grey(picture.pixels.size());
  for (size_t i = 0; i < grey.size(); ++i) grey[i] = Grey(picture.pixels[i]);
  return grey;
}

Picture ConvertToDots(const Picture& picture, Conversion conversion, int level) {
  if (conversion == Conversion::ColourThreshold) return picture;
  // The level is checked only for Brightness; the dithers ignore it.
  if (conversion == Conversion::Brightness && (level < 0 || level > 255))
    throw EPrepareError("The brightness level must be 0 to 255, not " + std::to_string(level));
  const std::vector<uint8_t> grey = GreyValues(picture);
  std::vector<uint8_t> dots(grey.size());
  const int w = picture.width, h = picture.height;
  switch (conversion) {
    case Conversion::Brightness:
      ThresholdDots(grey.data(), w, h, level, dots.data());
      break;
    case Conversion::FloydSteinberg:
      FloydSteinbergDots(grey.data(), w, h, dots.data());
      break;
    case Conversion::Atkinson:
      AtkinsonDots(grey.data(), w, h, dots.data());
      break;
    case Conversion::Bayer4:
    case Conversion::Bayer8:
      BayerDots(grey.data(), w, h, conversion == Conversion::Bayer4 ? 4 : 8, dots.data());
      break;
    // Listed so that the switch names every value; the early return means it is never reached.
    case Conversion::ColourThreshold:
      break;
  }
  Picture out{w, h, std::vector<uint32_t>(dots.size())};
  // Any nonzero dot byte becomes black and a zero becomes white.
  for (size_t i = 0; i < dots.size(); ++i) out.pixels[i] = dots[i] ? 0x000000 : 0xFFFFFF;
  return out;
}

void InvertColours(Picture& picture) {
  // Only the colour bits flip, so white becomes 0x000000, a dot under the default test, and the
  // top byte stays as it is.
  for (uint32_t& c : picture.pixels) c ^= 0xFFFFFF;
}

Picture PreparePicture(const Picture& picture, const PictureOptions& options) {
  if (options.AllOff()) return picture;
  // fitDots 0 keeps the picture's width; any other value outside kMinFitDots to kMaxFitDots makes
  // FitToWidth throw.
  Picture p = options.fitDots ? FitToWidth(picture, options.fitDots) : picture;
  if (options.conversion != Conversion::ColourThreshold)
    p = ConvertToDots(p, options.conversion, options.level);
  if (options.invert) InvertColours(p);
  return p;
}

}  // namespace printset
