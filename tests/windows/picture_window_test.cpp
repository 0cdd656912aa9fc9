// The NV logo window with pictures as users have them: other formats, the
// options before the conversion, the preview of the dots, and the limits.
#include <gtest/gtest.h>

#include <QImage>
#include <QSpinBox>
#include <filesystem>

#include "app/application.h"
#include "link/ports.h"
#include "pictures/picture_reader.h"
#include "tests/nvlogo/bmp_fixture.h"
#include "tests/nvlogo/picture_fixture.h"
#include "tests/support/files.h"
#include "tests/support/named.h"
#include "tests/support/recording_dialogs.h"
#include "widgets/combobox.h"
#include "windows/nvlogo_window.h"
#include "windows/picture_image.h"

using namespace printset;
namespace fs = std::filesystem;

namespace {
constexpr int kLPT1 = PortPosition("LPT1");
const std::string kUntouched = "untouched";

std::string S(const QString& q) { return q.toStdString(); }

class PictureWindow : public ::testing::Test {
 protected:
  PictureWindow() { Named<TComboBox>(*w.Form1, "dk")->SetItemIndex(kLPT1); }

  Tnvf& nv() { return *w.nvf; }
  std::string Lpt() const { return ReadFile(lptPort_.Path()); }
  void Load(const std::string& bytes, const std::string& name) {
    const fs::path path = temp_.Path() / name;
    fixture::WriteFile(path, bytes);
    d.fileAnswers.push_back(path.string());
    Named<QPushButton>(nv(), "BitBtn1")->click();
  }
  // What the download sends of its raster: past the 11 header bytes, before
  // the closing byte.
  std::string DownloadRaster() {
    Named<QPushButton>(nv(), "Button2")->click();
    const std::string sent = Lpt();
    return sent.size() > 12 ? sent.substr(11, sent.size() - 12) : "";
  }

  RecordingDialogs d;
  Windows w{TestDevices()};
  TempDir temp_{"picture_window"};
  MappedPort lptPort_{w.devices, "LPT1", temp_.Path() / "lpt1", kUntouched};
};

// A photo-like picture: a grey ramp across, darker down.
QImage Photo(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int v = 255 * x / (width - 1) * (height - y) / height;
      image.setPixel(x, y, qRgb(v, v, v));
    }
  return image;
}

TEST_F(PictureWindow, APngDownloadsAsTheSameBitmapDoes) {
  const std::vector<std::string> drawing = {"#.rbgG#.r#", "Ggbr.#..#.", "##########"};
  Load(fixture::Encode(drawing, {24}), "logo.bmp");
  const std::string fromBmp = DownloadRaster();
  Load(fixture::Saved(PictureImage(DecodeBmp(fixture::Encode(drawing, {24}))), "png"), "logo.png");
  EXPECT_EQ(nv().ImagePicture().width, 10);
  EXPECT_EQ(DownloadRaster(), fromBmp);
  EXPECT_TRUE(d.errors.empty()) << d.errors.at(0);
}

