#include "nvlogo/picture_reader.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QSize>
#include <algorithm>
#include <set>
#include <vector>

#include "core/file_bytes.h"

namespace printset {

namespace {
// A picture at the pixel limit, decoded four bytes a pixel, with room for a
// reader's own row buffers: anything the header check let through fits.
constexpr int kAllocationLimitMb = static_cast<int>(kMaxBitmapPixels * 4 / (1 << 20)) + 16;
// Compressed files are far smaller than their pictures; this only keeps a
// mistaken choice (a disk image, a video) from being read whole.
constexpr size_t kMaxPictureFileBytes = size_t{256} << 20;

[[noreturn]] void Fail(const std::string& why) { throw EBitmapError(why); }

// What the toolkit's readers say while they decode: a reader that meets the
// end of a cut file early warns and hands back what it has, so the warning
// is the only sign.
class ReaderWarnings {
 public:
  ReaderWarnings() : previous_(qInstallMessageHandler(&Record)) { active_ = this; }
  ~ReaderWarnings() {
    qInstallMessageHandler(previous_);
    active_ = nullptr;
  }
  bool CutShort() const { return cutShort_; }

 private:
  static void Record(QtMsgType, const QMessageLogContext&, const QString& text) {
    if (!active_) return;
    const QString t = text.toLower();
    if (t.contains(QStringLiteral("premature end")) || t.contains(QStringLiteral("truncated")) ||
        t.contains(QStringLiteral("read error")))
      active_->cutShort_ = true;
  }
  static inline ReaderWarnings* active_ = nullptr;
  QtMessageHandler previous_;
  bool cutShort_ = false;
};

// 0xAARRGGBB over white paper, as 0x00BBGGRR.
uint32_t OnPaper(QRgb c) {
  const uint32_t a = qAlpha(c);
  auto mix = [a](uint32_t v) { return (v * a + 255 * (255 - a) + 127) / 255; };
  return mix(qRed(c)) | mix(qGreen(c)) << 8 | mix(qBlue(c)) << 16;
}

// The toolkit's GIF reader shows a frame cut short as far as it goes; the
// blocks up to the first frame's end are walked here instead.
bool GifFirstFrameComplete(std::string_view f) {
  auto u8 = [&](size_t at) { return static_cast<uint8_t>(f[at]); };
  auto table = [&](uint8_t flags) { return flags & 0x80 ? size_t{3} << ((flags & 7) + 1) : size_t{0}; };
  if (f.size() < 13) return false;
  size_t at = 13 + table(u8(10));
  // Sub-blocks: a length byte and that many bytes, until a length of 0.
  auto skipBlocks = [&]() {
    while (at < f.size() && u8(at) != 0) at += 1 + size_t{u8(at)};
    if (at >= f.size()) return false;
    ++at;
    return true;
  };
  while (at < f.size()) {
    if (u8(at) == 0x21) {  // an extension: its label, then sub-blocks
      at += 2;
      if (!skipBlocks()) return false;
    } else if (u8(at) == 0x2C) {  // the first image: descriptor, table, code size, data
      if (at + 10 > f.size()) return false;
      at += 10 + table(u8(at + 9)) + 1;
      return skipBlocks();
    } else {
      return false;
    }
  }
  return false;
}

std::string Formats() {
  std::string list;
  for (const QByteArray& f : QImageReader::supportedImageFormats())
    list += (list.empty() ? "" : ", ") + f.toUpper().toStdString();
  return list;
}
}  // namespace

Picture DecodePicture(std::string_view file) {
  if (file.empty()) Fail("the file is empty");
  QByteArray data = QByteArray::fromRawData(file.data(), static_cast<qsizetype>(file.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setDecideFormatFromContent(true);
  // A photo shows upright, as its camera noted.
  reader.setAutoTransform(true);
  if (!reader.canRead())
    Fail("it is neither a Windows bitmap nor a picture this tool reads (" + Formats() + ")");
  const QByteArray format = reader.format();  // read() forgets it
  const QSize size = reader.size();
  if (size.isValid() && int64_t{size.width()} * size.height() > kMaxBitmapPixels)
    Fail("its size " + std::to_string(size.width()) + " x " + std::to_string(size.height()) +
         " is larger than this tool loads");

  QImage image;
  bool read = false;
  bool cutShort = false;
  {
    const int limit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(kAllocationLimitMb);
    ReaderWarnings warnings;
    read = reader.read(&image);
    cutShort = warnings.CutShort();
    QImageReader::setAllocationLimit(limit);
  }
  if (cutShort || (format == "gif" && !GifFirstFrameComplete(file))) Fail("it ends before its picture does");
  if (!read || image.isNull())
    Fail("its " + format.toUpper().toStdString() + " data cannot be read (" +
         reader.errorString().toStdString() + ")");
  if (int64_t{image.width()} * image.height() > kMaxBitmapPixels)
    Fail("its size " + std::to_string(image.width()) + " x " + std::to_string(image.height()) +
         " is larger than this tool loads");

  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  Picture p{argb.width(), argb.height(),
            std::vector<uint32_t>(static_cast<size_t>(argb.width()) * argb.height())};
  for (int y = 0; y < p.height; ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    uint32_t* out = p.pixels.data() + static_cast<size_t>(y) * p.width;
    for (int x = 0; x < p.width; ++x) out[x] = OnPaper(in[x]);
  }
  return p;
}

Picture LoadPictureFile(const std::string& path) {
  {
    // The first two bytes decide; a bitmap keeps its own reader and errors.
    char head[2] = {};
    size_t got = 0;
    try {
      const RegularFile file(path);
      got = file.ReadAt(0, head, sizeof head);
    } catch (const AppError&) {
      return LoadBmpFile(path);  // it names the file and says why it cannot be read
    }
    if (got == 2 && head[0] == 'B' && head[1] == 'M') return LoadBmpFile(path);
  }
  try {
    return DecodePicture(ReadFileBytes(path, kMaxPictureFileBytes));
  } catch (const EFileTooLarge&) {
    throw EBitmapError("Cannot load the picture " + path +
                       ": the file is larger than any picture this tool loads");
  } catch (const AppError& e) {
    throw EBitmapError("Cannot load the picture " + path + ": " + e.what());
  }
}

Picture LoadPreparedPicture(const std::string& path, const PictureOptions& options) {
  return PreparePicture(LoadPictureFile(path), options);
}

std::string PictureFilter() {
  // Names for the formats whose suffixes are not names enough.
  const std::vector<std::pair<std::vector<std::string>, std::string>> groups = {{{"jpeg", "jpg"}, "JPEG"},
                                                                                {{"tif", "tiff"}, "TIFF"}};
  std::set<std::string> suffixes;
  for (const QByteArray& f : QImageReader::supportedImageFormats())
    suffixes.insert(f.toLower().toStdString());
  suffixes.insert("bmp");
  std::string all;
  for (const std::string& s : suffixes) all += (all.empty() ? "*." : ";*.") + s;
  std::string filter = "All pictures|" + all + "|位图文件(*.BMP)|*.BMP";
  std::set<std::string> done = {"bmp"};
  for (const std::string& s : suffixes) {
    if (done.count(s)) continue;
    std::string name = QString::fromStdString(s).toUpper().toStdString(), mask = "*." + s;
    for (const auto& [members, groupName] : groups)
      if (std::find(members.begin(), members.end(), s) != members.end()) {
        name = groupName;
        mask.clear();
        for (const std::string& m : members) {
          mask += (mask.empty() ? "*." : ";*.") + m;
          done.insert(m);
        }
      }
    done.insert(s);
    filter += "|" + name + "|" + mask;
  }
  return filter;
}

}  // namespace printset
