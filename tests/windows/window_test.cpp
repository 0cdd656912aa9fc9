// The NV logo window on real widgets: its controls, loading and the NV
// logo download, onto a file standing in for LPT1, a pseudo-terminal and a
// TCP listener on 127.0.0.1.
#include "tests/windows/nv_window_fixture.h"

using namespace nvtest;

namespace {
// and items, the selected one marked *) and its state.
std::string Seen(QWidget* w) {
  // Builds the text from the first cast that matches, then adds the state: "shown" or "hidden",
  // then ", disabled" and ", checked" as they apply. A widget that no cast matches gives an empty
  // text, as in " [shown]".
  std::string text;
  if (auto* group = qobject_cast<TRadioGroup*>(w)) {
    text = S(group->title()) + ":";
    const QList<QRadioButton*> items = group->findChildren<QRadioButton*>();
    // The first item follows the title's colon after a space, later items follow "|", and the
    // selected item gets a '*'.
    for (qsizetype i = 0; i < items.size(); ++i)
      text += (i ? "|" : " ") + S(items[i]->text()) + (i == group->ItemIndex() ? "*" : "");
  } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    text = S(button->text());
  } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    text = S(edit->text());
  } else if (auto* box = qobject_cast<TComboBox*>(w)) {
    text = box->Text();
  } else if (auto* spin = qobject_cast<QSpinBox*>(w)) {
    text = std::to_string(spin->value());
  } else if (auto* label = qobject_cast<QLabel*>(w)) {
    text = S(label->text());
  }
  // isHidden reads the widget's own flag, so the result holds whether or not the window is on
  // screen.
  std::string state = w->isHidden() ? "hidden" : "shown";
  if (!w->isEnabled()) state += ", disabled";
  // Only buttons can be checked; other widgets add nothing here.
  if (auto* button = qobject_cast<QAbstractButton*>(w); button && button->isChecked()) state += ", checked";
  return text + " [" + state + "]";
}

