#pragma once
// What the command line tells a user about a picture beside its bytes: the
// fit width that brings a picture under a command's size limit, and dots
// the default conversion loses. The bytes themselves stay the window's.
#include <cstdint>
#include <optional>
#include <string>

#include "nvlogo/bmp.h"
#include "nvlogo/raster.h"

namespace printset {

// The file name that stands for standard input.
inline constexpr const char* kStandardInput = "-";

// How a message names a picture file: its path, or "standard input".
std::string PictureFileName(const std::string& path);

// The fit width for a width x height picture that brings its raster on
// `path` under `byteLimit` bytes (the download's and the defined bitmap's
// extra row counted) and keeps the fitted picture within what the loader
// holds: the widest paper width (kPaperDots) that does, else the widest
// width that does. None when even one dot across is too much.
std::optional<int> FitWidthWithin(RasterPath path, int width, int height, int64_t byteLimit);

// The command line's refusal of an NV logo too large to store, with the fit
// that makes it fit: "logo.png is 1200 x 800 dots, too large to store as
// the NV logo (it makes 96000 bytes of dots, the printer takes at most
// 49999); --fit 576 makes it fit". `name` is how the user named the file.
std::string NvLogoTooLargeText(const std::string& name, int width, int height);

// The dots of a prepared picture under the default conversion (a dot where
// blue is below half) and under --dither brightness at the default level,
// and the brightness dots the default leaves blank.
struct DotCounts {
  int64_t colourThreshold = 0;
  int64_t brightness = 0;
  int64_t lost = 0;
};
DotCounts CountDots(const Picture& prepared);

// A warning, in English, when the default conversion leaves blank more than
// half of the dots --dither brightness would print (blue artwork prints
// nearly blank), suggesting --dither brightness; none otherwise.
std::optional<std::string> DefaultConversionWarning(const Picture& prepared);

}  // namespace printset
