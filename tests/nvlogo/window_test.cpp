// The NV logo window on real widgets: loading, the raster commands, the
// test page, the listings and the file send, onto a file standing in for
// LPT1, a pseudo-terminal and a TCP listener on 127.0.0.1.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QPalette>
#include <chrono>
#include <filesystem>

#include "app/application.h"
#include "link/devices.h"
#include "nvlogo/listing.h"
#include "nvlogo/nvlogo_window.h"
#include "nvlogo/picture_reader.h"
#include "nvlogo/raster.h"
#include "nvlogo/scramble.h"
#include "tests/nvlogo/bmp_fixture.h"
#include "tests/support/files.h"
#include "tests/support/named.h"
#include "tests/support/pty_pair.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/tcp_listener.h"
#include "widgets/combobox.h"
#include "widgets/ipedit.h"

using namespace printset;

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using fixture::ColumnBytes;
using fixture::Encode;
using fixture::Frame;
using fixture::RowBytes;
using fixture::WriteFile;

namespace {
// Indexes into Form1's "dk" combobox, which picks the channel the NV window sends on; the fixture
// starts on kLPT1, and UseListener and the serial tests switch to the others.
constexpr int kLPT1 = 0, kCOM1 = 2, kEthernet = 10;
// The file mapped as LPT1 holds this text until a send opens it, so a check against it tells
// "nothing sent" apart from "an empty send".
const std::string kUntouched = "untouched";

// Comparisons below are on the UTF-8 bytes this gives, so the Chinese texts must match byte for
// byte.
std::string S(const QString& q) { return q.toStdString(); }

// The default picture as dots and blanks, read straight from its pixels.
std::vector<std::string> Drawing(const Picture& p) {
  // Every dot starts as '.', so a picture with zero width gives empty rows and zero height an
  // empty drawing.
  std::vector<std::string> d(p.height, std::string(p.width, '.'));
  // Only bits 16 to 23 of each pixel are read; a value there below 128 marks the dot '#'.
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      if ((p.At(x, y) >> 16 & 0xFF) < 128) d[y][x] = '#';
  return d;
}

// The fixture's Windows runs on TestDevices with LPT1 mapped to a file in a fresh temporary
// directory. Tests read what the window showed from d.filters, d.messages and d.errors, and queue
// open-dialog answers in d.fileAnswers.
class NvWindow : public ::testing::Test {
 protected:
  NvWindow() {
    // Edit9 names the file the hcb export writes and Button11 sends; pointing it into the
    // temporary directory keeps each test's exports apart from the start value "c:\hex.bin".
    Named<QLineEdit>(nv(), "Edit9")->setText(QString::fromStdString(Export().string()));
    // The channel choice lives on Form1, not on the NV window, so a test that changes channel
    // works on both windows of w.
    Named<TComboBox>(*w.Form1, "dk")->SetItemIndex(kLPT1);
  }

  Tnvf& nv() { return *w.nvf; }
  fs::path Export() const { return dir_ / "hex.bin"; }
  // Each send opens the port anew and replaces the file's content, as the print-mode loop relies
  // on, so this shows only the latest send.
  std::string Lpt() const { return ReadFile(lpt_); }
  // Used before checks that a refused command wrote nothing.
  void ResetLpt() { WriteFile(lpt_, kUntouched); }

  // Loads a picture through the open dialog.
  void Load(const std::string& bmp, const std::string& name = "picture.bmp") {
    const fs::path path = dir_ / name;
    WriteFile(path, bmp);
    d.fileAnswers.push_back(path.string());
    Named<QPushButton>(nv(), "BitBtn1")->click();
  }
  // Only ever an address of this machine, on a port the test opened.
  void UseListener(int port) {
    // Every send after this goes to the listener until "dk" is set to another channel.
    Named<TIPEdit>(*w.Form1, "IPE")->SetIPString("127.0.0.1");
    w.devices.SetNetPort(port);
    Named<TComboBox>(*w.Form1, "dk")->SetItemIndex(kEthernet);
  }

