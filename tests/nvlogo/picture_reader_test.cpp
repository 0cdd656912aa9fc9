// Pictures other than bitmaps: each format gives the pixels a bitmap of the
// same picture gives, transparency prints as paper, a GIF gives its first
// frame, and damaged or oversized files are refused with a reason.
#include "pictures/picture_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "nvlogo/conversion.h"
#include "tests/nvlogo/bmp_fixture.h"
#include "tests/nvlogo/picture_fixture.h"
#include "tests/support/files.h"
#include "windows/picture_image.h"
#include "windows/preview_pane.h"

using namespace printset;
namespace fs = std::filesystem;

namespace {
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Why(const std::string& file) {
  try {
    DecodePicture(file);
  } catch (const EBitmapError& e) {
    return e.what();
  }
  return "decoded";
}

// Every bitmap the suite holds, saved as PNG, converts to the same bytes on
// each of the window's four paths.
TEST(PictureReader, EachBitmapFixtureSavedAsPngGivesTheSameBytes) {
  std::vector<std::pair<std::string, std::string>> bitmaps;
  const fs::path source(PRINTSET_SOURCE_DIR);
  bitmaps.emplace_back("default logo", ReadAll(source / "windows" / "default_logo.bmp"));
  for (const auto& entry : fs::directory_iterator(source / "fuzz" / "corpus" / "bmp"))
    bitmaps.emplace_back(entry.path().filename().string(), ReadAll(entry.path()));
  for (const auto& c : fixture::DepthCases())
    bitmaps.emplace_back(c.name, fixture::Encode(c.drawing, c.layout));
  ASSERT_GT(bitmaps.size(), 15u);

  const ClientArea area{750, 539, 272, 40};
  for (const auto& [name, bmp] : bitmaps) {
    SCOPED_TRACE(name);
    const Picture fromBmp = DecodeBmp(bmp);
    const Picture fromPng = DecodePicture(fixture::Saved(PictureImage(fromBmp), "png"));
    ASSERT_EQ(fromPng.width, fromBmp.width);
    ASSERT_EQ(fromPng.height, fromBmp.height);
    EXPECT_EQ(fromPng.pixels, fromBmp.pixels);
    for (RasterPath path :
         {RasterPath::NvLogoDownload, RasterPath::DefineBitmap, RasterPath::TestPage, RasterPath::Listing})
      EXPECT_EQ(ConvertPicture(fromPng, area, path), ConvertPicture(fromBmp, area, path));
  }
}

TEST(PictureReader, TransparentPartsArePaper) {
  QImage image(4, 1, QImage::Format_ARGB32);
  image.setPixel(0, 0, qRgba(0, 0, 0, 255));  // black ink
  image.setPixel(1, 0, qRgba(0, 0, 0, 0));    // clear: paper
  image.setPixel(2, 0, qRgba(255, 0, 0, 0));  // clear red: paper too
  image.setPixel(3, 0, qRgba(0, 0, 0, 128));  // half: mid grey
  const Picture p = DecodePicture(fixture::Saved(image, "png"));
  EXPECT_EQ(p.pixels, (std::vector<uint32_t>{0x000000, 0xFFFFFF, 0xFFFFFF, 0x7F7F7F}));

  const Picture gif = DecodePicture(fixture::Gif({{".#", "#."}}, true));
  EXPECT_EQ(gif.pixels, (std::vector<uint32_t>{0xFFFFFF, 0x000000, 0x000000, 0xFFFFFF}));
}

TEST(PictureReader, GifGivesItsFirstFrame) {
  const Picture p = DecodePicture(fixture::Gif({{"#..", "..#"}, {"###", "###"}, {"...", "..."}}));
  EXPECT_EQ(p.width, 3);
  EXPECT_EQ(p.height, 2);
  EXPECT_EQ(p.pixels, (std::vector<uint32_t>{0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0}));
}

TEST(PictureReader, JpegPhotoLoadsNearItsColours) {
  QImage image(16, 8, QImage::Format_RGB32);
  image.fill(qRgb(40, 120, 200));
  const Picture p = DecodePicture(fixture::Saved(image, "jpg", 95));
  ASSERT_EQ(p.width, 16);
  ASSERT_EQ(p.height, 8);
  const uint32_t c = p.At(8, 4);
  EXPECT_NEAR(static_cast<int>(c & 0xFF), 40, 6);
  EXPECT_NEAR(static_cast<int>(c >> 8 & 0xFF), 120, 6);
  EXPECT_NEAR(static_cast<int>(c >> 16 & 0xFF), 200, 6);
}

TEST(PictureReader, DamagedAndOversizedFilesSayWhy) {
  QImage image(64, 64, QImage::Format_RGB32);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) image.setPixel(x, y, qRgb(x * 4, y * 4, (x * y) % 256));
  const std::string png = fixture::Saved(image, "png");
  const std::string jpeg = fixture::Saved(image, "jpg");
  const std::string gif = fixture::Gif({{"#.#.#.#.", ".#.#.#.#", "########"}});
  std::string badCrc = png;
  badCrc[40] ^= 0x55;  // inside the picture data
  struct Case {
    const char* name;
    std::string file;
    const char* why;
  } cases[] = {
      {"empty", "", "the file is empty"},
      {"text", "not a picture at all", ""},
      {"PNG cut in half", png.substr(0, png.size() / 2), ""},
      {"PNG cut in its header", png.substr(0, 20), ""},
      {"PNG with damaged data", badCrc, ""},
      {"JPEG cut in half", jpeg.substr(0, jpeg.size() / 2), "it ends before its picture does"},
      {"GIF cut short", gif.substr(0, gif.size() - 8), ""},
      {"PNG claiming 100000 x 100000", fixture::PngClaiming(100000, 100000),
       "its size 100000 x 100000 is larger than this tool loads"},
      {"JPEG claiming 65500 x 65500", fixture::JpegClaiming(65500, 65500),
       "its size 65500 x 65500 is larger than this tool loads"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string why = Why(c.file);
    EXPECT_NE(why, "decoded");
    if (*c.why)
      EXPECT_EQ(why, c.why);
    else
      EXPECT_FALSE(why.empty());
  }
  EXPECT_EQ(
      Why("not a picture at all").rfind("it is neither a Windows bitmap nor a picture this tool reads (", 0),
      0u);
}

TEST(PictureReader, FilesNameThemselvesInErrorsAndBitmapsKeepTheirReader) {
  TempDir dir("pictures");
  const fs::path png = dir.Path() / "cut.png";
  const std::string whole = fixture::Saved(QImage(32, 32, QImage::Format_RGB32), "png");
  fixture::WriteFile(png, whole.substr(0, 30));
  try {
    LoadPictureFile(png.string());
    ADD_FAILURE() << "loaded";
  } catch (const EBitmapError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Cannot load the picture " + png.string() + ": ", 0), 0u)
        << e.what();
  }
  // "BM" first: the bitmap decoder and its words, whatever the name says.
  const fs::path bmp = dir.Path() / "logo.png";
  fixture::WriteFile(bmp, "BM not a picture");
  try {
    LoadPictureFile(bmp.string());
    ADD_FAILURE() << "loaded";
  } catch (const EBitmapError& e) {
    EXPECT_EQ(e.what(), "Cannot load the bitmap " + bmp.string() + ": it ends inside its header");
  }
  const fs::path missing = dir.Path() / "missing.png";
  EXPECT_THROW(LoadPictureFile(missing.string()), AppError);

  // With options: loaded, then prepared.
  const fs::path logo = fs::path(PRINTSET_SOURCE_DIR) / "windows" / "default_logo.bmp";
  PictureOptions o;
  o.fitDots = 334;
  o.conversion = Conversion::FloydSteinberg;
  const Picture p = LoadPreparedPicture(logo.string(), o);
  EXPECT_EQ(p.width, 334);
  EXPECT_EQ(p.height, 98);
}

// A picture past the load limit: refused whole with the fit that would
// make it fit, read at the fit width when one is given (a JPEG scaled while
// it is decoded, a PNG decoded and then scaled). A picture within the
// limit is read whole whatever the fit, so that its pixels, and the dots
// fitted from them, are the window's.
TEST(PictureReader, APictureTooLargeToLoadIsReadAtTheFitWidth) {
  QImage halves(4200, 4100, QImage::Format_RGB32);
  halves.fill(qRgb(200, 0, 0));
  for (int y = 0; y < halves.height(); ++y)
    std::fill_n(reinterpret_cast<QRgb*>(halves.scanLine(y)) + 2100, 2100, qRgb(0, 0, 200));
  for (const char* format : {"jpg", "png"}) {
    SCOPED_TRACE(format);
    const std::string file = fixture::Saved(halves, format, 90);
    try {
      DecodePicture(file);
      ADD_FAILURE() << "decoded whole";
    } catch (const EBitmapError& e) {
      EXPECT_STREQ(e.what(), "its size 4200 x 4100 is larger than this tool loads");
      EXPECT_EQ(e.ShellText(), std::string(e.what()) + "; --fit 576 makes it fit");
    }
    const Picture p = DecodePicture(file, PictureLoad{420});
    ASSERT_EQ(p.width, 420);
    ASSERT_EQ(p.height, 410);
    for (const auto& [x, red] : {std::pair{100, true}, std::pair{320, false}}) {
      const uint32_t c = p.At(x, 205);
      EXPECT_NEAR(static_cast<int>(c & 0xFF), red ? 200 : 0, 8) << x;
      EXPECT_NEAR(static_cast<int>(c >> 16 & 0xFF), red ? 0 : 200, 8) << x;
    }
    // Fitting the picture read at its width changes nothing more.
    EXPECT_EQ(PreparePicture(p, PictureOptions{420}).pixels, p.pixels);
  }

  const std::string small = fixture::Saved(QImage(64, 48, QImage::Format_RGB32), "png");
  EXPECT_EQ(DecodePicture(small, PictureLoad{32}).width, 64);
  EXPECT_EQ(DecodePicture(small, PictureLoad{32}).pixels, DecodePicture(small).pixels);

  struct Case {
    const char* name;
    std::string file;
    int fit;
    const char* why;
    const char* hint;
  } refused[] = {
      {"tall, the fit too wide", fixture::JpegClaiming(3000, 6000), 3000,
       "its size 3000 x 6000 is larger than this tool loads, even fitted to 3000 dots", "; --fit 384"},
      {"past what is read even reduced", fixture::JpegClaiming(65500, 65500), 576,
       "its size 65500 x 65500 is larger than this tool loads", ""},
      {"a PNG past it", fixture::PngClaiming(100000, 100000), 576,
       "its size 100000 x 100000 is larger than this tool loads", ""},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    try {
      DecodePicture(c.file, PictureLoad{c.fit});
      ADD_FAILURE() << "decoded";
    } catch (const EBitmapError& e) {
      EXPECT_EQ(e.what(), std::string(c.why));
      EXPECT_EQ(e.ShellText().substr(0, std::strlen(c.why) + std::strlen(c.hint)),
                std::string(c.why) + c.hint);
    }
  }
}

// A camera's quarter turn: the fit applies to the picture as it shows,
// upright, not as it is stored.
TEST(PictureReader, AFitWidthAppliesToTheUprightPicture) {
  QImage stored(4400, 4000, QImage::Format_RGB32);
  stored.fill(qRgb(90, 90, 90));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  if (!writer.supportsOption(QImageIOHandler::ImageTransformation))
    GTEST_SKIP() << "this machine's JPEG writer notes no turn";
  writer.setTransformation(QImageIOHandler::TransformationRotate90);
  ASSERT_TRUE(writer.write(stored));
  const Picture p = DecodePicture(bytes.toStdString(), PictureLoad{400});
  EXPECT_EQ(p.width, 400);
  EXPECT_EQ(p.height, 440);
}

// A PNG the reader's library finds damaged: our reason, and nothing of the
// library's own on standard error.
TEST(PictureReader, DamagedPngsLeaveStandardErrorAlone) {
  QImage image(48, 48, QImage::Format_RGB32);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x) image.setPixel(x, y, qRgb(x * 5, y * 5, (x ^ y) * 4));
  const std::string png = fixture::Saved(image, "png");
  std::string badCrc = png;
  badCrc[png.find("IDAT") + 16] ^= 0x55;
  struct Case {
    const char* name;
    std::string file;
    const char* why;
  } cases[] = {
      {"cut short", png.substr(0, png.size() / 2), "it ends before its picture does"},
      {"cut in its header", png.substr(0, 20), "it ends before its picture does"},
      {"a damaged checksum", badCrc, "its PNG data cannot be read"},
      {"data that does not inflate", fixture::PngThatDoesNotInflate(png), "its PNG data cannot be read"},
      {"a header claiming more than its data holds", fixture::PngClaiming(4000, 4000),
       "its data is far too short for its size"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir("stderr");
    const fs::path caught = dir.Path() / "stderr";
    std::string why = "decoded";
    {
      std::fflush(stderr);
      const int saved = dup(STDERR_FILENO);
      const int into = open(caught.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ASSERT_GE(into, 0);
      dup2(into, STDERR_FILENO);
      close(into);
      try {
        DecodePicture(c.file);
      } catch (const EBitmapError& e) {
        why = e.what();
      }
      std::fflush(stderr);
      dup2(saved, STDERR_FILENO);
      close(saved);
    }
    EXPECT_EQ(why.rfind(c.why, 0), 0u) << why;
    if (DecoderLinesSilenced()) {
      EXPECT_EQ(ReadAll(caught), "");
    }
  }
}

// "-" reads standard input: a file, a pipe longer than its buffer, a
// bitmap; read twice, the second read gets the same picture. Each case runs
// in a process of its own, since standard input is read once a process.
namespace {
[[noreturn]] void LoadStandardInput(int input) {
  dup2(input, STDIN_FILENO);
  close(input);
  try {
    const Picture first = LoadPictureFile(kStandardInput);
    const Picture again = LoadPictureFile(kStandardInput, PictureLoad{10});
    std::fprintf(stderr, "loaded %d x %d%s\n", first.width, first.height,
                 again.pixels == first.pixels ? ", the same again" : "");
  } catch (const AppError& e) {
    std::fprintf(stderr, "refused: %s\n", e.what());
  }
  std::fflush(stderr);
  std::_Exit(0);
}

int OpenedFile(const std::string& bytes) {
  static int made = 0;
  const fs::path path = fs::temp_directory_path() /
                        ("printset-stdin-" + std::to_string(getpid()) + "-" + std::to_string(made++));
  fixture::WriteFile(path, bytes);
  const int fd = open(path.c_str(), O_RDONLY);
  fs::remove(path);
  return fd;
}

// The read end of a pipe that a thread fills with the bytes.
int PipeOf(std::string bytes) {
  int ends[2];
  if (pipe(ends) != 0) return -1;
  std::thread([out = ends[1], bytes = std::move(bytes)] {
    for (size_t done = 0; done < bytes.size();) {
      const ssize_t n = write(out, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    close(out);
  }).detach();
  return ends[0];
}
}  // namespace

TEST(PictureReaderDeathTest, StandardInputIsAPictureToo) {
  QImage noise(300, 200, QImage::Format_RGB32);
  uint32_t seed = 7;
  for (int y = 0; y < noise.height(); ++y)
    for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, (seed = seed * 1103515245 + 12345) >> 8);
  const std::string png = fixture::Saved(noise, "png");
  ASSERT_GT(png.size(), size_t{100000});  // more than a pipe holds
  EXPECT_EXIT(LoadStandardInput(OpenedFile(png)), ::testing::ExitedWithCode(0),
              "loaded 300 x 200, the same again");
  EXPECT_EXIT(LoadStandardInput(PipeOf(png)), ::testing::ExitedWithCode(0),
              "loaded 300 x 200, the same again");
  EXPECT_EXIT(LoadStandardInput(OpenedFile(fixture::Encode(fixture::Frame(60, 20), {24}))),
              ::testing::ExitedWithCode(0), "loaded 60 x 20, the same again");
  EXPECT_EXIT(LoadStandardInput(OpenedFile("BM not a picture")), ::testing::ExitedWithCode(0),
              "refused: Cannot load the bitmap on standard input: it ends inside its header");
  EXPECT_EXIT(LoadStandardInput(open("/dev/null", O_RDONLY)), ::testing::ExitedWithCode(0),
              "refused: Cannot load the picture on standard input: the file is empty");
  EXPECT_EXIT(LoadStandardInput(OpenedFile(png.substr(0, 5000))), ::testing::ExitedWithCode(0),
              "refused: Cannot load the picture on standard input: it ends before its picture does");
  int terminal = -1, other = -1;
  ASSERT_EQ(openpty(&other, &terminal, nullptr, nullptr, nullptr), 0);
  EXPECT_EXIT(LoadStandardInput(terminal), ::testing::ExitedWithCode(0),
              "refused: Cannot load the picture on standard input: it is a terminal");
  close(other);
}

TEST(PictureReader, FilterListsAllPicturesFirstThenEachFormat) {
  const std::string filter = PictureFilter();
  EXPECT_EQ(filter.rfind("All pictures|*.bmp;", 0), 0u) << filter;
  for (const char* part : {"|位图文件(*.BMP)|*.BMP|", "|GIF|*.gif", "|JPEG|*.jpeg;*.jpg", "|PNG|*.png"})
    EXPECT_NE(filter.find(part), std::string::npos) << part << " in " << filter;
  const std::string all = filter.substr(0, filter.find("|位图文件"));
  for (const char* mask : {"*.bmp", "*.gif", "*.jpg", "*.jpeg", "*.png"})
    EXPECT_NE(all.find(mask), std::string::npos) << mask;
}

// The entry points a caller without the window uses: the download's bytes
// of a prepared picture and the dots they make, written as PNG and read back.
TEST(PreviewDots, BytesAndDotsOfOneBlackPixel) {
  const DotsPreview p = PreviewDots(Picture{1, 1, {0x000000}});
  // One unit: the dot at the top, the extra row and the fill blank.
  EXPECT_EQ(HexDump(p.raster), "80 00 00 00 00 00 00 00");
  EXPECT_EQ(p.geometry.byteCount, 8);
  ASSERT_EQ(p.dots.size(), QSize(8, 8));
  const Picture back = DecodePicture(fixture::Saved(p.dots, "png"));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(back.At(x, y), x == 0 && y == 0 ? 0u : 0xFFFFFFu) << x << "," << y;
}

TEST(RasterImage, ColumnsAndRowsLayOutTheirBits) {
  // 16 x 8: column 0 all dots, column 9 its top dot; rows: row 0 the left
  // byte all dots, row 7 the rightmost dot.
  ByteString columns(16, '\0');
  columns[0] = '\xFF';
  columns[9] = '\x80';
  const QImage c = RasterImage(columns, RasterLayout::Columns, 16, 8);
  ByteString rows(16, '\0');
  rows[0] = '\xFF';
  rows[15] = '\x01';
  const QImage r = RasterImage(rows, RasterLayout::Rows, 16, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) {
      EXPECT_EQ(c.pixel(x, y) == qRgb(0, 0, 0), x == 0 || (x == 9 && y == 0)) << "columns " << x << "," << y;
      EXPECT_EQ(r.pixel(x, y) == qRgb(0, 0, 0), (y == 0 && x < 8) || (y == 7 && x == 15))
          << "rows " << x << "," << y;
    }
  // Any bytes: each bit lands where the plain rule puts it.
  ByteString random(24 * 2, '\0');
  uint32_t seed = 12345;
  for (char& b : random) b = static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);
  const QImage any = RasterImage(random, RasterLayout::Columns, 24, 16);
  for (int x = 0; x < 24; ++x)
    for (int y = 0; y < 16; ++y) {
      const bool dot = static_cast<uint8_t>(random[2 * x + y / 8]) >> (7 - y % 8) & 1;
      EXPECT_EQ(any.pixel(x, y) == qRgb(0, 0, 0), dot) << x << "," << y;
    }
  // Bytes missing at the end print as blanks.
  const QImage cut = RasterImage(ByteString(1, '\xFF'), RasterLayout::Columns, 16, 8);
  EXPECT_EQ(cut.pixel(0, 7), qRgb(0, 0, 0));
  EXPECT_EQ(cut.pixel(1, 0), qRgb(255, 255, 255));
}

}  // namespace
