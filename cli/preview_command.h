#pragma once
// "printset preview PICTURE [--fit DOTS] [--dither NAME] [--level N]
// [--invert] --out FILE.png": the dots the NV logo store would send, drawn
// from its raster bytes into a PNG, with their byte count. Nothing is sent.
#include <iosfwd>
#include <string>
#include <vector>

#include "actions/action.h"

namespace printset {

inline constexpr const char* kPreviewCommand = "preview";

// Its values and options.
const Action& PreviewRow();
// "printset preview --help".
std::string PreviewHelp();

// 0 written, 1 a picture that cannot be read or a file that cannot be
// written, 2 a bad command line.
int RunPreviewCommand(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);

}  // namespace printset
