// Preparing pictures: the dithering on grey ramps and flat greys, the
// brightness threshold, fitting to the paper and inverting.
#include "nvlogo/picture_prep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "nvlogo/conversion.h"
#include "nvlogo/dither.h"

using namespace printset;

namespace {
uint32_t GreyColour(int v) { return static_cast<uint32_t>(v) * 0x010101; }

Picture Flat(int width, int height, uint32_t colour) {
  return {width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, colour)};
}

bool IsBlack(uint32_t c) { return c == 0x000000; }

// Longest run of one value along rows and along columns.
int LongestRun(const Picture& p) {
  int longest = 0;
  for (int pass = 0; pass < 2; ++pass) {
    const int outer = pass ? p.width : p.height, inner = pass ? p.height : p.width;
    for (int o = 0; o < outer; ++o) {
      int run = 0;
      uint32_t last = 1;
      for (int i = 0; i < inner; ++i) {
        const uint32_t c = pass ? p.At(o, i) : p.At(i, o);
        run = c == last ? run + 1 : 1;
        last = c;
        longest = std::max(longest, run);
      }
    }
  }
  return longest;
}

// A horizontal ramp from black to white, one grey level every 4 columns,
// 64 rows high: each band of 64 columns shows 16 levels.
constexpr int kRampWidth = 1024, kRampHeight = 64, kBand = 64;
Picture Ramp() {
  Picture p = Flat(kRampWidth, kRampHeight, 0);
  for (int y = 0; y < kRampHeight; ++y)
    for (int x = 0; x < kRampWidth; ++x)
      p.pixels[static_cast<size_t>(y) * kRampWidth + x] = GreyColour(x / 4);
  return p;
}

TEST(Dither, ShareOfDotsFollowsTheGreyOnARamp) {
  struct Case {
    Conversion conversion;
    double tolerance;  // in shares of the band's dots
  } cases[] = {
      {Conversion::FloydSteinberg, 0.03},
      {Conversion::Bayer4, 0.03},
      {Conversion::Bayer8, 0.03},
      // It passes on only three quarters of the error: greys below 32 are
      // all dots, above 223 all blank, and the bands near them stray by up
      // to 9 percent (as the same algorithm in floating point does).
      {Conversion::Atkinson, 0.10},
  };
  const Picture ramp = Ramp();
  for (const Case& c : cases) {
    SCOPED_TRACE(ConversionName(c.conversion));
    const Picture dots = ConvertToDots(ramp, c.conversion);
    for (int band = 0; band < kRampWidth / kBand; ++band) {
      int count = 0;
      double grey = 0;
      for (int y = 0; y < kRampHeight; ++y)
        for (int x = band * kBand; x < (band + 1) * kBand; ++x) {
          count += IsBlack(dots.At(x, y));
          grey += x / 4;
        }
      const double cells = double{kBand} * kRampHeight;
      EXPECT_NEAR(count / cells, 1 - grey / cells / 255, c.tolerance) << "band " << band;
    }
  }
}

TEST(Dither, FlatHalfGreySpreadsEvenlyWithoutLongRuns) {
  for (Conversion c :
       {Conversion::FloydSteinberg, Conversion::Atkinson, Conversion::Bayer4, Conversion::Bayer8}) {
    SCOPED_TRACE(ConversionName(c));
    const Picture dots = ConvertToDots(Flat(64, 64, GreyColour(128)), c);
    EXPECT_LE(LongestRun(dots), 3);
    // Every 8 x 8 tile holds about half dots.
    for (int ty = 0; ty < 8; ++ty)
      for (int tx = 0; tx < 8; ++tx) {
        int count = 0;
        for (int y = 0; y < 8; ++y)
          for (int x = 0; x < 8; ++x) count += IsBlack(dots.At(8 * tx + x, 8 * ty + y));
        EXPECT_NEAR(count, 32, 4) << "tile " << tx << "," << ty;
      }
  }
}

TEST(Dither, BrightnessThresholdSplitsAtItsLevel) {
  struct Case {
    int level, grey;
    bool dot;
  } cases[] = {
      {128, 127, true}, {128, 128, false}, {1, 0, true},     {0, 0, false},
      {255, 254, true}, {255, 255, false}, {200, 199, true}, {200, 200, false},
  };
  for (const Case& c : cases) {
    const Picture dots = ConvertToDots(Flat(3, 2, GreyColour(c.grey)), Conversion::Brightness, c.level);
    for (uint32_t pixel : dots.pixels) EXPECT_EQ(IsBlack(pixel), c.dot) << c.level << " " << c.grey;
  }
  // Brightness, not the blue byte: pure blue is dark, pure yellow light.
  const Picture colours{2, 1, {0xFF0000, 0x00FFFF}};
  const Picture dots = ConvertToDots(colours, Conversion::Brightness, 128);
  EXPECT_EQ(dots.pixels, (std::vector<uint32_t>{0x000000, 0xFFFFFF}));
  EXPECT_THROW(ConvertToDots(colours, Conversion::Brightness, 256), EPrepareError);
}