// Scripts find the controls by these names; the texts and start values are
// what users read and what the handlers start from.
TEST_F(NvWindow, ControlsAtStart) {
  Windows fresh{TestDevices()};  // the fixture has changed Edit9
  Tnvf& f = *fresh.nvf;
  EXPECT_EQ(f.windowTitle(), QString::fromUtf8("TZ W6 NV Logo 演示"));
  EXPECT_EQ(f.size(), QSize(750, 539));
  EXPECT_EQ(f.font().pixelSize(), 14);
  // The maximize button is allowed and the minimize button is not.
  EXPECT_TRUE(f.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(f.windowFlags() & Qt::WindowMinimizeButtonHint);

  // Label1 starts with the size of the default picture padded to 168 x 56: 168 × 56 / 8 = 1176
  // bytes. This start text uses an ASCII colon, while the labels recomputed after an open use a
  // full-width one.
  const char* controls[][2] = {
      {"BitBtn1", "打开BMP文件 [shown]"},
      {"Button2", "下载NV Logo [shown]"},
      {"Button3", "打印NV Logo [shown]"},
      {"Button5", "清除NV Logo [shown]"},
      {"Button1", "关闭 [shown]"},
      {"Label1", "位图大小: 1176 字节 [shown]"},
      {"RadioGroup1", "打印时大小缩放: 原始大小*|双倍宽|双倍高|双倍宽、高 [shown]"},
      {"RadioButton5", "原始 [shown, disabled]"},
      {"RadioButton6", "变换后 [shown, checked]"},
      {"Button8", "定义下载位图 [hidden]"},
      {"Button10", "打印下载位图 [hidden]"},
      {"Button9", "Button9 [hidden]"},
      {"Button4", "80切切刀测试 [hidden]"},
      {"Button6", "转换后的数据TXT [hidden]"},
      {"Button7", "加密后的数据 [hidden]"},
      {"Button11", "Button11 [hidden]"},
      {"hcb", "HEX [hidden]"},
      {"Edit9", "c:\\hex.bin [hidden]"},
      {"Edit10", "$00800000 [hidden]"},
      {"Edit11", "0 [hidden]"},
      {"Edit1", "Edit1 [hidden]"},
      {"Edit2", "1 [hidden]"},
      {"Edit3", "1 [hidden]"},
      {"Edit4", "Edit4 [hidden]"},
      {"Edit5", "Edit5 [hidden]"},
      {"Edit6", "Edit6 [hidden]"},
      {"Edit7", "Edit7 [hidden]"},
      {"Edit8", "Edit8 [hidden]"},
      {"Label2", "E1 [hidden]"},
      {"Label3", "E2 [hidden]"},
      {"Label4", "E3 [hidden]"},
      {"Label5", "E4 [hidden]"},
      {"Label6", "E5 [hidden]"},
      {"Label7", "E6 [hidden]"},
      {"Label8", "E7 [hidden]"},
      {"Label9", "E8 [hidden]"},
      {"fitToWidth", "适应纸宽 [shown]"},
      {"fitDots", "576 [shown, disabled]"},
      {"conversion", "颜色阈值(原有) [shown]"},
      {"level", "128 [shown, disabled]"},
      {"invert", "反色 [shown]"},
      {"previewSize", "下载数据: 1176 字节 [shown]"},
  };
  for (const auto& [name, seen] : controls) {
    auto* control = f.findChild<QWidget*>(name);
    // ASSERT stops before Seen dereferences a missing control.
    ASSERT_NE(control, nullptr) << name;
    EXPECT_EQ(Seen(control), seen) << name;
  }

  EXPECT_EQ(Named<QLabel>(f, "Label1")->palette().color(QPalette::WindowText), QColor(Qt::red));
  // Image1 sits at 272, 40, at the picture's own 167 x 49 size.
  EXPECT_EQ(Named<PictureLabel>(f, "Image1")->geometry(), QRect(272, 40, 167, 49));
  EXPECT_EQ(f.OpenDialog1.Filter, PictureFilter());

  // Every control lies left of or above the area the picture may fill; the
  // dots lie right of all that a conversion reads (the picture, its fill
  // and the download's extra row), so that it still reads the background.
  for (QWidget* child : f.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // The picture, the preview and hidden controls are exempt. Every other direct child must end
    // left of x 272 or above y 40.
    if (child == Named<PictureLabel>(f, "Image1") || child == Named<QWidget>(f, "preview") ||
        child->isHidden())
      continue;
    EXPECT_TRUE(child->geometry().right() < 272 || child->geometry().bottom() < 40) << S(child->objectName());
  }
  const QWidget* preview = Named<QWidget>(f, "preview");
  // Past 272 + 168 + 16 = 456.
  EXPECT_GT(preview->x(), 272 + 168 + 16);
  EXPECT_EQ(preview->y(), 40);
  // And the preview still fits inside the window's width.
  EXPECT_LE(preview->geometry().right(), f.width());
}

// The shipped picture: 167 x 49, 8 bits, 236 colours, uncompressed, dark on white.
TEST_F(NvWindow, DefaultPicture) {
  const fs::path file = fs::path(PRINTSET_SOURCE_DIR) / "windows" / "default_logo.bmp";
  const std::string bmp = ReadFile(file);
  // 54 bytes cover a BMP's file and info headers, so every offset read below, up to 46 + 4, is in
  // range.
  ASSERT_GE(bmp.size(), 54u);
  // Little-endian read of four bytes. Each byte is cast to unsigned char first, so a byte of 0x80
  // or more is not sign-extended.
  auto u32 = [&](size_t at) {
    return static_cast<uint32_t>(
        static_cast<unsigned char>(bmp[at]) | static_cast<unsigned char>(bmp[at + 1]) << 8 |
        static_cast<unsigned char>(bmp[at + 2]) << 16 | static_cast<unsigned char>(bmp[at + 3]) << 24);
  };
  // The offsets follow the BMP info header: width at 18, height at 22, bit count in the low half
  // at 28, compression at 30, colours used at 46.
  EXPECT_EQ(u32(18), 167u);
  EXPECT_EQ(u32(22), 49u);
  EXPECT_EQ(u32(28) & 0xFFFF, 8u);
  EXPECT_EQ(u32(30), 0u);
  EXPECT_EQ(u32(46), 236u);

  const Picture& p = nv().ImagePicture();
  const Picture fromFile = DecodeBmp(bmp);
  // The window shows exactly what decoding the file gives.
  EXPECT_EQ(p.pixels, fromFile.pixels);
  size_t dark = 0, white = 0;
  for (uint32_t c : p.pixels) {
    // Each bool adds as 0 or 1, counting the pixels that are exactly 0 and exactly kWhite.
    dark += c == 0;
    white += c == kWhite;
  }
  EXPECT_GT(dark, 500u);
  EXPECT_GT(white, p.pixels.size() / 2);
  EXPECT_EQ(p.At(0, 0), kWhite);
}

// The image control paints the decoded pixels themselves: each dot shows in
// the colour its file gives it, red as red and blue as blue.
TEST_F(NvWindow, PictureShowsInItsOwnColours) {
  const std::vector<std::string> drawing = {"#.rbgG", "Gg#.rb"};
  for (int bpp : {24, 8}) {
    SCOPED_TRACE(bpp);
    Load(Encode(drawing, {bpp}));
    const QImage shown = Named<PictureLabel>(nv(), "Image1")->grab().toImage();
    // The control is the picture's own size, so each grabbed pixel is one picture dot.
    ASSERT_EQ(shown.size(), QSize(6, 2));
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 6; ++x) {
        const uint32_t c = fixture::kInk.at(drawing[y][x]);
        // kInk keeps red in the low byte and blue in bits 16 to 23, so the channels are split out
        // for qRgb.
        EXPECT_EQ(shown.pixel(x, y), qRgb(c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF)) << x << "," << y;
      }
  }
}

