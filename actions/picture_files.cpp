/*
 * Supplies the picture sources of the NV logo rows and their picture option parameters. FileSource
 * reads the value "file" with the reader it was given, or with a bitmap-only loader, and prepares
 * the picture with fit, dither, level and invert unless all are off; it derives the window area
 * from the raster geometry. ShownSource hands back a window's prepared picture and area as they
 * are and runs the window's check. PictureSourceOf picks the source held in the values, or a
 * shared bitmap-only FileSource, and PictureWarning only looks at the picture under the colour
 * threshold conversion.
 */
#include "actions/picture_files.h"

#include <iterator>
#include <utility>

#include "nvlogo/picture_checks.h"

namespace printset {

namespace {
// The load options are ignored, so the fit width never changes how a bitmap is read.
Picture LoadBitmapOnly(const std::string& path, const PictureLoad&) { return LoadBmpFile(path); }

class FileSource : public PictureSource {
 public:
  // A null reader falls back to reading bitmaps alone.
  explicit FileSource(PictureFileReader reader) : reader_(reader ? reader : &LoadBitmapOnly) {}
  std::shared_ptr<const Picture> Prepared(const Values& values) const override {
    const PictureOptions o = PictureOptionsOf(values);
    // The fit width goes to the reader too, so a picture too large to hold whole can be read at
    // that width.
    Picture picture = reader_(values.Text("file"), PictureLoad{o.fitDots});
    // With every option off the picture goes on as read: today's bytes.
    return std::make_shared<const Picture>(o.AllOff() ? std::move(picture) : PreparePicture(picture, o));
  }
  // The NV logo window as it stands after loading the picture: 750 x 539
  // and growing with a picture past 58 units, the picture at (272, 40).
  ClientArea Area(const Picture& picture) const override {
    constexpr int kWidth = 750, kHeight = 539, kFixedUnits = 58;
    const RasterGeometry g = ComputeGeometry(picture.width, picture.height);
    // Each dimension grows by 8 pixels for each 8-dot unit past 58. For example, 60 xBytes gives a
    // width of 750 + (480 − 464) = 766, while any count up to 58 keeps 750.
    return {g.xBytes <= kFixedUnits ? kWidth : kWidth + (g.xBytes * 8 - 8 * kFixedUnits),
            g.yBytes <= kFixedUnits ? kHeight : kHeight + (g.yBytes * 8 - 8 * kFixedUnits), 272, 40};
  }

 private:
  PictureFileReader reader_;
};

class ShownSource : public PictureSource {
 public:
  ShownSource(std::shared_ptr<const Picture> picture, ClientArea area, std::function<void()> check)
      : picture_(std::move(picture)), area_(area), check_(std::move(check)) {}
  std::shared_ptr<const Picture> Prepared(const Values&) const override { return picture_; }
  ClientArea Area(const Picture&) const override { return area_; }
  // An empty check function means nothing is refused.
  void Check() const override {
    if (check_) check_();
  }

 private:
  std::shared_ptr<const Picture> picture_;
  ClientArea area_;
  std::function<void()> check_;
};

// Taken by value and returned with optionOnly set, so these options are only ever given as --name
// VALUE.
Parameter Named(Parameter p) {
  p.optionOnly = true;
  return p;
}
}  // namespace

std::shared_ptr<const PictureSource> PictureFiles(PictureFileReader reader) {
  return std::make_shared<FileSource>(reader);
}

std::shared_ptr<const PictureSource> WindowPicture(std::shared_ptr<const Picture> prepared, ClientArea area,
                                                   std::function<void()> check) {
  return std::make_shared<ShownSource>(std::move(prepared), area, std::move(check));
}

DownloadSize DefinedBitmapSize(const Picture& picture, int crop) {
  const RasterGeometry g = ConversionGeometry(RasterPath::DefineBitmap, picture.width, picture.height, crop);
  return LimitDownloadSize(g.xBytes, g.yBytes);
}

std::vector<Parameter> PictureOptionParameters() {
  Parameter fit{
      "fit", ParamKind::Integer,
      "scale to this paper width, keeping the aspect ratio: 384, 512 or 576 for 58, 72 or 80 mm paper"};
  fit.min = kMinFitDots;
  fit.max = kMaxFitDots;
  fit.unit = "dots";

  Parameter dither{"dither", ParamKind::Choice,
                   "how grey becomes dots: none is the colour threshold of the window's default"};
  // Each item's code is its index in kConversions.
  for (size_t i = 0; i < std::size(kConversions); ++i)
    dither.items.push_back({ConversionName(kConversions[i]), static_cast<int>(i)});
  dither.defaultValue = "none";

  Parameter level{"level", ParamKind::Integer, "with --dither brightness: a dot where the grey is below it"};
  level.min = 0;
  level.max = 255;
  // Level applies only beside --dither brightness; ActionWords drops it beside any other dither.
  level.defaultValue = std::to_string(kDefaultLevel);
  level.onlyWithName = "dither";
  level.onlyWithValue = ConversionName(Conversion::Brightness);

  Parameter invert{"invert", ParamKind::Flag, "dots become blanks and blanks dots"};
  invert.defaultValue = "off";
  return {Named(fit), Named(dither), Named(level), Named(invert)};
}

PictureOptions PictureOptionsOf(const Values& values) {
  PictureOptions o;
  // Only the options that were given override the defaults of PictureOptions.
  if (values.Has("fit")) o.fitDots = values.Int("fit");
  if (values.Has("dither"))
    if (const auto c = ConversionNamed(values.Text("dither"))) o.conversion = *c;
  if (values.Has("level")) o.level = values.Int("level");
  // Flag is true only when the held text is exactly "on".
  o.invert = values.Flag("invert");
  return o;
}

const PictureSource& PictureSourceOf(const Values& values) {
  // One shared bitmap-only source serves every set of values that carries no picture source.
  static const FileSource bitmaps(nullptr);
  return values.picture ? *values.picture : bitmaps;
}

std::shared_ptr<const Picture> PreparedPictureOf(const Values& values) {
  return PictureSourceOf(values).Prepared(values);
}

std::optional<std::string> PictureWarning(const Values& values, const Picture& prepared) {
  // Returns before the picture is prepared, so nothing is read when no warning could apply.
  if (!values.Has("file") || PictureOptionsOf(values).conversion != Conversion::ColourThreshold)
    return std::nullopt;
  const auto warning = DefaultConversionWarning(prepared);
  if (!warning) return std::nullopt;
  return PictureFileName(values.Text("file")) + ": " + *warning;
}

std::optional<std::string> PictureWarning(const Values& values) {
  if (!values.Has("file") || PictureOptionsOf(values).conversion != Conversion::ColourThreshold)
    return std::nullopt;
  // Reads and prepares the picture again, then hands it to the overload that takes a prepared
  // picture.
  return PictureWarning(values, *PreparedPictureOf(values));
}

}  // namespace printset