TEST(Dither, GreyIsTheWeightedBrightness) {
  EXPECT_EQ(Grey(0x000000), 0);
  EXPECT_EQ(Grey(0xFFFFFF), 255);
  for (int v : {1, 77, 128, 254}) EXPECT_EQ(Grey(GreyColour(v)), v);
  EXPECT_EQ(Grey(0x0000FF), 76);   // red
  EXPECT_EQ(Grey(0x00FF00), 150);  // green
  EXPECT_EQ(Grey(0xFF0000), 29);   // blue
}

TEST(Prepare, EveryOptionOffLeavesThePictureAsItIs) {
  const Picture p{3, 2, {0x123456, 0xFFFFFF, 0, 0x7F7F7F, 0x808080, 0xFF0000}};
  const Picture same = PreparePicture(p, {});
  EXPECT_EQ(same.width, 3);
  EXPECT_EQ(same.pixels, p.pixels);
}

TEST(Prepare, InvertSwapsDotsAndBlanksOfTheColourThreshold) {
  std::vector<uint32_t> colours;
  for (uint32_t c : {0x000000u, 0xFFFFFFu, 0x0000FFu, 0xFF0000u, 0x7F7F7Fu, 0x808080u, 0x7FFFFFu, 0x800000u})
    colours.push_back(c);
  const Picture p{static_cast<int>(colours.size()), 1, colours};
  PictureOptions o;
  o.invert = true;
  const Picture inverted = PreparePicture(p, o);
  for (size_t i = 0; i < colours.size(); ++i)
    EXPECT_NE(IsDot(inverted.pixels[i], kDefaultThreshold), IsDot(colours[i], kDefaultThreshold)) << i;
  // After a dithering the picture is black and white, swapped.
  o.conversion = Conversion::Bayer4;
  const Picture bayer = PreparePicture(Flat(8, 8, GreyColour(64)), o);
  EXPECT_EQ(std::count(bayer.pixels.begin(), bayer.pixels.end(), 0xFFFFFFu), 48);
}

TEST(Fit, KeepsTheAspectAndAveragesWhatItShrinks) {
  // A 1-dot checkerboard halved: inside, every output covers as much black
  // as white; at the edges the filter leaves out what lies beyond.
  Picture board = Flat(16, 8, 0xFFFFFF);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x)
      if ((x + y) % 2) board.pixels[static_cast<size_t>(y) * 16 + x] = 0;
  const Picture half = FitToWidth(board, 8);
  ASSERT_EQ(half.width, 8);
  ASSERT_EQ(half.height, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool inside = x > 0 && x < 7 && y > 0 && y < 3;
      EXPECT_NEAR(Grey(half.At(x, y)), 128, inside ? 1 : 40) << x << "," << y;
    }

  struct Case {
    int width, height, dots, fittedHeight;
  } cases[] = {
      {1000, 500, 576, 288}, {100, 33, 576, 190}, {3, 1, 576, 192}, {2000, 1, 384, 1}, {576, 600, 576, 600},
  };
  for (const Case& c : cases) {
    const Picture fitted = FitToWidth(Flat(c.width, c.height, 0x3366CC), c.dots);
    EXPECT_EQ(fitted.width, c.dots);
    EXPECT_EQ(fitted.height, c.fittedHeight) << c.width << " x " << c.height;
    // A flat colour stays exactly that colour, shrunk or enlarged.
    EXPECT_TRUE(
        std::all_of(fitted.pixels.begin(), fitted.pixels.end(), [](uint32_t p) { return p == 0x3366CC; }));
  }
}

TEST(Fit, RefusesWidthsOutOfRangeAndPicturesTooLargeToHold) {
  const Picture p = Flat(4, 4, 0);
  EXPECT_THROW(FitToWidth(p, 0), EPrepareError);
  EXPECT_THROW(FitToWidth(p, kMaxFitDots + 1), EPrepareError);
  // 1 x 8192 fitted to 4096 dots would be 4096 x 33 554 432.
  try {
    FitToWidth(Flat(1, 8192, 0), 4096);
    ADD_FAILURE() << "fitted";
  } catch (const EPrepareError& e) {
    EXPECT_STREQ(e.what(),
                 "Fitted to 4096 dots the picture would be 33554432 rows high, larger than this tool holds");
  }
}

TEST(Prepare, ConversionNamesRoundTrip) {
  for (Conversion c : kConversions) EXPECT_EQ(ConversionNamed(ConversionName(c)), c);
  EXPECT_EQ(ConversionNamed("floyd-steinberg"), Conversion::FloydSteinberg);
  EXPECT_EQ(ConversionNamed("Floyd"), std::nullopt);
}

}  // namespace