TEST_F(NvWindow, CancelledOpenStillRecomputesLabelAndSize) {
  // The odd size shows that even a cancelled open puts the window size back.
  nv().resize(900, 700);
  Named<QPushButton>(nv(), "BitBtn1")->click();
  // The open dialog was offered with PictureFilter().
  EXPECT_EQ(d.filters, std::vector<std::string>{PictureFilter()});
  // Still 1176 bytes, recomputed for the unchanged default picture.
  EXPECT_EQ(S(Named<QLabel>(nv(), "Label1")->text()), "位图大小： 1176 字节");
  EXPECT_EQ(nv().size(), QSize(750, 539));
  // Edit1 and Edit2 get the padded width and height (167 becomes 168, 49 becomes 56); Edit3 and
  // Edit4 get the window size.
  EXPECT_EQ(S(Named<QLineEdit>(nv(), "Edit1")->text()), "168");
  EXPECT_EQ(S(Named<QLineEdit>(nv(), "Edit2")->text()), "56");
  EXPECT_EQ(S(Named<QLineEdit>(nv(), "Edit3")->text()), "750");
  EXPECT_EQ(S(Named<QLineEdit>(nv(), "Edit4")->text()), "539");
  EXPECT_TRUE(d.messages.empty());
  EXPECT_TRUE(d.errors.empty());
}

