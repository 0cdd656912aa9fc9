// Pictures other than bitmaps: each format gives the pixels a bitmap of the
// same picture gives, transparency prints as paper, a GIF gives its first
// frame, and damaged or oversized files are refused with a reason.
#include "nvlogo/picture_reader.h"

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>

#include "nvlogo/conversion.h"
#include "nvlogo/picture_image.h"
#include "nvlogo/preview_pane.h"
#include "tests/nvlogo/bmp_fixture.h"
#include "tests/nvlogo/picture_fixture.h"
#include "tests/support/files.h"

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
  bitmaps.emplace_back("default logo", ReadAll(source / "nvlogo" / "default_logo.bmp"));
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
  const fs::path logo = fs::path(PRINTSET_SOURCE_DIR) / "nvlogo" / "default_logo.bmp";
  PictureOptions o;
  o.fitDots = 334;
  o.conversion = Conversion::FloydSteinberg;
  const Picture p = LoadPreparedPicture(logo.string(), o);
  EXPECT_EQ(p.width, 334);
  EXPECT_EQ(p.height, 98);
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