  // Members are built in declaration order: lptPort_ needs w.devices and temp_, and dir_ and lpt_
  // bind to members above them, so moving any of these lines up would use unbuilt objects.
  RecordingDialogs d;
  Windows w{TestDevices()};
  TempDir temp_{"nvlogo"};
  // The port's content shows whether a send came.
  MappedPort lptPort_{w.devices, "LPT1", temp_.Path() / "lpt1", kUntouched};
  // A reference into temp_, valid as long as the fixture lives.
  const fs::path& dir_ = temp_.Path();
  const fs::path& lpt_ = lptPort_.Path();
};

// What a user or a script finds of a control: its text (a group's title
// and items, the selected one marked *) and its state.
std::string Seen(QWidget* w) {
  // Stays empty for control kinds not listed, leaving only the bracketed state.
  std::string text;
  // The radio group is tried first so that it shows its title and items rather than falling to a
  // later branch.
  if (auto* group = qobject_cast<TRadioGroup*>(w)) {
    text = S(group->title()) + ":";
    // Items come in findChildren order; the one at ItemIndex gets '*', the first follows a space
    // and the rest a '|', as in "Title: A*|B" when ItemIndex is 0.
    const QList<QRadioButton*> items = group->findChildren<QRadioButton*>();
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
  // isHidden reports only widgets hidden themselves, so the state reads correctly on a window that
  // was never shown.
  std::string state = w->isHidden() ? "hidden" : "shown";
  if (!w->isEnabled()) state += ", disabled";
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
  EXPECT_TRUE(f.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(f.windowFlags() & Qt::WindowMinimizeButtonHint);

  // Each pair is an object name and its Seen text. Label1 starts with an ASCII colon here, while
  // the loading tests expect a full-width colon after a load, and the comparison is exact.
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
    // Stops at a missing name so Seen never receives a null pointer.
    ASSERT_NE(control, nullptr) << name;
    EXPECT_EQ(Seen(control), seen) << name;
  }

  EXPECT_EQ(Named<QLabel>(f, "Label1")->palette().color(QPalette::WindowText), QColor(Qt::red));
  // The default picture's 167 x 49 at (272, 40); the layout loop below uses this corner.
  EXPECT_EQ(Named<PictureLabel>(f, "Image1")->geometry(), QRect(272, 40, 167, 49));
  EXPECT_EQ(f.OpenDialog1.Filter, PictureFilter());

  // Every control lies left of or above the area the picture may fill; the
  // dots lie right of all that a conversion reads (the picture, its fill
  // and the download's extra row), so that it still reads the background.
  for (QWidget* child : f.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // The picture and the dots are the area itself, and hidden controls take no room.
    if (child == Named<PictureLabel>(f, "Image1") || child == Named<QWidget>(f, "preview") ||
        child->isHidden())
      continue;
    // right() and bottom() are the last pixel row and column, so a control ending at x 271 or y 39
    // still passes.
    EXPECT_TRUE(child->geometry().right() < 272 || child->geometry().bottom() < 40) << S(child->objectName());
  }
  const QWidget* preview = Named<QWidget>(f, "preview");
  // 272 + 168 + 16 = 456: the preview must start beyond the picture's 168 rounded columns plus 16.
  EXPECT_GT(preview->x(), 272 + 168 + 16);
  EXPECT_EQ(preview->y(), 40);
  EXPECT_LE(preview->geometry().right(), f.width());
}

// The shipped picture: 167 x 49, 8 bits, 236 colours, uncompressed, dark on white.
TEST_F(NvWindow, DefaultPicture) {
  // Read from the source tree, so the checks hold for the file that ships.
  const fs::path file = fs::path(PRINTSET_SOURCE_DIR) / "nvlogo" / "default_logo.bmp";
  const std::string bmp = ReadFile(file);
  // The file and info headers take 54 bytes, covering every field u32 reads, up to offset 49.
  ASSERT_GE(bmp.size(), 54u);
  // Little-endian, as BMP stores its header fields.
  auto u32 = [&](size_t at) {
    return static_cast<uint32_t>(
        static_cast<unsigned char>(bmp[at]) | static_cast<unsigned char>(bmp[at + 1]) << 8 |
        static_cast<unsigned char>(bmp[at + 2]) << 16 | static_cast<unsigned char>(bmp[at + 3]) << 24);
  };
  // BMP info header fields: width at 18, height at 22, bit count in the low half at 28,
  // compression at 30 (0 is none), colours used at 46.
  EXPECT_EQ(u32(18), 167u);
  EXPECT_EQ(u32(22), 49u);
  EXPECT_EQ(u32(28) & 0xFFFF, 8u);
  EXPECT_EQ(u32(30), 0u);
  EXPECT_EQ(u32(46), 236u);

  const Picture& p = nv().ImagePicture();
  const Picture fromFile = DecodeBmp(bmp);
  // The window starts from this very file, decoded by DecodeBmp.
  EXPECT_EQ(p.pixels, fromFile.pixels);
  size_t dark = 0, white = 0;
  for (uint32_t c : p.pixels) {
    // Only exact black and exact kWhite are counted; other colours count as neither.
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
  // One direct-colour and one palette file, so both decoding paths reach the image control.
  for (int bpp : {24, 8}) {
    SCOPED_TRACE(bpp);
    Load(Encode(drawing, {bpp}));
    const QImage shown = Named<PictureLabel>(nv(), "Image1")->grab().toImage();
    // 6 x 2 shows the label takes the picture's size without scaling, so pixel (x, y) is dot (x,
    // y).
    ASSERT_EQ(shown.size(), QSize(6, 2));
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 6; ++x) {
        const uint32_t c = fixture::kInk.at(drawing[y][x]);
        // kInk keeps red in its low byte and blue in bits 16 to 23, so the channels are unpacked
        // in that order for qRgb.
        EXPECT_EQ(shown.pixel(x, y), qRgb(c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF)) << x << "," << y;
      }
  }
}

TEST_F(NvWindow, CancelledOpenStillRecomputesLabelAndSize) {
  // A size other than 750 x 539 first, so the restore below shows the handler ran.
  nv().resize(900, 700);
  // No answer is queued, so the open returns without a file.
  Named<QPushButton>(nv(), "BitBtn1")->click();
  EXPECT_EQ(d.filters, std::vector<std::string>{PictureFilter()});
  EXPECT_EQ(S(Named<QLabel>(nv(), "Label1")->text()), "位图大小： 1176 字节");
  EXPECT_EQ(nv().size(), QSize(750, 539));
  // 168 is the width 167 rounded up to eight and 56 the height 49 rounded likewise; Edit3 and
  // Edit4 receive the window size.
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
  // Worked: 464 x 49 is 58 x 7 units, 58 * 7 * 8 = 3248 bytes; across 272 + 464 + 24 + 464 + 14 =
  // 1238, down 40 + 56 + 46 + 14 = 156, so the rule's 539 stays. For 10 x 465 the dots take 466
  // rows, rounded to 472, giving 572.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    // d keeps every message across the loop, so each case clears them; errors are not cleared, so
    // one error fails all later cases.
    d.messages.clear();
    Load(Encode(Frame(c.width, c.height), {1}));
    ASSERT_TRUE(d.errors.empty()) << d.errors[0];
    EXPECT_EQ(nv().size(), c.window);
    EXPECT_EQ(S(Named<QLabel>(nv(), "Label1")->text()), c.label);
    EXPECT_EQ(Named<PictureLabel>(nv(), "Image1")->size(), QSize(c.width, c.height));
    // Rounded to eight without the download's extra row: 465 gives 472.
    EXPECT_EQ(S(Named<QLineEdit>(nv(), "Edit1")->text()), std::to_string((c.width + 7) / 8 * 8));
    EXPECT_EQ(S(Named<QLineEdit>(nv(), "Edit2")->text()), std::to_string((c.height + 7) / 8 * 8));
    EXPECT_EQ(S(Named<QLineEdit>(nv(), "Edit3")->text()), std::to_string(c.window.width()));
    EXPECT_EQ(S(Named<QLineEdit>(nv(), "Edit4")->text()), std::to_string(c.window.height()));
    // 1000 x 400 is 125 * 50 * 8 = 50000 bytes and warns; 24 x 16664 is 3 * 2083 * 8 = 49992 and
    // does not.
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
  // A 24-bit file cut short, then a file that starts with "BM" but has no header behind it.
  Load(good.substr(0, good.size() - 100), "cut.bmp");
  Load("BM not a picture", "text.bmp");
  // Queued by hand, because Load would create the file.
  d.fileAnswers.push_back((dir_ / "absent.bmp").string());
  Named<QPushButton>(nv(), "BitBtn1")->click();

  // One error per failed load, in order, each naming the path and the reason.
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
    // The saved palette is restored in the destructor even when an ASSERT leaves the test early,
    // so later tests get the usual palette.
    QPalette saved = QApplication::palette();
    Theme() {
      QPalette dark = saved;
      dark.setColor(QPalette::Window, Qt::black);
      dark.setColor(QPalette::Button, Qt::black);
      QApplication::setPalette(dark);
    }
    ~Theme() { QApplication::setPalette(saved); }
  } theme;
  // Built while the dark palette is set; it shares w.devices, so its LPT1 is the fixture's file.
  Windows themed{w.devices};  // LPT1 on the fixture's file
  // Only w's Form1 was set by the fixture.
  Named<TComboBox>(*themed.Form1, "dk")->SetItemIndex(kLPT1);

  Named<QPushButton>(*themed.nvf, "Button2")->click();
  const std::string sent = Lpt();
  // 11 header bytes, 168 * 56 / 8 = 1176 bytes of dots and one closing byte: 1188.
  ASSERT_EQ(sent.size(), 1188u);
  // 0x15 and 0x07 are 21 and 7, that is 168 / 8 and 56 / 8, as the crop below gives 0x14 for 160
  // columns.
  EXPECT_EQ(HexDump(sent.substr(0, 11)), "1B 40 1D 54 1C 71 01 15 00 07 00");
  EXPECT_EQ(sent.substr(11, 1176), ColumnBytes(Drawing(nv().ImagePicture()), 0, 168, 56));
  EXPECT_EQ(sent.back(), 0x01);
  EXPECT_TRUE(d.messages.empty());  // no message off the network
  // A send on LPT1 leaves Edit1's start text; the Ethernet sends put the byte count there.
  EXPECT_EQ(S(Named<QLineEdit>(*themed.nvf, "Edit1")->text()), "Edit1");
  EXPECT_TRUE(d.errors.empty());
}

TEST_F(NvWindow, DownloadOverEthernetThenResendTheExportCopy) {
  TcpListener printer;
  UseListener(printer.Port());
  // With hcb checked the download is also written to Export().
  Named<QCheckBox>(nv(), "hcb")->setChecked(true);
  Named<QPushButton>(nv(), "Button2")->click();
  // Waits for the first connection to close, so Received().at(0) holds all its bytes.
  ASSERT_TRUE(printer.WaitForClosed(1, 5s));
  const std::string download = printer.Received().at(0);
  EXPECT_EQ(download.size(), 1188u);
  EXPECT_EQ(S(Named<QLineEdit>(nv(), "Edit1")->text()), "1188");
  EXPECT_EQ(d.messages, std::vector<std::string>{"恭喜！！NV Logo 下载成功！"});
  // The export copy is exactly what went out.
  EXPECT_EQ(ReadFile(Export()), download);

  // Button11 sends Edit9's file as it stands, over a second connection.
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
  // A port with no listener, so the connect is refused.
  UseListener(TcpListener::RefusedPort());
  Named<QPushButton>(nv(), "Button2")->click();
  // The refusal comes as a message, not an error, and Edit1 shows 1188 though nothing went out.
  EXPECT_EQ(d.messages, std::vector<std::string>{"Connect error"});
  EXPECT_EQ(S(Named<QLineEdit>(nv(), "Edit1")->text()), "1188");
}

TEST_F(NvWindow, DownloadSizeLimitCountsTheExtraRow) {
  // 704 x 567: with the extra row 88 x 71 units, 49984 bytes.
  Load(Encode(Frame(704, 567), {1}));
  Named<QPushButton>(nv(), "Button2")->click();
  // 11 header bytes and the closing byte make the 12.
  EXPECT_EQ(Lpt().size(), 49984u + 12);

  ResetLpt();
  Named<QCheckBox>(nv(), "hcb")->setChecked(true);
  // Preset so the refused download can be shown to write no export either.
  WriteFile(Export(), kUntouched);
  // 569 rows round to 576, 72 units: 88 * 72 * 8 = 50688 bytes, over the limit. Loading counts 568
  // / 8 = 71 units, 49984 bytes, so only the download refuses.
  Load(Encode(Frame(704, 568), {1}));  // 88 x 72 units
  d.messages.clear();
  Named<QPushButton>(nv(), "Button2")->click();
  EXPECT_EQ(d.messages, std::vector<std::string>{"BMP图形太大，不能下载！请重新选择!"});
  EXPECT_EQ(Lpt(), kUntouched);
  EXPECT_EQ(ReadFile(Export()), kUntouched);
}

TEST_F(NvWindow, DownloadCropOffsetAndThreshold) {
  const std::vector<std::string> drawing = Drawing(nv().ImagePicture());
  // Cutting 8 dots off the left leaves 159, rounded to 160 columns, 20 units (0x14); 11 + 1120 + 1
  // = 1132 bytes.
  Named<QLineEdit>(nv(), "Edit11")->setText("8");
  Named<QPushButton>(nv(), "Button2")->click();
  std::string sent = Lpt();
  EXPECT_EQ(HexDump(sent.substr(0, 11)), "1B 40 1D 54 1C 71 01 14 00 07 00");
  EXPECT_EQ(sent.substr(11, 1120), ColumnBytes(drawing, 8, 160, 56));
  EXPECT_EQ(sent.size(), 1132u);

  // Everything on the window, white and grey included, is below this one.
  Named<QLineEdit>(nv(), "Edit11")->setText("0");
  // The threshold is written in $-hex; the start value $00800000 appears in ControlsAtStart.
  Named<QLineEdit>(nv(), "Edit10")->setText("$01000000");
  Named<QPushButton>(nv(), "Button2")->click();
  // All 1176 bytes 0xFF: every dot set.
  EXPECT_EQ(Lpt().substr(11, 1176), std::string(1176, '\xFF'));
  EXPECT_TRUE(d.errors.empty());

  ResetLpt();
  Named<QLineEdit>(nv(), "Edit10")->setText("$00800000");
  // 167 is the whole width, so nothing is left; then two values that are not integers. Each
  // reports an error and sends nothing.
  Named<QLineEdit>(nv(), "Edit11")->setText("167");
  Named<QPushButton>(nv(), "Button2")->click();
  Named<QLineEdit>(nv(), "Edit11")->setText("x");
  Named<QPushButton>(nv(), "Button2")->click();
  Named<QLineEdit>(nv(), "Edit11")->setText("0");
  Named<QLineEdit>(nv(), "Edit10")->setText("dark");
  Named<QPushButton>(nv(), "Button2")->click();
  EXPECT_EQ(d.errors, (std::vector<std::string>{"Crop offset 167 leaves nothing of a picture 167 dots wide.",
                                                "'x' is not a valid integer value.",
                                                "'dark' is not a valid integer value."}));
  EXPECT_EQ(Lpt(), kUntouched);
}

TEST_F(NvWindow, ExportFailureEndsTheDownloadBeforeSending) {
  Named<QCheckBox>(nv(), "hcb")->setChecked(true);
  // The export lands in a directory that does not exist, so the download stops with an error
  // before the port is opened.
  Named<QLineEdit>(nv(), "Edit9")->setText(QString::fromStdString((dir_ / "missing" / "hex.bin").string()));
  Named<QPushButton>(nv(), "Button2")->click();
  EXPECT_EQ(d.errors, std::vector<std::string>{"File not found."});
  EXPECT_EQ(Lpt(), kUntouched);
}

TEST_F(NvWindow, PrintClearAndDownloadedBitmapCommands) {
  // One expected stream per RadioGroup1 item; they differ only in one byte, which follows the item
  // index.
  const char* modes[] = {"1B 40 1B 61 01 1D 54 1C 70 01 30 1B 40", "1B 40 1B 61 01 1D 54 1C 70 01 31 1B 40",
                         "1B 40 1B 61 01 1D 54 1C 70 01 32 1B 40", "1B 40 1B 61 01 1D 54 1C 70 01 33 1B 40"};
  for (int m = 0; m < 4; ++m) {
    Named<TRadioGroup>(nv(), "RadioGroup1")->Item(m)->click();
    Named<QPushButton>(nv(), "Button3")->click();
    EXPECT_EQ(HexDump(Lpt()), modes[m]) << m;
  }
  // Button9 and Button10 are hidden, but click() still runs their handlers.
  Named<QPushButton>(nv(), "Button9")->click();
  EXPECT_EQ(HexDump(Lpt()), "1D 2F 00 1D 2F 01 1D 2F 02 1D 2F 03");
  Named<QPushButton>(nv(), "Button10")->click();
  // The length is given because the bytes contain zeros that would end a C string early.
  EXPECT_EQ(Lpt(), ByteString("\x1B"
                              "a\0\x1D/\0\nvelto\n",
                              13));

  // Clear: the same 16 bytes on each kind of channel.
  const char* kClear = "1C 71 01 01 00 01 00 00 00 00 00 00 00 00 00 01";
  Named<QPushButton>(nv(), "Button5")->click();
  EXPECT_EQ(HexDump(Lpt()), kClear);
  PtyPair pty;
  // COM1 is mapped to the pseudo-terminal's slave side; the test reads from the other side with a
  // timeout.
  w.devices.Set("COM1", pty.SlavePath());
  Named<TComboBox>(*w.Form1, "dk")->SetItemIndex(kCOM1);
  Named<QPushButton>(nv(), "Button5")->click();
  EXPECT_EQ(HexDump(pty.Read(2s, 16)), kClear);
  TcpListener printer;
  UseListener(printer.Port());
  Named<QPushButton>(nv(), "Button5")->click();
  ASSERT_TRUE(printer.WaitForClosed(1, 5s));
  EXPECT_EQ(HexDump(printer.Received().at(0)), kClear);
  // Clear shows no success message on any channel.
  EXPECT_TRUE(d.messages.empty());
  EXPECT_TRUE(d.errors.empty());
}

TEST_F(NvWindow, DefineDownloadedBitmap) {
  struct {
    const char* name;
    int width, height;  // 0: the default picture
    const char* text;
    const char* header;
    int columns, rows;
    const char* label;
  } cases[] = {
      {"default picture", 0, 0, "xL=21;yL=7\n", "1D 2A 15 07", 168, 56, "位图大小: 147 字节"},
      {"400 x 300", 400, 300, "xL=50;yL=30\n", "1D 2A 32 1E", 400, 240, "位图大小: 1500 字节"},
      {"100 x 500", 100, 500, "xL=13;yL=48\n", "1D 2A 0D 30", 104, 384, "位图大小: 624 字节"},
  };
  // Worked: the default picture sends 11 + 4 + 168 * 56 / 8 = 1191 bytes and labels 21 * 7 = 147.
  // For 400 x 300, xL is 50 and yL 30, so 240 of the 300 rows go out and the label shows 50 * 30 =
  // 1500.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Read from the window first; cases with a size replace it with the frame they load.
    std::vector<std::string> drawing = Drawing(nv().ImagePicture());
    if (c.width) {
      drawing = Frame(c.width, c.height);
      Load(Encode(drawing, {8}));
    }
    d.messages.clear();
    Named<QPushButton>(nv(), "Button8")->click();
    const std::string sent = Lpt();
    const size_t t = std::string(c.text).size();
    // Text line, four header bytes, then columns * rows / 8 dot bytes.
    ASSERT_EQ(sent.size(), t + 4 + static_cast<size_t>(c.columns) * c.rows / 8);
    EXPECT_EQ(sent.substr(0, t), c.text);
    EXPECT_EQ(HexDump(sent.substr(t, 4)), c.header);
    EXPECT_EQ(sent.substr(t + 4), ColumnBytes(drawing, 0, c.columns, c.rows));
    EXPECT_EQ(S(Named<QLabel>(nv(), "Label1")->text()), c.label);
    EXPECT_EQ(d.messages, std::vector<std::string>{"恭喜！！定义下载位图成功！"});
  }
  EXPECT_TRUE(d.errors.empty());
}

