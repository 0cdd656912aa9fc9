#pragma once
// Picture files of every format the machine reads. Windows bitmaps go
// through our own decoder (bmp.h) as they always have; the other formats
// (PNG, JPEG, GIF and whatever the toolkit's image readers offer) through
// the toolkit, with their size checked from the header before any decoding.
#include <cstdint>
#include <string>
#include <string_view>

#include "nvlogo/bmp.h"
#include "nvlogo/picture_checks.h"
#include "nvlogo/picture_prep.h"

namespace printset {

// A picture past kMaxBitmapPixels is read only at a reduced size, fitted to
// the width asked for, and only up to this many pixels in its header: a
// photo's JPEG is scaled while it is decoded, other formats are decoded
// whole first, which takes four bytes a pixel.
inline constexpr int64_t kMaxScaledPixels = int64_t{8192} * 8192;

// Decodes a file that is not a Windows bitmap: the first frame of an
// animation, transparent parts as white paper. Refuses a picture whose
// header claims more than kMaxBitmapPixels before taking memory for it, and
// a file cut short or damaged, with EBitmapError saying why (its ShellText
// adds the --fit that would make a picture too large to load fit). With a
// fit width, a picture past kMaxBitmapPixels (up to kMaxScaledPixels) is
// read at that width, its height in proportion; any other is read whole,
// and fitting it is left to PreparePicture, so that its pixels do not
// depend on the fit. The decoders' own complaints stay off the terminal.
Picture DecodePicture(std::string_view file, const PictureLoad& load = {});

// Whether the image libraries' own lines are kept off standard error while
// a PNG is decoded: not under a sanitizer, whose report of a crash inside
// them must reach the terminal.
bool DecoderLinesSilenced();

// Reads any picture file: "BM" at its start means a Windows bitmap. The name
// "-" reads standard input to its end, with the same limits as a file; it
// is read once, and each later read in the process gets the same bytes.
// Errors name the file.
Picture LoadPictureFile(const std::string& path, const PictureLoad& load = {});

// Loads and prepares, as the window does for its options.
Picture LoadPreparedPicture(const std::string& path, const PictureOptions& options);

// The open dialog's filter, label|mask pairs: "All pictures" first, then
// "位图文件(*.BMP)", then each other format the machine reads.
std::string PictureFilter();

}  // namespace printset
