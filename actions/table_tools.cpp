// The buttons of the black-mark, LED display, NV logo and status windows.
#include "actions/picture_files.h"
#include "actions/table.h"
#include "core/file_bytes.h"
#include "demos/blackmark.h"
#include "demos/led.h"
#include "demos/status.h"
#include "nvlogo/bmp.h"
#include "nvlogo/conversion.h"
#include "nvlogo/nvcommands.h"
#include "nvlogo/picture_checks.h"

namespace printset {

namespace {
// The picture of the values as one conversion reads it: from the source the
// front end handed over, in that source's window area.
struct Converted {
  // The reference is bound after `shared` because members initialise in declaration order, so
  // `picture` always points into the shared picture; a copy of Converted shares the same pointee,
  // so its reference stays good too.
  const PictureSource& source;
  std::shared_ptr<const Picture> shared;
  const Picture& picture = *shared;
  // Runs the source's Check before each conversion, then converts only the area the source reports
  // for this picture.
  ByteString Raster(RasterPath path, int crop, int32_t threshold = kDefaultThreshold) const {
    source.Check();
    return ConvertPicture(picture, source.Area(picture), path, crop, threshold);
  }
};
// The source comes from the values, and its prepared picture is held by shared pointer for as long
// as the Converted lives.
Converted Convert(const Values& v) {
  const PictureSource& source = PictureSourceOf(v);
  return {source, source.Prepared(v)};
}

// A value the window always gives and the command line may leave out.
int IntOr(const Values& v, const char* name, int fallback) { return v.Has(name) ? v.Int(name) : fallback; }

// Marked option-only, so ParseValues never fills it from a positional word; it can be given only
// as --crop.
Parameter CropParameter() {
  Parameter p = IntegerParameter("crop", "columns left out at the picture's left", 0, 65535, "0", "dots");
  p.optionOnly = true;
  return p;
}

// At the upper bound 0x1000000 every colour up to 0xFFFFFF counts as below it and becomes a dot;
// at 0 none does.
Parameter ThresholdParameter() {
  Parameter p = IntegerParameter(
      "threshold",
      "a dot where the colour, read as the number 0xBBGGRR, is below it (8388608: blue below 128)", 0,
      0x1000000, std::to_string(kDefaultThreshold).c_str(), "");
  p.optionOnly = true;
  return p;
}

Parameter FileParameter(const char* description) {
  Parameter p{"file", ParamKind::File, description};
  return p;
}

// The picture file and the options that prepare it.
constexpr const char* kPictureFile = "a picture: BMP, PNG, JPEG, GIF or another format the machine reads";
// The given parameters come first, so positional words fill the file before any picture option.
std::vector<Parameter> PictureParameters(std::vector<Parameter> before) {
  for (Parameter& p : PictureOptionParameters()) before.push_back(std::move(p));
  return before;
}

// Only the id, description, parameters and build are set here; callers set delivery, sends and
// channel on rows.back() afterwards.
Action Row(const char* id, const char* description, std::function<ByteString(const Values&)> build,
           std::vector<Parameter> parameters = {}) {
  Action a{id, description, std::move(parameters)};
  a.build = std::move(build);
  return a;
}

// A backward offset that is too long is refused with a notice before any bytes are built.
ByteString OffsetCommand(const Values& v, MarkPosition position, FeedDirection direction) {
  const double mm = v.Decimal("millimetres");
  if (direction == FeedDirection::Backward && BackFeedTooLong(mm)) throw ENotice(kBackFeedTooLong);
  return BlackMarkOffsetCommand(position, direction, OffsetFromMillimetres(mm));
}

// The caller chooses the maximum: kMaxBackFeedMm for a backward offset and 1000 for a forward one.
Parameter Millimetres(double max, FeedDirection direction) {
  Parameter p{"millimetres", ParamKind::Decimal,
              direction == FeedDirection::Backward ? "offset before the detected mark"
                                                   : "offset after the detected mark"};
  p.min = 0;
  p.max = max;
  p.defaultValue = "0";
  p.unit = "mm";
  return p;
}
}  // namespace

std::vector<Action> ToolWindowActions() {
  std::vector<Action> rows;

  // `sends` is the number of times the row's bytes go out; only the forward cut row uses 2.
  struct Mark {
    const char* id;
    const char* description;
    MarkPosition position;
    FeedDirection direction;
    int sends;
  } marks[] = {
      {"black-mark-start-forward", "Set the print start this far after the black mark",
       MarkPosition::PrintStart, FeedDirection::Forward, 1},
      {"black-mark-start-backward", "Set the print start this far before the black mark",
       MarkPosition::PrintStart, FeedDirection::Backward, 1},
      {"black-mark-cut-forward", "Set the cut/tear position this far after the black mark (sent twice)",
       MarkPosition::CutTear, FeedDirection::Forward, 2},
      {"black-mark-cut-backward", "Set the cut/tear position this far before the black mark",
       MarkPosition::CutTear, FeedDirection::Backward, 1},
  };
  // The lambda captures the Mark by value, so each row's build keeps its own position and
  // direction after the loop ends.
  for (const Mark& m : marks) {
    rows.push_back(
        Row(m.id, m.description, [m](const Values& v) { return OffsetCommand(v, m.position, m.direction); },
            {Millimetres(m.direction == FeedDirection::Backward ? kMaxBackFeedMm : 1000, m.direction)}));
    rows.back().sends = m.sends;
    // The offsets are a calibration the printer keeps.
    Sets(rows.back(), m.position == MarkPosition::PrintStart ? "black-mark-start" : "black-mark-cut",
         Kept::Nv);
  }
  rows.push_back(Row("black-mark-demo-start", "Print a sample and feed to the next print start",
                     [](const Values&) { return FeedToPrintStartDemo(); }));
  rows.push_back(Row("black-mark-demo-cut", "Print a sample, feed to the next cut position and cut",
                     [](const Values&) { return FeedToCutDemo(); }));

  rows.push_back(Row("led-unit-price", "Light the display's unit-price indicator",
                     [](const Values&) { return LightUnitPrice(); }));
  rows.push_back(
      Row("led-total", "Light the display's total indicator", [](const Values&) { return LightTotal(); }));
  // Checked counts maxLength in UTF-8 characters rather than bytes.
  Parameter amount{"amount", ParamKind::Text, "the amount to show, as typed"};
  amount.maxLength = kLedAmountMaxLength;
  amount.defaultValue = "12345678";
  rows.push_back(Row("led-amount", "Show an amount on the customer display",
                     [](const Values& v) { return ShowAmount(v.Text("amount")); }, {amount}));
  rows.push_back(Row("led-clear", "Clear the customer display", [](const Values&) { return ClearScreen(); }));
  rows.push_back(Row("led-clear-line", "Clear the display's cursor line",
                     [](const Values&) { return ClearCursorLine(); }));
  rows.push_back(
      Row("led-init", "Initialise the customer display", [](const Values&) { return InitialiseLed(); }));

  rows.push_back(Row(
      "nv-logo-store", "Store a picture in the printer as its NV logo",
      [](const Values& v) {
        // The geometry is worked out from the picture size before rasterising, so a picture that
        // is too large is refused before the conversion runs; a byte count equal to
        // kByteCountLimit already counts as too large.
        const Converted c = Convert(v);
        // Crop and threshold fall back to their defaults when the values do not hold them.
        const int crop = IntOr(v, "crop", 0);
        const RasterGeometry g =
            ConversionGeometry(RasterPath::NvLogoDownload, c.picture.width, c.picture.height, crop);
        if (g.byteCount >= kByteCountLimit)
          throw ENotice(kNvLogoTooLarge, NvLogoTooLargeText(PictureFileName(v.Text("file")), c.picture.width,
                                                            c.picture.height));
        const int32_t threshold = IntOr(v, "threshold", kDefaultThreshold);
        return NvLogoDownload(g, c.Raster(RasterPath::NvLogoDownload, crop, threshold));
      },
      PictureParameters({FileParameter(kPictureFile), CropParameter(), ThresholdParameter()})));
  rows.back().delivery = Delivery::NvLogoDownload;
  Sets(rows.back(), "nv-logo", Kept::Nv);

  // The item codes 0 to 3 are what NvLogoPrint receives.
  Parameter size{"size", ParamKind::Choice, "print size"};
  size.items = {{"normal", 0}, {"double-width", 1}, {"double-height", 2}, {"double", 3}};
  size.defaultValue = "normal";
  rows.push_back(Row("nv-logo-print", "Print the stored NV logo",
                     [](const Values& v) {
                       // The checked text is looked up again among the items; when it matches
                       // none, NvLogoPrint is passed -1.
                       const auto* item = FindAction("nv-logo-print")->Param("size")->Item(v.Text("size"));
                       return NvLogoPrint(item ? item->code : -1);
                     },
                     {size}));
  rows.push_back(Row("nv-logo-clear", "Replace the stored NV logo with a blank one",
                     [](const Values&) { return NvLogoClear(); }));
  Sets(rows.back(), "nv-logo", Kept::Nv);

  rows.push_back(Row(
      "bit-image-define", "Define a picture as the printer's downloaded bit image",
      [](const Values& v) {
        const Converted c = Convert(v);
        const int crop = IntOr(v, "crop", 0);
        // The download size depends on both the picture and the crop, and it is used for both the
        // text line and the definition.
        const DownloadSize s = DefinedBitmapSize(c.picture, crop);
        return DefineBitmapTextLine(s) + DefineBitmap(s, c.Raster(RasterPath::DefineBitmap, crop));
      },
      PictureParameters({FileParameter(kPictureFile), CropParameter()})));
  rows.push_back(Row("bit-image-print", "Print the downloaded bit image in its four sizes",
                     [](const Values&) { return PrintDownloadedFourWays(); }));
  rows.push_back(Row("bit-image-print-named", "Print the downloaded bit image with a name line",
                     [](const Values&) { return PrintDownloadedWithName(); }));

  rows.push_back(Row(
      "test-page", "Print the logo test page ending in a cut, as many copies as asked",
      [](const Values& v) {
        // The build makes one page's bytes and does not read the copies value.
        const int zeroRun = v.Int("zero-run");
        const Converted c = Convert(v);
        // The test page is always converted with a crop of 0.
        const RasterGeometry g =
            ConversionGeometry(RasterPath::TestPage, c.picture.width, c.picture.height, 0);
        const ByteString image =
            TestPageImagePart(g.xBytes, c.picture.height, c.Raster(RasterPath::TestPage, 0));
        return TestPage(image, zeroRun);
      },
      PictureParameters({FileParameter(kPictureFile),
                         IntegerParameter("copies", "copies of the page", 0, 100, "1"),
                         IntegerParameter("zero-run", "zero bytes after the logo", 0, 10000, "1")})));
  rows.back().delivery = Delivery::Copies;

  rows.push_back(Row("send-file", "Send a file's bytes to the printer unchanged",
                     [](const Values& v) {
                       // A file over kMaxBufferBytes is reported as out of memory rather than as
                       // too large.
                       try {
                         // "-", as shells have it: what comes on standard input.
                         const std::string& file = v.Text("file");
                         const auto limit = static_cast<size_t>(kMaxBufferBytes);
                         return file == "-" ? ReadStandardInput(limit) : ReadFileBytes(file, limit);
                       } catch (const EFileTooLarge&) {
                         throw EOutOfMemory();
                       }
                     },
                     {FileParameter("the bytes to send; - for standard input")}));

  // The item codes are the indexes that StatusFamilyOfIndex receives; the build sends only that
  // family's query bytes.
  Parameter model{"model", ParamKind::Choice, "the printer's model family"};
  model.items = {{"d4", 0}, {"r40", 1}, {"w6", 2}, {"r22", 3}};
  model.defaultValue = "w6";
  rows.push_back(Row(
      "status-check", "Ask a serial printer for its status: online, offline or not detected",
      [](const Values& v) { return StatusFamilyOfIndex(FindAction("status-check")->Code(v, "model")).query; },
      {model}));
  rows.back().channel = ChannelRule::SerialOnly;
  rows.back().delivery = Delivery::StatusExchange;
  return rows;
}

}  // namespace printset