TEST_F(NvWindow, LoadingSizesTheWindowAndWarnsAtTheLimit) {
  struct {
    int width, height;
    QSize window;
    const char* label;
    bool warned;
  } cases[] = {
      // The picture's own rule gives 750 x 539 up to 58 units, and grows by
      // 8 a unit beyond. The dots beside it (the download's, one row deeper,
      // and two lines of text below) widen the window where they need to:
      // 272 + width + 24 + max(dots, 270) + 14 across, 40 + rows + 46 + 14 down.
      {464, 49, {1238, 539}, "位图大小： 3248 字节", false},      // xBytes 58: rule 750
      {465, 49, {1247, 539}, "位图大小： 3304 字节", false},      // xBytes 59: rule 758
      {10, 465, {750, 572}, "位图大小： 944 字节", false},        // yBytes 59: rule 547
      {24, 16664, {750, 16772}, "位图大小： 49992 字节", false},  // 8 below the limit: rule 16739
      {1000, 400, {2310, 539}, "位图大小： 50000 字节", true},    // rule 1286
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    d.messages.clear();
    Load(Encode(Frame(c.width, c.height), {1}));
    // gtest evaluates the streamed message only on failure, so d.errors[0] is read only when it
    // exists.
    ASSERT_TRUE(d.errors.empty()) << d.errors[0];
    // For example, 465 wide: 272 + 465 + 24 + 472 + 14 = 1247 across, with the dots taking the
    // padded 472. And 10 x 465: 40 + 472 + 46 + 14 = 572 down.
    EXPECT_EQ(nv().size(), c.window);
    // The label is (width + 7) / 8 times the height padded to 8: 58 × 56 = 3248, 3 × 16664 =
    // 49992, and 125 × 400 = 50000, which warns.
    EXPECT_EQ(S(Named<QLabel>(nv(), "Label1")->text()), c.label);
    EXPECT_EQ(Named<PictureLabel>(nv(), "Image1")->size(), QSize(c.width, c.height));
    // Edit1 and Edit2 pad without the extra row: 16664 stays 16664 here, while the window makes
    // room for 16672.
    EXPECT_EQ(S(Named<QLineEdit>(nv(), "Edit1")->text()), std::to_string((c.width + 7) / 8 * 8));
    EXPECT_EQ(S(Named<QLineEdit>(nv(), "Edit2")->text()), std::to_string((c.height + 7) / 8 * 8));
    EXPECT_EQ(S(Named<QLineEdit>(nv(), "Edit3")->text()), std::to_string(c.window.width()));
    EXPECT_EQ(S(Named<QLineEdit>(nv(), "Edit4")->text()), std::to_string(c.window.height()));
    EXPECT_EQ(d.messages,
              c.warned ? std::vector<std::string>{"BMP图形太大!请重新选择!"} : std::vector<std::string>{});
  }
  // The warned picture stays loaded.
  EXPECT_EQ(nv().ImagePicture().width, 1000);
}

TEST_F(NvWindow, DamagedFileLeavesPictureLabelAndSize) {
  Load(Encode(Frame(480, 30), {4}));
  const QSize size = nv().size();
  const QString label = Named<QLabel>(nv(), "Label1")->text();
  const std::vector<uint32_t> pixels = nv().ImagePicture().pixels;
  // 272 + 480 + 24 + 480 + 14 = 1270.
  ASSERT_EQ(size, QSize(1270, 539));  // with the dots beside the picture

  const std::string good = Encode(Frame(100, 20), {24});
  // Cut 100 bytes short of the end.
  Load(good.substr(0, good.size() - 100), "cut.bmp");
  Load("BM not a picture", "text.bmp");
  // Queued as the file dialog's next answer for the BitBtn1 click.
  d.fileAnswers.push_back((dir_ / "absent.bmp").string());
  Named<QPushButton>(nv(), "BitBtn1")->click();

  // One error per failed load, each naming the file and the reason.
  EXPECT_EQ(d.errors,
            (std::vector<std::string>{
                "Cannot load the bitmap " + (dir_ / "cut.bmp").string() + ": it ends inside the pixel data.",
                "Cannot load the bitmap " + (dir_ / "text.bmp").string() + ": it ends inside its header.",
                "Cannot load the bitmap " + (dir_ / "absent.bmp").string() + ": File not found.",
            }));
  EXPECT_EQ(nv().size(), size);
  EXPECT_EQ(Named<QLabel>(nv(), "Label1")->text(), label);
  EXPECT_EQ(nv().ImagePicture().pixels, pixels);
  EXPECT_EQ(Named<PictureLabel>(nv(), "Image1")->size(), QSize(480, 30));
}

