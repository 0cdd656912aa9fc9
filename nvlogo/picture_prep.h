#pragma once
// Preparing a picture before the raster conversion: fit it to the paper,
// turn it into dots and blanks, invert it. Every step is off by default,
// and a picture with every step off is passed on untouched, so that it
// converts to the same bytes as before.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "nvlogo/bmp.h"

namespace printset {

// How the picture becomes dots. ColourThreshold leaves it to the dot test of
// the conversion; the others make a pure black-and-white picture first.
enum class Conversion {
  ColourThreshold,  // the conversion's own test on the colour value
  Brightness,       // a dot where the grey is below the level
  FloydSteinberg,
  Atkinson,
  Bayer4,
  Bayer8,
};

// The conversions in the order the window lists them, with the names the
// command line and scripts use ("none", "brightness", "floyd-steinberg",
// "atkinson", "bayer4", "bayer8").
inline constexpr Conversion kConversions[] = {Conversion::ColourThreshold, Conversion::Brightness,
                                              Conversion::FloydSteinberg,  Conversion::Atkinson,
                                              Conversion::Bayer4,          Conversion::Bayer8};
const char* ConversionName(Conversion c);
std::optional<Conversion> ConversionNamed(std::string_view name);

// Paper widths in dots: 58 mm, 72 mm and 80 mm paper at 203 dpi.
inline constexpr int kPaperDots[] = {384, 512, 576};
// Fit widths the preparation accepts.
inline constexpr int kMinFitDots = 1;
inline constexpr int kMaxFitDots = 4096;
inline constexpr int kDefaultLevel = 128;

struct PictureOptions {
  int fitDots = 0;  // 0: the picture's own width
  Conversion conversion = Conversion::ColourThreshold;
  int level = kDefaultLevel;  // Brightness only, 0-255
  bool invert = false;

  bool AllOff() const { return fitDots == 0 && conversion == Conversion::ColourThreshold && !invert; }
};

// What a reader is told beside the file name: the width the picture is to
// be fitted to, so that a picture too large to hold whole can be read at
// that width instead.
struct PictureLoad {
  int fitDots = 0;  // 0: read at its own size
};

// A picture the preparation cannot make: a fit width or level out of range,
// a fitted picture past the size this tool holds.
class EPrepareError : public AppError {
 public:
  using AppError::AppError;
};

// The rows a width x height picture has once fitted to `dots` columns: in
// proportion, rounded, at least one.
int64_t FittedHeight(int width, int height, int dots);

// Scaled to `dots` columns, the height in proportion (at least one row),
// with a tent filter as wide as a source step: shrinking averages every
// pixel it covers, enlarging blends neighbours.
Picture FitToWidth(const Picture& picture, int dots);

// The grey values of the picture, one byte a pixel.
std::vector<uint8_t> GreyValues(const Picture& picture);

// Black (0x000000) for a dot, white for a blank. ColourThreshold returns
// the picture unchanged.
Picture ConvertToDots(const Picture& picture, Conversion conversion, int level = kDefaultLevel);

// Every colour's complement: a dot becomes a blank and a blank a dot under
// the default dot test.
void InvertColours(Picture& picture);

// The steps in order: fit, conversion, invert.
Picture PreparePicture(const Picture& picture, const PictureOptions& options);

}  // namespace printset