TEST_F(NvWindow, DefineDownloadedBitmapReportsSuccessBeforeSending) {
  // LPT1 now points at a path that does not exist, so the send fails with "File not found.".
  w.devices.Set("LPT1", (dir_ / "no-such-port").string());
  Named<QCheckBox>(nv(), "hcb")->setChecked(true);
  Named<QPushButton>(nv(), "Button8")->click();
  // The success message is shown although the send then fails, and the export still holds the text
  // line.
  EXPECT_EQ(d.messages, std::vector<std::string>{"恭喜！！定义下载位图成功！"});
  EXPECT_EQ(d.errors, std::vector<std::string>{"File not found."});
  EXPECT_EQ(ReadFile(Export()).substr(0, 11), "xL=21;yL=7\n");
}

TEST_F(NvWindow, TestPageOnTheParallelPort) {
  // 21 bytes a row times 49 rows = 1029: the rows are not padded to 56 as the download's are.
  const std::string rows = RowBytes(Drawing(nv().ImagePicture()), 168);
  ASSERT_EQ(rows.size(), 1029u);
  Named<QPushButton>(nv(), "Button4")->click();
  std::string sent = Lpt();
  // Per page: a 5-byte number line, 18 bytes, the 8-byte header, the 1029 row bytes and 5 more are
  // compared; the total length pins the rest.
  ASSERT_EQ(sent.size(), 2865u);
  EXPECT_EQ(sent.substr(0, 5),
            "\x1B"
            "a11\n");
  // 0x15 and 0x31 are 21 and 49, the row bytes and rows.
  EXPECT_EQ(HexDump(sent.substr(5 + 18, 8)), "1D 76 30 30 15 00 31 00");
  EXPECT_EQ(sent.substr(5 + 26, 1029), rows);
  EXPECT_EQ(sent.substr(5 + 26 + 1029, 5), ByteString("\n\x1B"
                                                      "a0\0",
                                                      5));  // LF, left, the zero run of 1
  // 21 and 49 are the row bytes and rows, 1029 their product.
  const char* geometry[][2] = {
      {"Edit4", "21"}, {"Edit5", "0"}, {"Edit6", "49"}, {"Edit7", "0"}, {"Edit8", "1029"}};
  for (const auto& g : geometry) EXPECT_EQ(S(nv().findChild<QLineEdit*>(g[0])->text()), g[1]) << g[0];
  // Edit2 goes from its start value 1 to 2 after one page.
  EXPECT_EQ(S(Named<QLineEdit>(nv(), "Edit2")->text()), "2");

  // Three copies through the one open port, numbered; Edit2 counts on.
  Named<QLineEdit>(nv(), "Edit2")->setText("1");
  // Edit3 is the number of copies.
  Named<QLineEdit>(nv(), "Edit3")->setText("3");
  Named<QPushButton>(nv(), "Button4")->click();
  sent = Lpt();
  ASSERT_EQ(sent.size(), 3 * 2865u);
  for (int i = 0; i < 3; ++i) {
    // The number printed is the copy's index from 1, not Edit2; Edit2 goes from 1 to 1 + 3 = 4.
    // The 5-byte prefix holds while that index has one digit.
    EXPECT_EQ(sent.substr(i * 2865, 5),
              "\x1B"
              "a1" +
                  std::to_string(i + 1) + "\n");
    // Past the number line every copy is identical to the first.
    EXPECT_EQ(sent.substr(i * 2865 + 5, 2860), sent.substr(5, 2860));
  }
  EXPECT_EQ(S(Named<QLineEdit>(nv(), "Edit2")->text()), "4");

  Named<QLineEdit>(nv(), "Edit3")->setText("0");
  Named<QPushButton>(nv(), "Button4")->click();
  // With no copies the port is still opened, which empties the file.
  EXPECT_EQ(Lpt(), "");  // opened and closed, nothing written
  EXPECT_EQ(S(Named<QLineEdit>(nv(), "Edit2")->text()), "4");
  EXPECT_TRUE(d.errors.empty());
}