TEST_F(NvWindow, DownloadOfTheDefaultPictureOnLpt) {
  // A dark desktop theme must not reach the samples.
  struct Theme {
    // The palette in force before. The destructor restores it even when an ASSERT ends the test
    // early.
    QPalette saved = QApplication::palette();
    Theme() {
      QPalette dark = saved;
      dark.setColor(QPalette::Window, Qt::black);
      dark.setColor(QPalette::Button, Qt::black);
      // Set before the windows below are built, so they start under the dark theme.
      QApplication::setPalette(dark);
    }
    ~Theme() { QApplication::setPalette(saved); }
  } theme;
  Windows themed{w.devices};  // LPT1 on the fixture's file
  Named<TComboBox>(*themed.Form1, "dk")->SetItemIndex(kLPT1);

  Named<QPushButton>(*themed.nvf, "Button2")->click();
  const std::string sent = Lpt();
  // 11 header bytes + 1176 data bytes + one closing 01 = 1188.
  ASSERT_EQ(sent.size(), 1188u);
  // 15 00 07 00 are 21 and 7 with the low byte first: 168 / 8 and 56 / 8.
  EXPECT_EQ(HexDump(sent.substr(0, 11)), "1B 40 1D 54 1C 71 01 15 00 07 00");
  EXPECT_EQ(sent.substr(11, 1176), ColumnBytes(Drawing(nv().ImagePicture()), 0, 168, 56));
  EXPECT_EQ(sent.back(), 0x01);
  EXPECT_TRUE(d.messages.empty());  // no message off the network
  // On LPT, Edit1 keeps its start text; the network download below writes the byte count there.
  EXPECT_EQ(S(Named<QLineEdit>(*themed.nvf, "Edit1")->text()), "Edit1");
  EXPECT_TRUE(d.errors.empty());
}

TEST_F(NvWindow, DownloadOverEthernetThenResendTheExportCopy) {
  TcpListener printer;
  UseListener(printer.Port());
  // With hcb checked the sent bytes are also written to the export file, as the comparison below
  // shows.
  Named<QCheckBox>(nv(), "hcb")->setChecked(true);
  Named<QPushButton>(nv(), "Button2")->click();
  // The first connection must have closed before its bytes are read.
  ASSERT_TRUE(printer.WaitForClosed(1, 5s));
  const std::string download = printer.Received().at(0);
  EXPECT_EQ(download.size(), 1188u);
  EXPECT_EQ(S(Named<QLineEdit>(nv(), "Edit1")->text()), "1188");
  EXPECT_EQ(d.messages, std::vector<std::string>{"恭喜！！NV Logo 下载成功！"});
  EXPECT_EQ(ReadFile(Export()), download);

  // Button11 sends the export file, so a second connection carries the same bytes.
  Named<QPushButton>(nv(), "Button11")->click();
  ASSERT_TRUE(printer.WaitForClosed(2, 5s));
  EXPECT_EQ(printer.Received().at(1), download);
  // And on the parallel port.
  Named<TComboBox>(*w.Form1, "dk")->SetItemIndex(kLPT1);
  Named<QPushButton>(nv(), "Button11")->click();
  EXPECT_EQ(Lpt(), download);
  EXPECT_TRUE(d.errors.empty());
}

TEST_F(NvWindow, DownloadRefusedConnection) {
  UseListener(TcpListener::RefusedPort());
  Named<QPushButton>(nv(), "Button2")->click();
  EXPECT_EQ(d.messages, std::vector<std::string>{"Connect error"});
  // Edit1 holds 1188 even though nothing connected.
  EXPECT_EQ(S(Named<QLineEdit>(nv(), "Edit1")->text()), "1188");
}

