#pragma once
// The picture of the NV logo rows: its file, read by the reader the program
// installed, and the options that prepare it (fit, dither, level, invert),
// which the NV logo window's options panel also sets.
#include <string>
#include <vector>

#include "actions/action.h"
#include "nvlogo/bmp.h"
#include "nvlogo/picture_prep.h"

namespace printset {

using PictureFileReader = Picture (*)(const std::string& path);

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

}  // namespace printset