TEST_F(NvWindow, TestPageOnASerialPort) {
  PtyPair pty;
  w.devices.Set("COM1", pty.SlavePath());
  Named<TComboBox>(*w.Form1, "dk")->SetItemIndex(kCOM1);
  // With Edit2 at 0 the copies are still numbered 1 and 2, and Edit2 ends at 0 + 2.
  Named<QLineEdit>(nv(), "Edit2")->setText("0");
  Named<QLineEdit>(nv(), "Edit3")->setText("2");
  Named<QPushButton>(nv(), "Button4")->click();
  // Each copy is 2864 bytes here, one fewer than the 2865 on the parallel port.
  const std::string sent = pty.Read(5s, 2 * 2864);
  ASSERT_EQ(sent.size(), 2 * 2864u);
  EXPECT_EQ(sent.substr(0, 5),
            "\x1B"
            "a11\n");
  EXPECT_EQ(sent.substr(2864, 5),
            "\x1B"
            "a12\n");
  EXPECT_EQ(S(Named<QLineEdit>(nv(), "Edit2")->text()), "2");
  EXPECT_TRUE(d.errors.empty());
}

TEST_F(NvWindow, Listings) {
  Named<QCheckBox>(nv(), "hcb")->setChecked(true);
  // The listing holds the same column dots as the download.
  const std::string data = ColumnBytes(Drawing(nv().ImagePicture()), 0, 168, 56);
  Named<QPushButton>(nv(), "Button6")->click();
  const std::string plain = ReadFile(Export());
  // 7 + 1176 + 1 = 1184 items, ten to a line: 118 full lines of 6 + 49 characters and a last of
  // four items, 6 + 19, so 118 * 55 + 25 = 6515.
  EXPECT_EQ(plain.size(), 6515u);
  std::string items;
  // The seven leading bytes are the download's header without its first four.
  for (unsigned char b : Bytes({0x1C, 0x71, 0x01, 0x15, 0x00, 0x07, 0x00}) + data + Bytes({0x01}))
    items += ",0x" + HexByte(b);
  std::string expected;
  // Each 50-character chunk is ten ",0xHH" items; starting one in drops the leading comma, and the
  // last chunk is shorter.
  for (size_t i = 0; i < items.size(); i += 50)
    expected += "\r\n.db " + items.substr(i + 1, 49);  // ten items, the first without its comma
  EXPECT_EQ(plain, expected);
  EXPECT_EQ(plain.substr(0, 41), "\r\n.db 0x1C,0x71,0x01,0x15,0x00,0x07,0x00,");

  Named<QPushButton>(nv(), "Button7")->click();
  std::string scrambled;
  // Each hex pair goes through ScrambleHex and the whole through LayoutListing.
  for (unsigned char b : Bytes({0x1C, 0x71, 0x01, 0x15, 0x00, 0x07, 0x00}) + data + Bytes({0x01}))
    scrambled += ",0x" + ScrambleHex(HexByte(b));
  EXPECT_EQ(ReadFile(Export()), LayoutListing(scrambled));
  EXPECT_EQ(Lpt(), kUntouched);  // listings send nothing

  // A picture too large for the printer: message, the export stays.
  Load(Encode(Frame(1000, 400), {1}));
  d.messages.clear();
  Named<QPushButton>(nv(), "Button6")->click();
  Named<QPushButton>(nv(), "Button7")->click();
  // Both listings refuse with the same message, and the export keeps the scrambled listing.
  EXPECT_EQ(d.messages, std::vector<std::string>(2, "BMP图形太大，不能下载！请重新选择!"));
  EXPECT_EQ(ReadFile(Export()), LayoutListing(scrambled));
  EXPECT_TRUE(d.errors.empty());
}

