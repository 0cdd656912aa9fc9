#include "pictures/picture_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QSize>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "core/file_bytes.h"
#include "nvlogo/geometry.h"
#include "nvlogo/raster.h"

// The sanitizers' runtime, when the program has one.
extern "C" void __sanitizer_print_stack_trace() __attribute__((weak));

namespace printset {

namespace {
// A picture at the pixel limit, decoded four bytes a pixel, with room for a
// reader's own row buffers: anything the header check let through fits.
constexpr int kAllocationLimitMb = static_cast<int>(kMaxBitmapPixels * 4 / (1 << 20)) + 16;
// Compressed files are far smaller than their pictures; this only keeps a
// mistaken choice (a disk image, a video) from being read whole.
constexpr size_t kMaxPictureFileBytes = size_t{256} << 20;

// Whatever the toolkit's readers take whole, a picture read at a reduced
// size may first be decoded at its full size (all but JPEG): up to
// kMaxScaledPixels, four bytes a pixel.
constexpr int kScaledAllocationLimitMb = static_cast<int>(kMaxScaledPixels * 4 / (1 << 20)) + 16;

constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);

// A PNG's chunks, each a length, a type, the data and a checksum, walked
// to IEND: whether the file gets there, and whether its image data could
// hold the picture its header claims (deflate makes at most 1032 bytes of
// one), so that a header claiming far more than its data can say is
// refused before anything is allocated for it.
struct PngWalk {
  bool complete = false;
  bool enoughData = false;
};
PngWalk WalkPng(std::string_view f) {
  auto u32 = [&](size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(f[at + i]);
    return v;
  };
  constexpr uint64_t kMostInflated = 1032;
  double pixelBytes = 0;
  uint64_t data = 0;
  for (size_t at = kPngSignature.size(); at + 8 <= f.size();) {
    const uint32_t length = u32(at);
    const uint64_t end = uint64_t{at} + 12 + length;
    if (end > f.size()) break;
    const std::string_view type = f.substr(at + 4, 4);
    if (type == "IHDR" && length >= 13) {
      // Colour type: grey, -, RGB, palette, grey and alpha, -, RGBA.
      constexpr int kChannels[] = {1, 0, 3, 1, 2, 0, 4};
      const uint8_t depth = static_cast<uint8_t>(f[at + 16]), colour = static_cast<uint8_t>(f[at + 17]);
      const int channels = colour < std::size(kChannels) ? kChannels[colour] : 0;
      // In floating point: a hostile header cannot wrap the product round.
      pixelBytes = static_cast<double>(u32(at + 8)) * u32(at + 12) * depth * channels / 8;
    } else if (type == "IDAT") {
      data += length;
    } else if (type == "IEND") {
      return {true, static_cast<double>(data * kMostInflated) >= pixelBytes};
    }
    at = static_cast<size_t>(end);
  }
  return {};
}

// libpng prints its own line on standard error for a damaged file ("libpng
// error: Read Error") before the toolkit's reader reports the failure, which
// our message then says. While a PNG is decoded, standard error goes
// nowhere; threads that decode at once share one redirection.
class QuietStandardError {
 public:
  QuietStandardError() {
    const std::lock_guard lock(mutex_);
    if (depth_++ > 0) return;
    std::fflush(stderr);
    saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && nowhere >= 0) ::dup2(nowhere, STDERR_FILENO);
    if (nowhere >= 0) ::close(nowhere);
  }
  ~QuietStandardError() {
    const std::lock_guard lock(mutex_);
    if (--depth_ > 0 || saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  static inline std::mutex mutex_;
  static inline int depth_ = 0;
  static inline int saved_ = -1;
};

// Standard input to its end, read once: the command line may read the
// picture again (to check it), and a pipe gives its bytes only once.
const std::string& StandardInputBytes() {
  static std::mutex mutex;
  static std::optional<std::string> bytes;
  const std::lock_guard lock(mutex);
  if (bytes) return *bytes;
  const std::string where = "Cannot load the picture on standard input: ";
  if (::isatty(STDIN_FILENO))
    throw EBitmapError(where + "it is a terminal; send the picture through a pipe or give its file name");
  std::string in;
  struct stat st {};
  if (::fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    in.reserve(
        static_cast<size_t>(std::min<off_t>(st.st_size, static_cast<off_t>(kMaxPictureFileBytes) + 1)));
  std::vector<char> chunk(size_t{1} << 16);
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw EBitmapError(where + std::strerror(errno));
    if (n == 0) break;
    in.append(chunk.data(), static_cast<size_t>(n));
    if (in.size() > kMaxPictureFileBytes)
      throw EBitmapError(where + "it is larger than any picture this tool loads");
  }
  bytes = std::move(in);
  return *bytes;
}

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

bool DecoderLinesSilenced() { return &__sanitizer_print_stack_trace == nullptr; }

Picture DecodePicture(std::string_view file, const PictureLoad& load) {
  if (file.empty()) Fail("the file is empty");
  const bool png = file.substr(0, kPngSignature.size()) == kPngSignature;
  // A PNG cut short would make the reader fail with nothing better to say.
  const PngWalk walk = png ? WalkPng(file) : PngWalk{};
  if (png && !walk.complete) Fail("it ends before its picture does");
  std::optional<QuietStandardError> quiet;
  if (png && DecoderLinesSilenced()) quiet.emplace();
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
  const QSize stored = reader.size();
  bool scaled = false;
  if (stored.isValid() && int64_t{stored.width()} * stored.height() > kMaxBitmapPixels) {
    // The reader scales before it turns the picture upright: a quarter turn
    // swaps the sides the fit applies to.
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize shown = turned ? stored.transposed() : stored;
    const std::string said = "its size " + std::to_string(shown.width()) + " x " +
                             std::to_string(shown.height()) + " is larger than this tool loads";
    const bool scalable = int64_t{shown.width()} * shown.height() <= kMaxScaledPixels;
    std::string hint;
    if (scalable)
      if (const auto fit =
              FitWidthWithin(RasterPath::NvLogoDownload, shown.width(), shown.height(), kByteCountLimit))
        hint = "; --fit " + std::to_string(*fit) + " makes it fit";
    if (load.fitDots <= 0 || !scalable) throw EBitmapError(said, said + hint);
    const int64_t rows = FittedHeight(shown.width(), shown.height(), load.fitDots);
    if (rows * load.fitDots > kMaxBitmapPixels) {
      const std::string still = said + ", even fitted to " + std::to_string(load.fitDots) + " dots";
      throw EBitmapError(still, still + hint);
    }
    const QSize fitted(load.fitDots, static_cast<int>(rows));
    reader.setScaledSize(turned ? fitted.transposed() : fitted);
    scaled = true;
  }

  if (png && !walk.enoughData) Fail("its data is far too short for its size");

  QImage image;
  bool read = false;
  bool cutShort = false;
  {
    const int limit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(scaled ? kScaledAllocationLimitMb : kAllocationLimitMb);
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

Picture LoadPictureFile(const std::string& path, const PictureLoad& load) {
  const bool standardInput = path == kStandardInput;
  const std::string what = standardInput ? " on standard input" : " " + path;
  auto failed = [&](const AppError& e) {
    const std::string head = "Cannot load the picture" + what + ": ";
    return EBitmapError(head + e.what(), head + e.ShellText());
  };
  if (standardInput) {
    const std::string& bytes = StandardInputBytes();
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') try {
        return DecodeBmp(bytes);
      } catch (const AppError& e) {
        throw EBitmapError("Cannot load the bitmap" + what + ": " + e.what());
      }
    try {
      return DecodePicture(bytes, load);
    } catch (const AppError& e) {
      throw failed(e);
    }
  }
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
    return DecodePicture(ReadFileBytes(path, kMaxPictureFileBytes), load);
  } catch (const EFileTooLarge&) {
    throw EBitmapError("Cannot load the picture " + path +
                       ": the file is larger than any picture this tool loads");
  } catch (const AppError& e) {
    throw failed(e);
  }
}

Picture LoadPreparedPicture(const std::string& path, const PictureOptions& options) {
  return PreparePicture(LoadPictureFile(path, PictureLoad{options.fitDots}), options);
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