// The preview is drawn from the very bytes a download click sends, and
// follows each option as it changes.
TEST_F(PictureWindow, PreviewShowsTheBytesTheDownloadSends) {
  Load(fixture::Saved(Photo(300, 120), "png"), "photo.png");
  auto expectPreviewIsDownload = [&](const char* step) {
    SCOPED_TRACE(step);
    const DotsPreview& shown = Named<PreviewPane>(nv(), "preview")->Shown();
    EXPECT_EQ(shown.raster, DownloadRaster());
    EXPECT_EQ(shown.dots, RasterImage(shown.raster, RasterLayout::Columns, shown.geometry.xBytes * 8,
                                      shown.geometry.yBytes * 8));
    EXPECT_EQ(S(Named<PreviewPane>(nv(), "preview")->SizeLabel()->text()),
              "下载数据: " + std::to_string(shown.geometry.byteCount) + " 字节");
  };
  expectPreviewIsDownload("as loaded");
  const ByteString plain = Named<PreviewPane>(nv(), "preview")->Shown().raster;

  Named<TComboBox>(nv(), "conversion")->PickItem(2);  // Floyd-Steinberg
  expectPreviewIsDownload("dithered");
  EXPECT_NE(Named<PreviewPane>(nv(), "preview")->Shown().raster, plain);

  Named<QCheckBox>(nv(), "fitToWidth")->click();  // to 576 dots
  expectPreviewIsDownload("fitted");
  EXPECT_EQ(Named<PictureLabel>(nv(), "Image1")->size(), QSize(576, 230));
  EXPECT_EQ(Named<PreviewPane>(nv(), "preview")->Shown().geometry.W, 576);
  EXPECT_EQ(S(Named<QLabel>(nv(), "Label1")->text()), "位图大小： 16704 字节");  // 576 x 230: 72 x 29 units

  Named<QCheckBox>(nv(), "invert")->click();
  expectPreviewIsDownload("inverted");
  Named<QLineEdit>(nv(), "Edit11")->setText("8");  // a crop offset: the preview follows it too
  EXPECT_EQ(Named<PreviewPane>(nv(), "preview")->Shown().geometry.W, 568);
  // The next picture gets the same options.
  Load(fixture::Saved(Photo(100, 50), "png"), "small.png");
  EXPECT_EQ(Named<PictureLabel>(nv(), "Image1")->size(), QSize(576, 288));
  expectPreviewIsDownload("the next picture");
  EXPECT_TRUE(d.errors.empty()) << d.errors.at(0);
}

TEST_F(PictureWindow, PreviewSaysWhenTheDownloadWouldBeRefused) {
  Load(fixture::Saved(Photo(700, 600), "png"), "big.png");
  EXPECT_EQ(d.messages, std::vector<std::string>{"BMP图形太大!请重新选择!"});
  QLabel* size = Named<PreviewPane>(nv(), "preview")->SizeLabel();
  EXPECT_EQ(S(size->text()), "下载数据: 53504 字节\nBMP图形太大，不能下载！请重新选择!");
  EXPECT_EQ(size->palette().color(QPalette::WindowText), QColor(Qt::red));

  // Fitted to 384 dots it fits, and says nothing more.
  d.messages.clear();
  Named<TComboBox>(nv(), "fitDots")->PickItem(0);
  Named<QCheckBox>(nv(), "fitToWidth")->click();
  EXPECT_EQ(S(size->text()), "下载数据: 16128 字节");  // 384 x 329, 48 x 42 units with the extra row
  EXPECT_TRUE(d.messages.empty());

  // A width being typed: the preview says what is wrong, a click refuses it.
  Named<TComboBox>(nv(), "fitDots")->TypeText("0");
  EXPECT_EQ(S(size->text()), "The width to fit must be 1 to 4096 dots, not 0");
  Named<QPushButton>(nv(), "Button2")->click();
  EXPECT_EQ(d.errors, std::vector<std::string>{"The width to fit must be 1 to 4096 dots, not 0."});
  EXPECT_EQ(Lpt(), kUntouched);
  Named<TComboBox>(nv(), "fitDots")->TypeText("400");
  EXPECT_EQ(nv().ImagePicture().width, 400);
}

