// What the command line says about a picture beside its bytes: the fit
// width that makes a picture small enough for the NV logo store (and that
// the store then takes), the English refusal beside the window's text, and
// the warning when the default conversion loses the dots of blue artwork.
#include "nvlogo/picture_checks.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <iterator>

#include "actions/picture_files.h"
#include "nvlogo/conversion.h"
#include "nvlogo/geometry.h"
#include "nvlogo/nvcommands.h"
#include "nvlogo/picture_prep.h"
#include "pictures/picture_reader.h"
#include "tests/nvlogo/bmp_fixture.h"
#include "tests/nvlogo/picture_fixture.h"
#include "tests/support/files.h"

using namespace printset;

namespace {
// The store's size of a picture fitted to `dots`, counted as the store does.
int StoreBytes(int width, int height, int dots) {
  const int rows = static_cast<int>(FittedHeight(width, height, dots));
  return ConversionGeometry(RasterPath::NvLogoDownload, dots, rows, 0).byteCount;
}

// A picture drawn in text: '#' the colour, '.' white paper.
Picture Drawn(const std::vector<std::string>& rows, uint32_t colour) {
  Picture p{static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), {}};
  for (const std::string& row : rows)
    for (char c : row) p.pixels.push_back(c == '#' ? colour : 0xFFFFFF);
  return p;
}

const std::vector<std::string> kLogo = {
    "..####..", ".#....#.", "#.#..#.#", "#......#", "#.#..#.#", ".#.##.#.", "..####..",
};

QImage ImageOf(const Picture& p) {
  QImage image(p.width, p.height, QImage::Format_RGB32);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const uint32_t c = p.At(x, y);
      image.setPixel(x, y, qRgb(c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF));
    }
  return image;
}
}  // namespace

TEST(FitWidthWithin, TheWidestPaperWidthThatFitsElseTheWidestWidth) {
  struct Case {
    int width, height;
    std::optional<int> fit;
  } cases[] = {
      {1200, 800, 576},            // a photo: the 80 mm paper
      {6000, 4000, 576},           // a camera's: the same shape
      {500, 900, 384},             // tall: 512 and 576 would be too much
      {576, 700, 512},             // 576 wide itself is too large, 512 is not
      {300, 3000, 199},            // a strip: narrower than any paper
      {1, 1000000, std::nullopt},  // one dot across is already too much
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const auto fit = FitWidthWithin(RasterPath::NvLogoDownload, c.width, c.height, kByteCountLimit);
    EXPECT_EQ(fit, c.fit);
    if (!fit) continue;
    EXPECT_LT(StoreBytes(c.width, c.height, *fit), kByteCountLimit);
    // No wider paper fits, and a width that is no paper's is the widest.
    for (int paper : kPaperDots)
      if (paper > *fit) {
        EXPECT_GE(StoreBytes(c.width, c.height, paper), kByteCountLimit) << paper;
      }
    if (std::find(std::begin(kPaperDots), std::end(kPaperDots), *fit) == std::end(kPaperDots)) {
      EXPECT_GE(StoreBytes(c.width, c.height, *fit + 1), kByteCountLimit);
    }
  }
  // The test page takes the picture as it is: no extra row, a limit of its own.
  EXPECT_EQ(FitWidthWithin(RasterPath::TestPage, 800, 800, 40000), 512);
}

TEST(NvLogoTooLarge, TheShellHearsTheSizeTheLimitAndTheFitTheWindowItsOwnText) {
  EXPECT_EQ(NvLogoTooLargeText("photo.png", 1200, 800),
            "photo.png is 1200 x 800 dots, too large to store as the NV logo (it makes 121200 bytes of dots, "
            "the printer takes at most 49999); --fit 576 makes it fit");
  EXPECT_NE(
      NvLogoTooLargeText("strip.png", 1, 1000000)
          .find("(it makes 1000008 bytes of dots, the printer takes at most 49999); no --fit width makes "
                "it small enough"),
      std::string::npos);

  // The store's own refusal, and its acceptance of the fit it names.
  TempDir dir("checks");
  const std::string file = (dir.Path() / "photo.png").string();
  QImage photo(1200, 800, QImage::Format_RGB32);
  photo.fill(qRgb(30, 30, 30));
  fixture::WriteFile(file, fixture::Saved(photo, "png"));
  const Action& store = *FindAction("nv-logo-store");
  const auto read = [](Values v) {
    v.picture = PictureFiles(&LoadPictureFile);
    return v;
  };
  // Without a reader the rows read bitmaps alone.
  EXPECT_THROW(store.build(Values({{"file", file}})), AppError);
  try {
    store.build(read({{"file", file}}));
    ADD_FAILURE() << "stored";
  } catch (const ENotice& e) {
    EXPECT_STREQ(e.what(), kNvLogoTooLarge);
    EXPECT_EQ(e.ShellText(), NvLogoTooLargeText(file, 1200, 800));
  }
  try {
    store.build(read({{"file", file}, {"fit", "1000"}}));
    ADD_FAILURE() << "stored";
  } catch (const ENotice& e) {
    EXPECT_EQ(e.ShellText().rfind(file + " is 1000 x 667 dots, too large", 0), 0u) << e.ShellText();
    EXPECT_NE(e.ShellText().find("--fit 576 makes it fit"), std::string::npos) << e.ShellText();
  }
  EXPECT_FALSE(store.build(read({{"file", file}, {"fit", "576"}})).empty());
}

