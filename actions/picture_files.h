#pragma once
// The picture of the NV logo rows: where it comes from (a file read by the
// reader the front end hands over, or the picture a window shows), and the
// options that prepare a file's picture (fit, dither, level, invert), which
// the NV logo window's options panel also sets.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "actions/action.h"
#include "nvlogo/bmp.h"
#include "nvlogo/conversion.h"
#include "nvlogo/nvcommands.h"
#include "nvlogo/picture_prep.h"

namespace printset {

// Reads the file; `load` carries the fit width, so that a picture too large
// to hold whole can be read at that width.
using PictureFileReader = Picture (*)(const std::string& path, const PictureLoad& load);

// Where a picture row's picture comes from; the front end puts one in the
// values. The toolkit's readers and windows stay out of this Qt-free table.
class PictureSource {
 public:
  virtual ~PictureSource() = default;
  // The picture the conversions read, shared rather than copied: a window
  // hands its picture over at every click. Raises what reading it raises.
  virtual std::shared_ptr<const Picture> Prepared(const Values& values) const = 0;
  // The window client area the conversions read around it.
  virtual ClientArea Area(const Picture& prepared) const = 0;
  // Just before the conversion: refuses what cannot apply.
  virtual void Check() const {}
};

// The file of the value "file", read by `reader` and prepared with the
// values' options, in the NV logo window as it stands after loading it.
std::shared_ptr<const PictureSource> PictureFiles(PictureFileReader reader);

// The picture a window shows, already prepared, in that window's own area;
// `check` refuses, just before the conversion, what the window cannot
// apply.
std::shared_ptr<const PictureSource> WindowPicture(std::shared_ptr<const Picture> prepared, ClientArea area,
                                                   std::function<void()> check = {});

// The defined bitmap's size in the printer, in 8-dot units, of a picture
// cropped by `crop` columns.
DownloadSize DefinedBitmapSize(const Picture& picture, int crop);

// --fit DOTS, --dither NAME, --level N and --invert: given by name only,
// each off unless given.
std::vector<Parameter> PictureOptionParameters();

// The options the values hold.
PictureOptions PictureOptionsOf(const Values& values);

// The values' picture source; without one, bitmaps read from "file".
const PictureSource& PictureSourceOf(const Values& values);

// The picture of the values from their source (without one, the value
// "file" read as a bitmap), prepared with the options.
std::shared_ptr<const Picture> PreparedPictureOf(const Values& values);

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