TEST_F(PictureWindow, BrightnessLevelAndTheOptionsScriptsReach) {
  // Every new control has its name, as scripts address them.
  for (const char* name :
       {"fitToWidth", "fitDots", "conversion", "level", "invert", "preview", "previewSize"})
    EXPECT_NE(nv().findChild<QWidget*>(name), nullptr) << name;
  QImage grey(16, 8, QImage::Format_RGB32);
  grey.fill(qRgb(100, 100, 100));
  Load(fixture::Saved(grey, "png"), "grey.png");
  const OptionsPanel& o = *nv().findChild<OptionsPanel*>();
  auto* level = Named<QSpinBox>(nv(), "level");
  auto* conversion = Named<TComboBox>(nv(), "conversion");
  EXPECT_FALSE(level->isEnabled());
  conversion->PickItem(1);  // brightness
  EXPECT_TRUE(level->isEnabled());
  level->setValue(100);  // 100 is not below 100: blank
  EXPECT_EQ(DownloadRaster(), std::string(16 * 2, '\0'));
  level->setValue(101);  // all dots, and the blank extra row and fill below them
  const std::string dots = DownloadRaster();
  ASSERT_EQ(dots.size(), 32u);
  for (int column = 0; column < 16; ++column) {
    EXPECT_EQ(static_cast<uint8_t>(dots[2 * column]), 0xFF);
    EXPECT_EQ(static_cast<uint8_t>(dots[2 * column + 1]), 0x00);
  }
  // The command line's name typed into the box chooses the same.
  conversion->TypeText("floyd-steinberg");
  EXPECT_EQ(o.Options().conversion, Conversion::FloydSteinberg);
  conversion->TypeText("sepia");
  EXPECT_EQ(S(Named<PreviewPane>(nv(), "preview")->SizeLabel()->text()), "'sepia' is no conversion");
}

TEST_F(PictureWindow, TransparentPngPrintsBlankPaper) {
  QImage image(8, 8, QImage::Format_ARGB32);
  image.fill(qRgba(0, 0, 0, 0));
  image.setPixel(0, 0, qRgba(0, 0, 0, 255));
  Load(fixture::Saved(image, "png"), "clear.png");
  ByteString expected(16, '\0');
  expected[0] = '\x80';
  EXPECT_EQ(DownloadRaster(), expected);
}

TEST_F(PictureWindow, DamagedPictureLeavesTheWindowAsItWas) {
  const QSize size = nv().size();
  const std::string png = fixture::Saved(Photo(40, 40), "png");
  Load(png.substr(0, png.size() / 2), "cut.png");
  Load(fixture::PngClaiming(100000, 100000), "huge.png");
  ASSERT_EQ(d.errors.size(), 2u);
  EXPECT_EQ(d.errors[0].rfind("Cannot load the picture " + (temp_.Path() / "cut.png").string() + ": ", 0),
            0u);
  EXPECT_EQ(d.errors[1], "Cannot load the picture " + (temp_.Path() / "huge.png").string() +
                             ": its size 100000 x 100000 is larger than this tool loads.");
  EXPECT_EQ(nv().size(), size);
  EXPECT_EQ(nv().ImagePicture().width, 167);
}

// A strip 32768 dots long is a valid logo of 32 768 bytes.
TEST_F(PictureWindow, ALongStripLoadsAndDownloads) {
  std::vector<std::string> strip(1, std::string(32768, '.'));
  strip[0][0] = '#';
  Load(fixture::Encode(strip, {1}), "strip.bmp");
  EXPECT_TRUE(d.errors.empty()) << d.errors.at(0);
  EXPECT_TRUE(d.messages.empty());
  EXPECT_EQ(S(Named<QLabel>(nv(), "Label1")->text()), "位图大小： 32768 字节");
  Named<QPushButton>(nv(), "Button2")->click();
  EXPECT_EQ(Lpt().size(), 32768u + 12);
}

// The zero run is typed by hand: past the buffer's 64 MiB it is refused as
// the print test's lines are, and nothing is sent.
TEST_F(PictureWindow, TestPageZeroRunIsCapped) {
  Named<QLineEdit>(nv(), "Edit2")->setText("2000000000");
  Named<QPushButton>(nv(), "Button4")->click();
  EXPECT_EQ(d.errors, std::vector<std::string>{"Out of memory."});
  EXPECT_EQ(Lpt(), kUntouched);
  // The largest run that fits: the page is then exactly 64 MiB.
  const int64_t page = 2860 - 1;  // the default picture's page without its run
  Named<QLineEdit>(nv(), "Edit2")->setText(QString::number(kMaxBufferBytes - page));
  Named<QPushButton>(nv(), "Button4")->click();
  EXPECT_EQ(d.errors.size(), 1u);
  EXPECT_EQ(Lpt().size(), static_cast<size_t>(kMaxBufferBytes) + 5);
}

}  // namespace
