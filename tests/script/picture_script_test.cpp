// The NV logo window's picture options reached by a script, in this
// process: the same names, the same bytes as the clicks.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/application.h"
#include "app/script.h"
#include "tests/support/files.h"
#include "tests/support/named.h"

using namespace printset;
namespace fs = std::filesystem;

namespace {
TEST(PictureScript, OptionsReachTheDownloadAndListShowsThem) {
  TempDir dir("picture_script");
  const fs::path png = dir.Path() / "grey.png";
  QImage image(40, 16, QImage::Format_RGB32);
  for (int x = 0; x < 40; ++x)
    for (int y = 0; y < 16; ++y) image.setPixel(x, y, qRgb(x * 6, x * 6, x * 6));
  ASSERT_TRUE(image.save(QString::fromStdString(png.string()), "PNG"));

  Windows w{TestDevices()};
  MappedPort lpt(w.devices, "LPT1", dir.Path() / "lpt1");
  std::ostringstream out, err;
  ScriptDialogs dialogs(out);
  Dialogs* previous = SetDialogs(&dialogs);
  std::istringstream script(
      "select Form1.dk LPT1\n"
      "file " +
      png.string() +
      "\n"
      "click nvf.BitBtn1\n"
      "tick nvf.fitToWidth\n"
      "type nvf.fitDots 80\n"
      "select nvf.conversion 亮度阈值\n"
      "spin nvf.level 100\n"
      "tick nvf.invert\n"
      "print nvf.previewSize\n"
      "list nvf\n"
      "click nvf.Button2\n");
  const int status = ScriptRunner(w, dialogs, out, err, {}).Run(script);
  SetDialogs(previous);
  EXPECT_EQ(status, 0) << err.str();
  const std::string text = out.str();
  EXPECT_NE(text.find("nvf.previewSize: 下载数据: 400 字节\n"), std::string::npos) << text;  // 80 x 33
  EXPECT_NE(text.find("nvf.level spinner shown enabled \"100 (0 to 255)\""), std::string::npos) << text;
  EXPECT_NE(text.find("nvf.fitDots box shown enabled \"80\" items: 384|512|576"), std::string::npos) << text;
  // The picture buttons run their rows, and say so.
  for (const char* line : {"nvf.Button2 button shown enabled \"下载NV Logo\" action: nv-logo-store\n",
                           "nvf.Button4 button hidden enabled \"80切切刀测试\" action: test-page\n",
                           "nvf.Button8 button hidden enabled \"定义下载位图\" action: bit-image-define\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << text;

  // Fitted to 80 dots, blank where the grey is below 100, dots where it is not.
  const std::string sent = ReadFile(lpt.Path());
  ASSERT_EQ(sent.size(), 400u + 12);
  EXPECT_EQ(sent.substr(0, 11), std::string("\x1B@\x1DT\x1Cq\x01\x0A\x00\x05\x00", 11));
  EXPECT_EQ(w.nvf->ImagePicture().width, 80);
  EXPECT_EQ(Named<PreviewPane>(*w.nvf, "preview")->Shown().raster, sent.substr(11, 400));
  EXPECT_EQ(static_cast<uint8_t>(sent[11]), 0x00);           // the dark left column, inverted
  EXPECT_EQ(static_cast<uint8_t>(sent[11 + 79 * 5]), 0xFF);  // the light right column

  // The row itself, with the command line's options, reads the PNG too and
  // sends the same bytes.
  std::ofstream(lpt.Path(), std::ios::trunc).flush();
  std::ostringstream doOut, doErr;
  ScriptDialogs doDialogs(doOut);
  previous = SetDialogs(&doDialogs);
  std::istringstream doLine("do nv-logo-store " + png.string() +
                            " --fit 80 --dither brightness --level 100 --invert\n");
  EXPECT_EQ(ScriptRunner(w, doDialogs, doOut, doErr, {}).Run(doLine), 0) << doErr.str() << doOut.str();
  SetDialogs(previous);
  EXPECT_EQ(ReadFile(lpt.Path()), sent);
}
}  // namespace
