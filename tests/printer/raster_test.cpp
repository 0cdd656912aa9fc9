// A picture converted as printset converts it comes back from the virtual
// printer as the same dots: as NV logo, as downloaded image and on the
// test page, stored and printed.
#include <gtest/gtest.h>

#include <random>

#include "nvlogo/geometry.h"
#include "nvlogo/nvcommands.h"
#include "printer/model.h"
#include "tests/printer/printer_support.h"

using namespace printset;

using namespace vptest;

namespace {
constexpr int kW = 167, kH = 49;
const ImagePlace kPlace{272, 40, kW, kH};

// Every ink of the dot test: black, white, red, blue and both sides of the
// threshold, in a random spread.
Picture TestPicture() {
  const uint32_t inks[] = {0x000000, 0xFFFFFF, 0x0000FF, 0xFF0000, 0x7F7F7F, 0x808080};
  std::mt19937 random(7);
  Picture p{kW, kH, std::vector<uint32_t>(static_cast<size_t>(kW) * kH)};
  for (auto& c : p.pixels) c = inks[std::uniform_int_distribution<int>(0, 5)(random)];
  return p;
}

Model PrintedModel(const ByteString& bytes) {
  Model m(576);
  Decoder d;
  d.Feed(bytes, [&](const Event& e) { m.Apply(e); });
  d.Finish([&](const Event& e) { m.Apply(e); });
  return m;
}

TEST(RasterTest, NvLogoIsStoredAndPrintedDotForDot) {
  const Picture pic = TestPicture();
  const RasterGeometry g = ComputeGeometry(kW, kH + 1);
  Surface s = DrawClientArea(750, 539, pic, kPlace);
  PaintWhiteFill(s, kPlace, g.fillX, g.fillY, RasterPath::NvLogoDownload);
  const ByteString data =
      ScanColumns(s, kPlace.left, kPlace.top, g.W + g.fillX, g.H + g.fillY, kDefaultThreshold);
  const Bitmap expected = ExpectedDots(pic, 168, 56);
  ASSERT_GT(expected.Count(), 1000u);

  const Model m = PrintedModel(NvLogoDownload(g, data) + NvLogoPrint(0) + NvLogoPrint(3));
  ASSERT_EQ(m.nvImages().size(), 1u);
  EXPECT_EQ(m.nvImages()[0], expected);
  // Centred: once as it is, once doubled both ways.
  EXPECT_EQ(CountOnPaper(m.paper().Roll(), expected, (576 - 168) / 2), 1);
  EXPECT_EQ(CountOnPaper(m.paper().Roll(), expected.Scaled(2, 2), (576 - 336) / 2), 1);
  EXPECT_EQ(m.paper().Roll().Count(), expected.Count() * 5);

  // Clearing stores a blank image in its place.
  const Model cleared = PrintedModel(NvLogoDownload(g, data) + NvLogoClear() + NvLogoPrint(0));
  ASSERT_EQ(cleared.nvImages().size(), 1u);
  EXPECT_EQ(cleared.nvImages()[0], Bitmap(8, 8));
  EXPECT_EQ(cleared.paper().Roll().Count(), 0u);
}

TEST(RasterTest, DownloadedImageIsStoredAndPrintedInItsFourSizes) {
  const Picture pic = TestPicture();
  const RasterGeometry g = ComputeGeometry(kW, kH + 1);
  const DownloadSize size = LimitDownloadSize(g.xBytes, g.yBytes);
  Surface s = DrawClientArea(750, 539, pic, kPlace);
  PaintWhiteFill(s, kPlace, g.fillX, g.fillY, RasterPath::DefineBitmap);
  const ByteString data = ScanColumns(s, kPlace.left, kPlace.top, size.x * 8, size.y * 8, kDefaultThreshold);
  const Bitmap expected = ExpectedDots(pic, 168, 56);

  const Model m = PrintedModel(DefineBitmap(size, data) + PrintDownloadedFourWays());
  EXPECT_EQ(m.downloaded(), expected);
  const Bitmap& paper = m.paper().Roll();
  for (auto [sx, sy] : {std::pair{1, 1}, {2, 1}, {1, 2}, {2, 2}})
    EXPECT_EQ(CountOnPaper(paper, expected.Scaled(sx, sy), 0), 1) << sx << " × " << sy;
  EXPECT_EQ(paper.Count(), expected.Count() * (1 + 2 + 2 + 4));
}

TEST(RasterTest, TestPagePrintsTheRowScanTwice) {
  const Picture pic = TestPicture();
  const RasterGeometry g = ComputeGeometry(kW, kH);
  Surface s = DrawClientArea(750, 539, pic, kPlace);
  PaintWhiteFill(s, kPlace, g.fillX, g.fillY, RasterPath::TestPage);
  const ByteString rows = ScanRows(s, kPlace.left, kPlace.top, g.W + g.fillX, kH, kDefaultThreshold);
  const Model m = PrintedModel(TestPageCopy(1, TestPage(TestPageImagePart(g.xBytes, kH, rows), 1)));
  EXPECT_EQ(CountOnPaper(m.paper().Roll(), ExpectedDots(pic, 168, kH), (576 - 168) / 2), 2);
  EXPECT_EQ(m.counters().partialCuts, 1);
  ASSERT_EQ(m.paper().Cuts().size(), 1u);
  EXPECT_EQ(m.paper().Cuts()[0], m.paper().Height());
}

// A narrower roll still centres the logo, and a wider one too.
TEST(RasterTest, OtherPaperWidthsCentreOnTheirOwnWidth) {
  const Picture pic = TestPicture();
  const RasterGeometry g = ComputeGeometry(kW, kH + 1);
  Surface s = DrawClientArea(750, 539, pic, kPlace);
  PaintWhiteFill(s, kPlace, g.fillX, g.fillY, RasterPath::NvLogoDownload);
  const ByteString bytes = NvLogoDownload(g, ScanColumns(s, kPlace.left, kPlace.top, g.W + g.fillX,
                                                         g.H + g.fillY, kDefaultThreshold)) +
                           NvLogoPrint(0);
  for (int width : {384, 832}) {
    Model m(width);
    Decoder d;
    d.Feed(bytes, [&](const Event& e) { m.Apply(e); });
    EXPECT_EQ(m.paper().Width(), width);
    EXPECT_EQ(CountOnPaper(m.paper().Roll(), ExpectedDots(pic, 168, 56), (width - 168) / 2), 1) << width;
  }
}
}  // namespace

