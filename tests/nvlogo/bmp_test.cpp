// Decoding Windows bitmap files: depths, row orders, tables, compression,
// and files that are damaged.
#include "nvlogo/bmp.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "nvlogo/geometry.h"
#include "tests/nvlogo/bmp_fixture.h"

using namespace printset;

namespace {
using fixture::DepthCases;
using fixture::DrawnFile;
using fixture::Encode;
using fixture::File;
using fixture::kInk;
using fixture::Layout;
using fixture::Put16;
using fixture::Put32;

void ExpectDrawing(const Picture& p, const std::vector<std::string>& d) {
  ASSERT_EQ(p.width, static_cast<int>(d[0].size()));
  ASSERT_EQ(p.height, static_cast<int>(d.size()));
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      EXPECT_EQ(p.At(x, y), kInk.at(d[y][x])) << "pixel " << x << "," << y << " '" << d[y][x] << "'";
}

TEST(DecodeBmp, DepthsAndRowOrders) {
  for (const auto& c : DepthCases()) {
    SCOPED_TRACE(c.name);
    ExpectDrawing(DecodeBmp(Encode(c.drawing, c.layout)), c.drawing);
  }
}

TEST(DecodeBmp, CompressedAndBitFields) {
  // Table: 0 white, 1 black, 2 red, 3 blue.
  const std::vector<uint32_t> table = {0xFFFFFF, 0x000000, 0x0000FF, 0xFF0000};
  // RLE8, rows bottom first: "#..#" as runs, end of row, "rr" then a move
  // right past two pixels (left at colour 0), end of picture.
  const std::string rle8("\x01\x01\x02\x00\x01\x01\x00\x00\x02\x02\x00\x02\x02\x00\x00\x01", 16);
  ExpectDrawing(DecodeBmp(File(4, 2, {8, false, 1}, table, rle8)), {"rr..", "#..#"});
  // RLE8 literal group of three, padded to a word.
  const std::string literal("\x00\x03\x01\x02\x03\x00\x00\x01", 8);
  ExpectDrawing(DecodeBmp(File(3, 1, {8, false, 1}, table, literal)), {"#rb"});
  // RLE4: a literal of five nibbles, then a run alternating two colours.
  const std::string rle4("\x00\x05\x12\x03\x10\x00\x00\x00\x04\x21\x00\x01", 12);
  ExpectDrawing(DecodeBmp(File(5, 2, {4, false, 2}, table, rle4)), {"r#r#.", "#r.b#"});

  // 16 bits per pixel, 5-6-5 masks after the header: red, then blue.
  std::string px(4, '\0');
  Put16(px, 0, 0xF800);
  Put16(px, 2, 0x001F);
  std::string f = File(2, 1, {16, false, 3}, {}, std::string(12, '\0') + px);
  Put32(f, 54, 0xF800);
  Put32(f, 58, 0x07E0);
  Put32(f, 62, 0x001F);
  Put32(f, 10, 14 + 40 + 12);
  ExpectDrawing(DecodeBmp(f), {"rb"});
  // 16 bits without masks: 5-5-5.
  std::string px555(4, '\0');
  Put16(px555, 0, 0x7C00);
  Put16(px555, 2, 0x7FFF);
  ExpectDrawing(DecodeBmp(File(2, 1, {16}, {}, px555)), {"r."});
}

struct DamagedFile {
  const char* name;
  std::string file;
  const char* reason;
};

std::vector<DamagedFile> DamagedCases() {
  const std::string good = Encode({"#.r.", "bG#g"}, {8});
  auto with = [&](size_t at, uint32_t v, bool wide = true) {
    std::string f = good;
    wide ? Put32(f, at, v) : Put16(f, at, v);
    return f;
  };
  const std::vector<uint32_t> table = {0xFFFFFF, 0};
  return {
      {"empty", "", "it does not begin with the bitmap signature BM"},
      {"other signature", "XM" + good.substr(2), "it does not begin with the bitmap signature BM"},
      {"cut in the file header", good.substr(0, 12), "it ends inside its header"},
      {"cut in the info header", good.substr(0, 30), "it ends inside its header"},
      {"unknown header size", with(14, 20), "its header size 20 is not that of a bitmap header"},
      {"cut in the colour table", good.substr(0, 60), "its colour table lies outside the file"},
      {"cut in the pixels", good.substr(0, good.size() - 3), "it ends inside the pixel data"},
      {"pixel offset past the end", with(10, 5000), "its pixel data lies outside the file"},
      {"pixel offset inside the header", with(10, 20), "its pixel data lies outside the file"},
      {"7 bits per pixel", with(28, 7, false), "7 bits per pixel is not a bitmap format"},
      {"JPEG inside", with(30, 4), "compression 4 is not supported"},
      {"RLE4 at 8 bits", with(30, 2), "RLE4 compression needs 4 bits per pixel, not 8"},
      {"bit fields at 8 bits", with(30, 3), "bit-field colours need 16 or 32 bits per pixel, not 8"},
      {"width 0", with(18, 0), "its width 0 is not a picture width"},
      {"negative width", with(18, static_cast<uint32_t>(-4)), "its width -4 is not a picture width"},
      {"height 0", with(22, 0), "its height 0 is not a picture height"},
      // One pixel past 64 MiB of picture; the side alone does not count.
      {"huge", with(18, 8388609), "its size 8388609 x 2 is larger than this tool loads"},
      {"top-down RLE", File(4, 2, {8, true, 1}, table, std::string("\x00\x01", 2)),
       "a top-down bitmap cannot be RLE compressed"},
      {"RLE without its end", File(4, 2, {8, false, 1}, table, std::string("\x04\x01\x00\x00\x04", 5)),
       "its compressed data ends before the end-of-picture mark"},
      {"RLE literal cut short", File(4, 1, {8, false, 1}, table, std::string("\x00\x04\x01\x01", 4)),
       "its compressed data ends before the end-of-picture mark"},
  };
}

TEST(DecodeBmp, DamagedFilesSayWhy) {
  for (const auto& c : DamagedCases()) {
    try {
      DecodeBmp(c.file);
      ADD_FAILURE() << c.name << ": decoded";
    } catch (const EBitmapError& e) {
      EXPECT_EQ(e.what(), std::string(c.reason)) << c.name;
    }
  }
}

// A strip 32768 dots long is a logo of 32 768 bytes, within the printer's
// limit: a long side is no reason to refuse it.
TEST(DecodeBmp, ALongThinStripLoads) {
  std::vector<std::string> strip(1, std::string(32768, '.'));
  strip[0][0] = strip[0][32767] = '#';
  const Picture p = DecodeBmp(Encode(strip, {1}));
  ASSERT_EQ(p.width, 32768);
  ASSERT_EQ(p.height, 1);
  EXPECT_EQ(p.At(32767, 0), 0u);
  EXPECT_EQ(ComputeGeometry(p.width, p.height + 1).byteCount, 32768);
}

// The largest single allocation while a flag is up, to show what a file
// makes the decoder allocate.
std::atomic<bool> g_watching{false};
std::atomic<size_t> g_largest{0};

}  // namespace

