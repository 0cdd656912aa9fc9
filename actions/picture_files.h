#pragma once
// The picture of the NV logo rows: its file, read by the reader the program
// installed, and the options that prepare it (fit, dither, level, invert),
// which the NV logo window's options panel also sets.
#include <optional>
#include <string>
#include <vector>

#include "actions/action.h"
#include "nvlogo/bmp.h"
#include "nvlogo/picture_prep.h"

namespace printset {

// Reads the file; `load` carries the fit width, so that a picture too large
// to hold whole can be read at that width.
using PictureFileReader = Picture (*)(const std::string& path, const PictureLoad& load);

// The rows read Windows bitmaps alone until a program that reads the other
// formats installs its reader: the toolkit's readers stay out of this
// Qt-free table.
void SetPictureFileReader(PictureFileReader reader);

// --fit DOTS, --dither NAME, --level N and --invert: given by name only,
// each off unless given.
std::vector<Parameter> PictureOptionParameters();

// The options the values hold.
PictureOptions PictureOptionsOf(const Values& values);

// The file of the value "file", read and prepared with the options.
Picture PreparedPictureOf(const Values& values);

// For the command line's standard error, for the rows that take the picture
// options (and preview): with the default conversion (no --dither), when it
// leaves blank more than half of the dots --dither brightness would print,
// a line naming the file that says so and suggests it; none without a file.
// The bytes stay as they are. The first form reads the picture again
// (standard input is kept from the first read), raising what
// PreparedPictureOf raises; the second takes the picture PreparedPictureOf
// gave for the same values.
std::optional<std::string> PictureWarning(const Values& values);
std::optional<std::string> PictureWarning(const Values& values, const Picture& prepared);

}  // namespace printset
