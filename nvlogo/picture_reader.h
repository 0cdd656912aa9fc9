#pragma once
// Picture files of every format the machine reads. Windows bitmaps go
// through our own decoder (bmp.h) as they always have; the other formats
// (PNG, JPEG, GIF and whatever the toolkit's image readers offer) through
// the toolkit, with their size checked from the header before any decoding.
#include <string>
#include <string_view>

#include "nvlogo/bmp.h"
#include "nvlogo/picture_prep.h"

namespace printset {

// Decodes a file that is not a Windows bitmap: the first frame of an
// animation, transparent parts as white paper. Refuses a picture whose
// header claims more than kMaxBitmapPixels before taking memory for it, and
// a file cut short or damaged, with EBitmapError saying why.
Picture DecodePicture(std::string_view file);

// Reads any picture file: "BM" at its start means a Windows bitmap.
// Errors name the file.
Picture LoadPictureFile(const std::string& path);

// Loads and prepares, as the window does for its options.
Picture LoadPreparedPicture(const std::string& path, const PictureOptions& options);

// The open dialog's filter, label|mask pairs: "All pictures" first, then
// "位图文件(*.BMP)", then each other format the machine reads.
std::string PictureFilter();

}  // namespace printset