TEST_F(NvWindow, DownloadSizeLimitCountsTheExtraRow) {
  // 704 x 567: with the extra row 88 x 71 units, 49984 bytes.
  Load(Encode(Frame(704, 567), {1}));
  Named<QPushButton>(nv(), "Button2")->click();
  // 88 × 71 × 8 = 49984 bytes, under 50000, plus 11 header bytes and the closing 01.
  EXPECT_EQ(Lpt().size(), 49984u + 12);

  ResetLpt();
  Named<QCheckBox>(nv(), "hcb")->setChecked(true);
  // The export is primed with kUntouched, so an export that was never written shows.
  WriteFile(Export(), kUntouched);
  // (568 + 1 + 7) / 8 = 72 units, and 88 × 72 × 8 = 50688 bytes, which is over the limit.
  Load(Encode(Frame(704, 568), {1}));  // 88 x 72 units
  d.messages.clear();
  Named<QPushButton>(nv(), "Button2")->click();
  EXPECT_EQ(d.messages, std::vector<std::string>{"BMP图形太大，不能下载！请重新选择!"});
  EXPECT_EQ(Lpt(), kUntouched);
  // Refused before the export is written as well.
  EXPECT_EQ(ReadFile(Export()), kUntouched);
}

TEST_F(NvWindow, DownloadCropOffsetAndThreshold) {
  const std::vector<std::string> drawing = Drawing(nv().ImagePicture());
  // Cropping 8 dots leaves 160 of the 168: 20 byte columns (14 in hex), 160 × 56 / 8 = 1120 bytes,
  // and 11 + 1120 + 1 = 1132 in all.
  Named<QLineEdit>(nv(), "Edit11")->setText("8");
  Named<QPushButton>(nv(), "Button2")->click();
  std::string sent = Lpt();
  EXPECT_EQ(HexDump(sent.substr(0, 11)), "1B 40 1D 54 1C 71 01 14 00 07 00");
  EXPECT_EQ(sent.substr(11, 1120), ColumnBytes(drawing, 8, 160, 56));
  EXPECT_EQ(sent.size(), 1132u);

  // Everything on the window, white and grey included, is below this one.
  Named<QLineEdit>(nv(), "Edit11")->setText("0");
  Named<QLineEdit>(nv(), "Edit10")->setText("$01000000");
  Named<QPushButton>(nv(), "Button2")->click();
  // Every data byte is 0xFF.
  EXPECT_EQ(Lpt().substr(11, 1176), std::string(1176, '\xFF'));
  EXPECT_TRUE(d.errors.empty());

  // The three failing clicks below must leave this untouched.
  ResetLpt();
  Named<QLineEdit>(nv(), "Edit10")->setText("$00800000");
  Named<QLineEdit>(nv(), "Edit11")->setText("167");
  Named<QPushButton>(nv(), "Button2")->click();
  Named<QLineEdit>(nv(), "Edit11")->setText("x");
  Named<QPushButton>(nv(), "Button2")->click();
  Named<QLineEdit>(nv(), "Edit11")->setText("0");
  Named<QLineEdit>(nv(), "Edit10")->setText("dark");
  Named<QPushButton>(nv(), "Button2")->click();
  // Each failure ends its click before the port opens.
  EXPECT_EQ(d.errors, (std::vector<std::string>{"Crop offset 167 leaves nothing of a picture 167 dots wide.",
                                                "'x' is not a valid integer value.",
                                                "'dark' is not a valid integer value."}));
  EXPECT_EQ(Lpt(), kUntouched);
}

TEST_F(NvWindow, ExportFailureEndsTheDownloadBeforeSending) {
  Named<QCheckBox>(nv(), "hcb")->setChecked(true);
  // A file in a directory that does not exist cannot be created.
  Named<QLineEdit>(nv(), "Edit9")->setText(QString::fromStdString((dir_ / "missing" / "hex.bin").string()));
  Named<QPushButton>(nv(), "Button2")->click();
  EXPECT_EQ(d.errors, std::vector<std::string>{"File not found."});
  // The failed export stops the download before the port opens.
  EXPECT_EQ(Lpt(), kUntouched);
}

}  // namespace