// A window hands over the picture it shows and its own area; what it cannot
// apply is refused where its button always refused it: after the size.
TEST(PictureSource, AWindowsPictureIsConvertedInItsAreaAfterTheSizeCheck) {
  const Action& store = *FindAction("nv-logo-store");
  const auto shown = [](Picture picture, ClientArea area, bool optionsApply) {
    Values v({{"crop", "0"}, {"threshold", "$00800000"}});
    v.picture = WindowPicture(std::make_shared<const Picture>(std::move(picture)), area, [optionsApply] {
      if (!optionsApply) throw AppError("options");
    });
    return v;
  };
  const Picture logo = Drawn(kLogo, 0x000000);
  const ClientArea area{750, 539, 272, 40};
  const ByteString sent = store.build(shown(logo, area, true));
  const ByteString raster = ConvertPicture(logo, area, RasterPath::NvLogoDownload);
  EXPECT_EQ(sent.substr(11, raster.size()), raster);
  // The window's threshold reaches the dots: everything is below this one.
  Values all = shown(logo, area, true);
  all.Set("threshold", "$01000000");
  EXPECT_EQ(store.build(all).substr(11, raster.size()), ByteString(raster.size(), '\xFF'));

  try {
    store.build(shown(logo, area, false));
    ADD_FAILURE() << "converted";
  } catch (const AppError& e) {
    EXPECT_STREQ(e.what(), "options");
  }
  Picture large{704, 568, std::vector<uint32_t>(size_t{704} * 568, 0xFFFFFF)};
  EXPECT_THROW(store.build(shown(large, area, false)), ENotice);
}

TEST(DefaultConversionWarning, BlueArtworkThatPrintsBlankIsToldOf) {
  struct Case {
    const char* name;
    uint32_t colour;  // 0x00BBGGRR
    bool warned;
  } cases[] = {
      {"black", 0x000000, false},     {"pure blue", 0xFF0000, true},
      {"navy", 0x800000, true},                                  // blue exactly at half: no dot by default
      {"dark blue", 0x7F0000, false}, {"red", 0x0000FF, false},  // no blue at all: a dot either way
      {"yellow", 0x00FFFF, false},                               // light: the default prints more, not less
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DefaultConversionWarning(Drawn(kLogo, c.colour)).has_value(), c.warned);
  }
  const Picture blue = Drawn(kLogo, 0xFF0000);
  const DotCounts n = CountDots(blue);
  EXPECT_EQ(n.colourThreshold, 0);
  EXPECT_EQ(n.brightness, 24);
  EXPECT_EQ(n.lost, 24);
  EXPECT_EQ(DefaultConversionWarning(blue),
            "the default conversion leaves blank 24 of the 24 dots --dither brightness prints (it puts a dot "
            "only where blue is below 128); try --dither brightness");

  // Half the dots lost is not more than half: no warning.
  Picture half = Drawn({"####"}, 0x000000);
  half.pixels[0] = half.pixels[1] = 0xFF0000;
  EXPECT_EQ(CountDots(half).lost, 2);
  EXPECT_FALSE(DefaultConversionWarning(half));
  half.pixels[2] = 0xFF0000;
  EXPECT_TRUE(DefaultConversionWarning(half));
  EXPECT_FALSE(DefaultConversionWarning(Drawn({"...."}, 0)));
}

TEST(PictureWarning, NamesTheFileAndOnlyForTheDefaultConversion) {
  TempDir dir("warning");
  const auto read = [](Values v) {
    v.picture = PictureFiles(&LoadPictureFile);
    return v;
  };
  const std::string blue = (dir.Path() / "blue.png").string(), black = (dir.Path() / "black.png").string();
  fixture::WriteFile(blue, fixture::Saved(ImageOf(Drawn(kLogo, 0xFF0000)), "png"));
  fixture::WriteFile(black, fixture::Saved(ImageOf(Drawn(kLogo, 0x000000)), "png"));

  const auto warning = PictureWarning(read({{"file", blue}}));
  ASSERT_TRUE(warning);
  EXPECT_EQ(warning->rfind(blue + ": the default conversion leaves blank 24 of the 24 dots", 0), 0u)
      << *warning;
  // Fitted, the dots are counted on the picture that is sent.
  EXPECT_NE(PictureWarning(read({{"file", blue}, {"fit", "16"}}))->find(" of the "), std::string::npos);
  EXPECT_FALSE(PictureWarning(read({{"file", blue}, {"dither", "brightness"}})));
  EXPECT_FALSE(PictureWarning(read({{"file", blue}, {"dither", "floyd-steinberg"}})));
  EXPECT_FALSE(PictureWarning(read({{"file", black}})));
  // With the picture already prepared, it is not read again.
  EXPECT_EQ(PictureWarning(Values({{"file", "not read.png"}}), Drawn(kLogo, 0xFF0000)),
            "not read.png: " + *DefaultConversionWarning(Drawn(kLogo, 0xFF0000)));
}