TEST_F(NvWindow, FileSendOfMissingAndEmptyFiles) {
  Named<QLineEdit>(nv(), "Edit9")->setText(QString::fromStdString((dir_ / "absent.bin").string()));
  Named<QPushButton>(nv(), "Button11")->click();
  EXPECT_EQ(d.errors, std::vector<std::string>{"File not found."});
  EXPECT_EQ(Lpt(), kUntouched);

  // An empty file still opens LPT1, so the port reads "" rather than kUntouched.
  WriteFile(dir_ / "empty.bin", "");
  Named<QLineEdit>(nv(), "Edit9")->setText(QString::fromStdString((dir_ / "empty.bin").string()));
  Named<QPushButton>(nv(), "Button11")->click();
  EXPECT_EQ(Lpt(), "");
}

// A device or pipe could be read for ever; a file over 64 MiB is refused
// as the other commands that large are, before it is read.
TEST_F(NvWindow, FileSendRefusesDevicesPipesAndFilesTooLarge) {
  const fs::path fifo = dir_ / "pipe";
  // The directory is fresh, so the name is free.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const fs::path large = dir_ / "large.bin";
  WriteFile(large, "");
  // 64 << 20 is 67108864, so the file is one byte over 64 MiB.
  fs::resize_file(large, (64u << 20) + 1);  // sparse: nothing is written
  struct {
    std::string file, error;
  } cases[] = {
      {"/dev/zero", "/dev/zero is a device, a pipe or a directory, not a file."},
      {fifo.string(), fifo.string() + " is a device, a pipe or a directory, not a file."},
      {large.string(), "Out of memory."},
  };
  for (const auto& c : cases) {
    // Cleared each case so each case expects exactly one error.
    d.errors.clear();
    Named<QLineEdit>(nv(), "Edit9")->setText(QString::fromStdString(c.file));
    Named<QPushButton>(nv(), "Button11")->click();
    EXPECT_EQ(d.errors, std::vector<std::string>{c.error}) << c.file;
    EXPECT_EQ(Lpt(), kUntouched) << c.file;
  }
}