namespace {
// Random dots, about half set.
Bitmap RandomDots(int w, int h, std::mt19937& random) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (random() & 1) b.Set(x, y);
  return b;
}

// Drawing, turning and inverting work on whole bytes and words; each must
// give the dots that doing it dot by dot gives, at every width and offset
// against the byte and word bounds.
TEST(BitmapTest, WholeWordWorkGivesTheDotsOfDotByDot) {
  std::mt19937 random(39);
  for (int w : {1, 7, 8, 9, 63, 64, 65, 71, 100, 577}) {
    SCOPED_TRACE("width " + std::to_string(w));
    const Bitmap b = RandomDots(w, 3, random);
    Bitmap turned(w, 3), inverted(w, 3);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < w; ++x) {
        if (b.Get(x, y)) turned.Set(w - 1 - x, 2 - y);
        if (!b.Get(x, y)) inverted.Set(x, y);
      }
    EXPECT_EQ(b.Rotated180(), turned);
    EXPECT_EQ(b.Inverted(), inverted);
    for (int x : {-9, -1, 0, 1, 3, 7, 8, 13, 60, 64, 70}) {
      SCOPED_TRACE("at " + std::to_string(x));
      Bitmap target = RandomDots(90, 4, random), expected = target;
      target.Draw(b, x, 1);
      for (int y = 0; y < 3; ++y)
        for (int c = 0; c < w; ++c)
          if (b.Get(c, y)) expected.Set(x + c, y + 1);
      EXPECT_EQ(target, expected);
      Bitmap filled(90, 4), dots(90, 4);
      filled.FillRect(x, 1, w, 2);
      for (int y = 1; y < 3; ++y)
        for (int c = x; c < x + w; ++c) dots.Set(c, y);
      EXPECT_EQ(filled, dots);
    }
  }
}
}  // namespace