void* operator new(size_t size) {
  if (g_watching && size > g_largest) g_largest = size;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {
TEST(DecodeBmp, AShortFileClaimingAHugePictureAllocatesNothingLarge) {
  std::string file = fixture::File(4096, 4096, {24}, {}, "");
  file.resize(58, '\0');  // the headers and four bytes of pixels
  g_largest = 0;
  g_watching = true;
  try {
    DecodeBmp(file);
    ADD_FAILURE() << "decoded";
  } catch (const EBitmapError& e) {
    EXPECT_STREQ(e.what(), "it ends inside the pixel data");
  }
  g_watching = false;
  EXPECT_LT(g_largest, 1u << 20);
}

TEST(LoadBmpFile, ErrorsNameTheFile) {
  const std::string missing = ::testing::TempDir() + "no_such_picture.bmp";
  try {
    LoadBmpFile(missing);
    ADD_FAILURE() << "loaded";
  } catch (const AppError& e) {
    EXPECT_EQ(e.what(), "Cannot load the bitmap " + missing + ": File not found");
  }
  // A pipe would wait for a writer for ever: it is not opened to wait.
  const std::string pipe = ::testing::TempDir() + "picture_pipe_" + std::to_string(getpid());
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  try {
    LoadBmpFile(pipe);
    ADD_FAILURE() << "loaded";
  } catch (const AppError& e) {
    EXPECT_EQ(e.what(),
              "Cannot load the bitmap " + pipe + ": it is a device, a pipe or a directory, not a file");
  }
  unlink(pipe.c_str());
  const std::string cut = ::testing::TempDir() + "cut_picture.bmp";
  fixture::WriteFile(cut, Encode({"#.#"}, {24}).substr(0, 40));
  try {
    LoadBmpFile(cut);
    ADD_FAILURE() << "loaded";
  } catch (const EBitmapError& e) {
    EXPECT_EQ(e.what(), "Cannot load the bitmap " + cut + ": it ends inside its header");
  }
}

// The file loader reads pixel rows in chunks straight into the picture: it
// must give what the decoder gives for the whole file in memory, pixels and
// refusals alike, whichever row a chunk ends at.
TEST(LoadBmpFile, ReadsEveryFileAsTheDecoderDoes) {
  const std::string dir = ::testing::TempDir();
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& c : DepthCases()) files.emplace_back(c.name, Encode(c.drawing, c.layout));
  for (const auto& c : DamagedCases()) files.emplace_back(c.name, c.file);
  const std::vector<uint32_t> table = {0xFFFFFF, 0x000000, 0x0000FF, 0xFF0000};
  files.emplace_back(
      "RLE8", File(4, 2, {8, false, 1}, table,
                   std::string("\x01\x01\x02\x00\x01\x01\x00\x00\x02\x02\x00\x02\x02\x00\x00\x01", 16)));
  // Several chunks, and rows that straddle them: 24 bits of 1001 dots make
  // 3004-byte rows; the 1-bit one has short rows, many to a chunk.
  for (int bpp : {24, 1, 32}) {
    std::vector<std::string> big = fixture::Frame(1001, 300);
    for (int y = 0; y < 300; ++y) big[y][(y * 7) % 1001] = bpp == 1 ? '#' : "rbgG#"[y % 5];
    files.emplace_back(std::to_string(bpp) + "-bit, 1001 x 300", Encode(big, {bpp, bpp == 32}));
    const std::string whole = Encode(big, {bpp});
    files.emplace_back(std::to_string(bpp) + "-bit, last row cut", whole.substr(0, whole.size() - 2));
  }
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    const std::string path = dir + "load_as_decoded.bmp";
    fixture::WriteFile(path, bytes);
    std::string decodeError, loadError;
    Picture decoded, loaded;
    try {
      decoded = DecodeBmp(bytes);
    } catch (const EBitmapError& e) {
      decodeError = "Cannot load the bitmap " + path + ": " + e.what();
    }
    try {
      loaded = LoadBmpFile(path);
    } catch (const EBitmapError& e) {
      loadError = e.what();
    }
    EXPECT_EQ(loadError, decodeError);
    EXPECT_EQ(loaded.width, decoded.width);
    EXPECT_EQ(loaded.height, decoded.height);
    EXPECT_TRUE(loaded.pixels == decoded.pixels);
  }
}

}  // namespace