// Small files of each depth, converted bit for bit: the column scan of the
// download (through its export copy) and the row scan of the test page.
TEST_F(NvWindow, HandMadePicturesConvertAsTheyShow) {
  struct {
    const char* name;
    fixture::Layout layout;
    std::vector<std::string> drawing;
  } cases[] = {
      {"1-bit, 10 wide", {1}, {"#.#.#.#..#", "..........", "##......##"}},
      {"1-bit, 8 wide, top-down", {1, true}, {"#......#", ".#....#.", "..####.."}},
      {"4-bit, 12 wide",
       {4},
       {"#rbgG.#.rbgG", ".#.#.#.#.#.#", "rrrrbbbbgggg", "GGGG####....", "#..........#", "............",
        "#.#.#.#.#.#.", ".r.r.r.r.r.r", "bbbbbbbbbbbb"}},
      {"8-bit, 16 wide, 8 high",
       {8},
       {"################", "#..............#", "#.rr..bb..gg..G#", "#..............#", "#.####....####.#",
        "#..............#", "#..............#", "################"}},
      {"24-bit, 9 wide", {24}, {"#.rbgG#.r", "Ggbr.#..#", "rrrrrrrrr"}},
      {"24-bit, top-down", {24, true}, {"r.r.r.r.", "b.b.b.b.", "g.G.g.G."}},
      {"32-bit", {32}, {"#rbgG", ".....", "G#.r."}},
  };
  // Each download then leaves its export to compare.
  Named<QCheckBox>(nv(), "hcb")->setChecked(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Load(Encode(c.drawing, c.layout));
    // These w and h are the picture's size and hide the fixture's w inside the loop.
    const int w = static_cast<int>(c.drawing[0].size()), h = static_cast<int>(c.drawing.size());
    // Worked: 10 wide and 3 high give columns 16 and rows (3 + 1) rounded to 8.
    const int columns = (w + 7) / 8 * 8, rows = (h + 1 + 7) / 8 * 8;
    Named<QPushButton>(nv(), "Button2")->click();
    // Past the 11 header bytes come the dots and the closing 0x01.
    EXPECT_EQ(ReadFile(Export()).substr(11), ColumnBytes(c.drawing, 0, columns, rows) + "\x01");

    Named<QLineEdit>(nv(), "Edit2")->setText("0");
    Named<QLineEdit>(nv(), "Edit3")->setText("1");  // the loader has put the window width there
    Named<QPushButton>(nv(), "Button4")->click();
    const std::string page = Lpt();
    const std::string part = RowBytes(c.drawing, columns);
    // The rows start at 5 + 18 + 8 = 31, after the number line, the 18 bytes and the header.
    EXPECT_EQ(page.substr(5 + 18 + 8, part.size()), part);
  }
  EXPECT_TRUE(d.errors.empty());
}

TEST_F(NvWindow, CloseHidesTheWindow) {
  // Shown first so isVisible can turn false.
  nv().show();
  ASSERT_TRUE(nv().isVisible());
  Named<QPushButton>(nv(), "Button1")->click();
  EXPECT_FALSE(nv().isVisible());
  // Hiding keeps the loaded picture.
  EXPECT_EQ(nv().ImagePicture().width, 167);
}

}  // namespace
