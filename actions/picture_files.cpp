#include "actions/picture_files.h"

#include <atomic>
#include <iterator>

#include "nvlogo/picture_checks.h"

namespace printset {

namespace {
Picture LoadBitmapOnly(const std::string& path, const PictureLoad&) { return LoadBmpFile(path); }

std::atomic<PictureFileReader> g_reader{&LoadBitmapOnly};

Parameter Named(Parameter p) {
  p.optionOnly = true;
  return p;
}
}  // namespace

void SetPictureFileReader(PictureFileReader reader) { g_reader = reader ? reader : &LoadBitmapOnly; }

std::vector<Parameter> PictureOptionParameters() {
  Parameter fit{
      "fit", ParamKind::Integer,
      "scale to this paper width, keeping the aspect ratio: 384, 512 or 576 for 58, 72 or 80 mm paper"};
  fit.min = kMinFitDots;
  fit.max = kMaxFitDots;
  fit.unit = "dots";

  Parameter dither{"dither", ParamKind::Choice,
                   "how grey becomes dots: none is the colour threshold of the window's default"};
  for (size_t i = 0; i < std::size(kConversions); ++i)
    dither.items.push_back(
        {ConversionName(kConversions[i]), ConversionName(kConversions[i]), static_cast<int>(i)});
  dither.defaultValue = "none";

  Parameter level{"level", ParamKind::Integer, "with --dither brightness: a dot where the grey is below it"};
  level.min = 0;
  level.max = 255;
  level.defaultValue = std::to_string(kDefaultLevel);
  level.onlyWithName = "dither";
  level.onlyWithValue = ConversionName(Conversion::Brightness);

  Parameter invert{"invert", ParamKind::Flag, "dots become blanks and blanks dots"};
  invert.defaultValue = "off";
  return {Named(fit), Named(dither), Named(level), Named(invert)};
}

PictureOptions PictureOptionsOf(const Values& values) {
  PictureOptions o;
  if (values.Has("fit")) o.fitDots = values.Int("fit");
  if (values.Has("dither"))
    if (const auto c = ConversionNamed(values.Text("dither"))) o.conversion = *c;
  if (values.Has("level")) o.level = values.Int("level");
  o.invert = values.Flag("invert");
  return o;
}

Picture PreparedPictureOf(const Values& values) {
  const PictureOptions o = PictureOptionsOf(values);
  Picture picture = g_reader.load()(values.Text("file"), PictureLoad{o.fitDots});
  // With every option off the picture goes on as read: today's bytes.
  return o.AllOff() ? picture : PreparePicture(picture, o);
}

std::optional<std::string> PictureWarning(const Values& values, const Picture& prepared) {
  if (!values.Has("file") || PictureOptionsOf(values).conversion != Conversion::ColourThreshold)
    return std::nullopt;
  const auto warning = DefaultConversionWarning(prepared);
  if (!warning) return std::nullopt;
  return PictureFileName(values.Text("file")) + ": " + *warning;
}

std::optional<std::string> PictureWarning(const Values& values) {
  if (!values.Has("file") || PictureOptionsOf(values).conversion != Conversion::ColourThreshold)
    return std::nullopt;
  return PictureWarning(values, PreparedPictureOf(values));
}

}  // namespace printset
