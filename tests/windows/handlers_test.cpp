// The panels' buttons clicked through the real main window: their bytes
// reach a file mapped as LPT1, a pseudo-terminal or a listener on 127.0.0.1.
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <QImage>
#include <QToolButton>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "app/application.h"
#include "core/bytes.h"
#include "link/devices.h"
#include "link/ports.h"
#include "pictures/picture_reader.h"
#include "tests/support/files.h"
#include "tests/support/named.h"
#include "tests/support/pty_pair.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/tcp_listener.h"
#include "widgets/combobox.h"
#include "widgets/ipedit.h"
#include "widgets/updown.h"

using namespace printset;

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {
constexpr int kLPT1 = PortPosition("LPT1"), kCOM2 = PortPosition("COM2"),
              kEthernet = PortPosition("Ethernet");
const char* const kNotice = "NOTICE:Please select the correct communication port!";

class HandlersTest : public ::testing::Test {
 protected:
  // Empties the printer file, clicks, and returns what the click sent.
  std::string Sent(QAbstractButton* button) {
    // Opening an ofstream in its default mode truncates the file, so each call reads only the
    // bytes of its own click; the temporary stream closes at the end of this statement.
    std::ofstream(lpt1_).flush();
    // The click runs its handler to the end before returning, so the file read below already holds
    // the whole send.
    button->click();
    return ReadFile(lpt1_);
  }
  // Hex text has two digits per byte and a space between bytes, so n bytes give 3n-1 characters.
  std::string SentHex(QAbstractButton* button) { return HexDump(Sent(button)); }
  // Writes a white 32-bit picture of the given size into the temporary directory in the given Qt
  // format and returns its path; a failed save is recorded as a test failure, but the path is
  // still returned.
  std::string Bmp(const char* name, int width, int height, const char* format = "BMP") {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    const fs::path path = dir_ / name;
    EXPECT_TRUE(image.save(QString::fromStdString(path.string()), format));
    return path.string();
  }

  // Members are built in declaration order: the recording dialogs before the windows, and w before
  // lpt1Port_, which maps LPT1 among w.devices.
  RecordingDialogs boxes;
  Windows w{TestDevices()};
  TForm1& f = *w.Form1;
  TempDir temp_{"printset-panels"};
  MappedPort lpt1Port_{w.devices, "LPT1", temp_.Path() / "lpt1"};
  // dir_ and lpt1_ are references into temp_ and lpt1Port_, so they must stay declared after both.
  const fs::path& dir_ = temp_.Path();
  const fs::path& lpt1_ = lpt1Port_.Path();
};
}  // namespace

TEST_F(HandlersTest, EveryButtonSendsItsBytesToLPT1) {
  // All ten check boxes are ticked once before any case runs, so every button below is clicked
  // with all of them ticked.
  for (QCheckBox* box :
       {Named<QCheckBox>(f, "szt"), Named<QCheckBox>(f, "szt0"), Named<QCheckBox>(f, "nvcb"),
        Named<QCheckBox>(f, "bpck"), Named<QCheckBox>(f, "CheckBox1"), Named<QCheckBox>(f, "CheckBox2"),
        Named<QCheckBox>(f, "CheckBox3"), Named<QCheckBox>(f, "CheckBox4"), Named<QCheckBox>(f, "CheckBox5"),
        Named<QCheckBox>(f, "CheckBox6")})
    box->click();
  // size counts bytes, while begins and ends are hex text; an empty ends always matches, because
  // every string ends with the empty string.
  struct Case {
    QAbstractButton* button;
    size_t size;
    const char* begins;
    const char* ends;
  } cases[] = {
      {Named<QPushButton>(f, "ph"), 7, "1F 1B 1F FB 1B 64 06", ""},
      {Named<QPushButton>(f, "st"), 5, "1F 1B 1F FC 05", ""},
      {Named<QPushButton>(f, "st0"), 7, "1F 1B 1F FF 00 0A 0A", ""},
      {Named<QPushButton>(f, "pt"), 277, "1B 40 1C 2E 1B 21 00 80 81", "FE FF 0A 1B 40 1D 56 41 48 1C 26"},
      {Named<QPushButton>(f, "sdb"), 8, "1F 1B 1F 60 04 05 06 55", ""},
      {Named<QPushButton>(f, "crb"), 8, "1F 1B 1F 58 14 15 16 22", ""},
      {Named<QPushButton>(f, "bb"), 8, "1F 1B 1F 42 65 65 70 08", ""},
      {Named<QPushButton>(f, "cdb"), 8, "1F 1B 1F F4 11 22 33 55", ""},
      {Named<QPushButton>(f, "msb"), 11, "1F 1B 1F DC 10 11 12 15 16 17 55", ""},
      {Named<QPushButton>(f, "fontb"), 8, "1F 1B 1F E5 09 06 03 AA", ""},
      {Named<QPushButton>(f, "Button1"), 218, "1B 40 1B 55 00 1B 33 0E 48", "48 0A 1B 40 1B 64 06"},
      {Named<QPushButton>(f, "Open"), 6, "1B 70 00 32 32 0D", ""},
      {Named<QPushButton>(f, "cut"), 4, "1D 56 42 18", ""},
      {Named<QPushButton>(f, "Button2"), 23463,
       "1B 40 1B 7B 00 1B 55 00 1B 61 00 30 0A 1C 53 00 00 1B 2A 00 00 00 BA C3 46 0D 0A",
       "B3 C9 1B 64 05 1B 40"},
      {Named<QPushButton>(f, "bpb"), 4, "10 15 03 02", ""},
      {Named<QPushButton>(f, "nvp"), 4, "1C 70 01 00", ""},
      {Named<QPushButton>(f, "Button5"), 12, "1F 1B 1F 95 01 02 03 11 12 13 55 55", ""},
  };
  for (const auto& c : cases) {
    const std::string name = c.button->objectName().toStdString();
    const std::string hex = SentHex(c.button);
    // For example, the 7 bytes of ph give 7*3-1 = 20 characters of hex text.
    EXPECT_EQ(hex.size(), c.size * 3 - 1) << name;
    // Compares only as many leading characters as begins holds, so longer sends are checked at
    // their head and tail only.
    EXPECT_EQ(hex.substr(0, std::string(c.begins).size()), c.begins) << name;
    EXPECT_TRUE(hex.ends_with(c.ends)) << name;
  }
  EXPECT_TRUE(boxes.messages.empty());
  // gtest builds the streamed message only when the check fails, so front() is reached only when
  // errors is not empty.
  EXPECT_TRUE(boxes.errors.empty()) << boxes.errors.front();
}

TEST_F(HandlersTest, ChoiceBoxesSendTheirRowOfTheValueTable) {
  for (QCheckBox* box :
       {Named<QCheckBox>(f, "CheckBox1"), Named<QCheckBox>(f, "CheckBox2"), Named<QCheckBox>(f, "CheckBox3"),
        Named<QCheckBox>(f, "CheckBox4"), Named<QCheckBox>(f, "CheckBox5"), Named<QCheckBox>(f, "CheckBox6")})
    box->click();
  // values holds one expected last byte per list item, then the byte expected after typing item
  // 0's text; in every row that typed byte equals the final item's byte, not item 0's.
  struct Case {
    TComboBox* box;
    QPushButton* button;
    std::vector<const char*> values;  // item 0, 1, …, then a typed text
  } cases[] = {
      {Named<TComboBox>(f, "dc"), Named<QPushButton>(f, "sdb"), {"33", "55", "77", "77"}},
      {Named<TComboBox>(f, "crc"), Named<QPushButton>(f, "crb"), {"22", "11", "11"}},
      {Named<TComboBox>(f, "bc"), Named<QPushButton>(f, "bb"), {"08", "06", "06"}},
      {Named<TComboBox>(f, "cdc"), Named<QPushButton>(f, "cdb"), {"55", "33", "33"}},
      {Named<TComboBox>(f, "msc"), Named<QPushButton>(f, "msb"), {"55", "33", "33"}},
      {Named<TComboBox>(f, "fontc"), Named<QPushButton>(f, "fontb"), {"AA", "77", "77"}},
  };
  for (const auto& c : cases) {
    const std::string name = c.box->objectName().toStdString();
    // The bound i+1 < size leaves out the typed entry: dc has four values, so items 0 to 2 are
    // picked.
    for (size_t i = 0; i + 1 < c.values.size(); ++i) {
      c.box->PickItem(static_cast<int>(i));
      EXPECT_TRUE(SentHex(c.button).ends_with(c.values[i])) << name << " item " << i;
    }
    // The text of the first item, typed: no item is selected.
    c.box->TypeText(c.box->itemText(0).toStdString());
    EXPECT_TRUE(SentHex(c.button).ends_with(c.values.back())) << name << " typed";
  }
  // After the loop each box holds typed text; picking item 1 again lets the whole command be
  // compared, not only its last byte.
  Named<TComboBox>(f, "msc")->PickItem(1);
  EXPECT_EQ(SentHex(Named<QPushButton>(f, "msb")), "1F 1B 1F DC 10 11 12 15 16 17 33");
  Named<TComboBox>(f, "fontc")->PickItem(1);
  EXPECT_EQ(SentHex(Named<QPushButton>(f, "fontb")), "1F 1B 1F E5 09 06 03 77");
}

TEST_F(HandlersTest, HParameterDigitsAndTheEmptiedBox) {
  Named<QCheckBox>(f, "szt")->click();
  struct Case {
    std::function<void()> set;
    const char* sent;
  } cases[] = {
      {[&] { Named<TComboBox>(f, "cbs")->PickItem(10); }, "1F 1B 1F FC 0A"},
      {[&] { Named<TComboBox>(f, "cbs")->PickItem(13); }, "1F 1B 1F FC 0D"},
      {[&] { Named<TComboBox>(f, "cbs")->TypeText("b"); }, "1F 1B 1F FC 0B"},
  };
  for (const auto& c : cases) {
    c.set();
    EXPECT_EQ(SentHex(Named<QPushButton>(f, "st")), c.sent);
  }
  // The error text shows the box's text with '$' in front, so an empty box is reported as '$' and
  // nothing is written.
  Named<TComboBox>(f, "cbs")->TypeText("");
  EXPECT_EQ(Sent(Named<QPushButton>(f, "st")), "");
  EXPECT_EQ(boxes.errors, std::vector<std::string>{"'$' is not a valid integer value."});
  // The conversion comes before the link's port check.
  Named<TComboBox>(f, "cbs")->TypeText("G");
  // With both the value and the port text bad, only the conversion error is recorded and no notice
  // appears.
  Named<TComboBox>(f, "dk")->TypeText("");
  Named<QPushButton>(f, "st")->click();
  EXPECT_EQ(boxes.errors.back(), "'$G' is not a valid integer value.");
  EXPECT_TRUE(boxes.messages.empty());
  // Once the value is valid, the same empty port text yields the notice instead.
  Named<TComboBox>(f, "cbs")->PickItem(5);
  Named<QPushButton>(f, "st")->click();
  EXPECT_EQ(boxes.messages, std::vector<std::string>{kNotice});
  // ph has no value to convert and also stops at the port check, which makes two notices.
  Named<QPushButton>(f, "ph")->click();
  EXPECT_EQ(boxes.messages.size(), 2u);
  // The file was last emptied by the Sent that returned nothing, so a size of zero shows that none
  // of the later clicks reached LPT1.
  EXPECT_EQ(fs::file_size(lpt1_), 0u);
}

TEST_F(HandlersTest, CodePageValueAndItsPortCheckFirst) {
  Named<QCheckBox>(f, "szt0")->click();
  struct Case {
    const char* text;
    const char* sent;
  } cases[] = {
      {"0", "1F 1B 1F FF 00 0A 0A"}, {"300", "1F 1B 1F FF 2C 0A 0A"}, {"-1", "1F 1B 1F FF FF 0A 0A"}};
  for (const auto& c : cases) {
    Named<QLineEdit>(f, "cst")->setText(c.text);
    EXPECT_EQ(SentHex(Named<QPushButton>(f, "st0")), c.sent) << c.text;
  }
  // Unlike cbs, this field's error quotes the text exactly as typed, with no '$' in front.
  Named<QLineEdit>(f, "cst")->setText("abc");
  EXPECT_EQ(Sent(Named<QPushButton>(f, "st0")), "");
  EXPECT_EQ(boxes.errors, std::vector<std::string>{"'abc' is not a valid integer value."});
  // With no port text the notice comes first and nothing is converted.
  Named<TComboBox>(f, "dk")->TypeText("");
  for (QPushButton* b : {Named<QPushButton>(f, "st0"), Named<QPushButton>(f, "pt")}) b->click();
  EXPECT_EQ(boxes.messages, std::vector<std::string>(2, kNotice));
  // The only error is still the one from "abc", even though cst holds that text again.
  EXPECT_EQ(boxes.errors.size(), 1u);
}

TEST_F(HandlersTest, ConversionErrorSendsNothingAndTheNextClickWorks) {
  Named<QLineEdit>(f, "Edit1")->setText("abc");
  EXPECT_EQ(Sent(Named<QPushButton>(f, "Button1")), "");
  EXPECT_EQ(boxes.errors, std::vector<std::string>{"'abc' is not a valid integer value."});
  Named<QLineEdit>(f, "Edit1")->setText("5");
  // The failed click leaves nothing behind: the same field at 5 sends the full 218 bytes and adds
  // no error.
  EXPECT_EQ(Sent(Named<QPushButton>(f, "Button1")).size(), 218u);
  EXPECT_EQ(boxes.errors.size(), 1u);
}

TEST_F(HandlersTest, PrintTestLinesFollowTheCountAndTheTickedRadioButton) {
  // A count of zero or below prints no line; the 13 bytes are the 8-byte head and the 5-byte tail
  // that frame the lines.
  for (const char* none : {"0", "-3"}) {
    Named<QLineEdit>(f, "Edit1")->setText(none);
    EXPECT_EQ(SentHex(Named<QPushButton>(f, "Button1")), "1B 40 1B 55 00 1B 33 0E 1B 40 1B 64 06") << none;
  }
  struct Case {
    QRadioButton* radio;
    int h;
  } cases[] = {{Named<QRadioButton>(f, "RadioButton2"), 42},
               {Named<QRadioButton>(f, "RadioButton3"), 36},
               {Named<QRadioButton>(f, "RadioButton1"), 40}};
  Named<QLineEdit>(f, "Edit1")->setText("2");
  for (const auto& c : cases) {
    c.radio->click();
    // Each test line is h copies of 'H' and a newline.
    const std::string line = std::string(c.h, 'H') + "\n";
    // Skips the 8-byte head and takes both lines plus the first two tail bytes; for h=42 each line
    // is 43 bytes, so this is substr(8, 88).
    EXPECT_EQ(Sent(Named<QPushButton>(f, "Button1")).substr(8, 2 * line.size() + 2), line + line + "\x1B\x40")
        << c.h;
  }
  // The file is emptied before the port checks, so the size check below sees only what these
  // clicks wrote.
  std::ofstream(lpt1_).flush();
  Named<TComboBox>(f, "dk")->TypeText("");
  for (QPushButton* b :
       {Named<QPushButton>(f, "Button1"), Named<QPushButton>(f, "Open"), Named<QPushButton>(f, "cut")})
    b->click();
  EXPECT_EQ(boxes.messages, std::vector<std::string>(3, kNotice));
  EXPECT_EQ(fs::file_size(lpt1_), 0u);
}

TEST_F(HandlersTest, MechanismTestOptionsRangeAndItsLatePortCheck) {
  Named<QCheckBox>(f, "zxck")->click();
  // The send's length follows Edit2 and Edit3: the default fields give 86983 bytes, Edit3 at 0
  // gives 51, and Edit2 at 9 with Edit3 at 8 gives 35.
  EXPECT_EQ(Sent(Named<QPushButton>(f, "Button2")).size(), 86983u);
  Named<QLineEdit>(f, "Edit3")->setText("0");
  EXPECT_EQ(Sent(Named<QPushButton>(f, "Button2")).size(), 51u);
  Named<QLineEdit>(f, "Edit2")->setText("9");
  Named<QLineEdit>(f, "Edit3")->setText("8");
  EXPECT_EQ(Sent(Named<QPushButton>(f, "Button2")).size(), 35u);
  for (QCheckBox* box :
       {Named<QCheckBox>(f, "dck"), Named<QCheckBox>(f, "bick"), Named<QCheckBox>(f, "dqck")})
    box->click();
  // Ticking the three boxes turns the three 00 option bytes of the 11-byte head into 01.
  EXPECT_EQ(HexDump(Sent(Named<QPushButton>(f, "Button2")).substr(0, 11)),
            "1B 40 1B 7B 01 1B 55 01 1B 61 01");

  // Options are converted before the port check.
  std::ofstream(lpt1_).flush();
  // With Edit2 invalid and the port text empty, the conversion error comes first and no notice
  // appears.
  Named<QLineEdit>(f, "Edit2")->setText("x");
  Named<QLineEdit>(f, "Edit3")->setText("0");
  Named<TComboBox>(f, "dk")->TypeText("");
  Named<QPushButton>(f, "Button2")->click();
  EXPECT_EQ(boxes.errors, std::vector<std::string>{"'x' is not a valid integer value."});
  EXPECT_TRUE(boxes.messages.empty());
  // With Edit2 valid again, the same empty port text now stops the send with the notice.
  Named<QLineEdit>(f, "Edit2")->setText("0");
  Named<QPushButton>(f, "Button2")->click();
  EXPECT_EQ(boxes.messages, std::vector<std::string>{kNotice});
  EXPECT_EQ(fs::file_size(lpt1_), 0u);
}

TEST_F(HandlersTest, BeeperFollowsItsSpinners) {
  Named<QCheckBox>(f, "bpck")->click();
  // After ten up clicks each spinner's position, 10, is sent as one byte, 0A; the SetPosition(0)
  // below shows the position maps straight to the byte.
  for (int i = 0; i < 10; ++i) {
    Named<TUpDown>(f, "UpDown1")->UpButton()->click();
    Named<TUpDown>(f, "UpDown2")->UpButton()->click();
  }
  EXPECT_EQ(SentHex(Named<QPushButton>(f, "bpb")), "10 15 0A 0A");
  Named<TUpDown>(f, "UpDown1")->SetPosition(0);
  EXPECT_EQ(SentHex(Named<QPushButton>(f, "bpb")), "10 15 00 0A");
  // The list beside the panel has no say in the command.
  Named<TComboBox>(f, "ComboBox1")->PickItem(1);
  EXPECT_EQ(SentHex(Named<QPushButton>(f, "bpb")), "10 15 00 0A");
}

TEST_F(HandlersTest, SerialBaudIsRefusedOffTheSerialLinesAndSentOverCOM3At9600) {
  Named<QCheckBox>(f, "tcb")->click();
  // The baud command is refused both when LPT1 is picked from the list and when COM3 is only
  // typed.
  Named<TComboBox>(f, "dk")->PickItem(kLPT1);
  Named<QPushButton>(f, "tb")->click();
  Named<TComboBox>(f, "dk")->TypeText("COM3");  // typed: no entry selected
  Named<QPushButton>(f, "tb")->click();
  EXPECT_EQ(boxes.messages,
            std::vector<std::string>(2, "You must select Serial Port for TZ-R21II with serial port!!"));

  PtyPair printer;
  // From here on COM3 opens the slave side of a pseudo-terminal, so the bytes and the line
  // settings can be read back.
  w.devices.Set("COM3", printer.SlavePath());
  Named<QCheckBox>(f, "tcb")->click();
  Named<QCheckBox>(f, "tcb")->click();  // ticked again: COM3 at 9600
  // Item 3 of tc becomes the last byte, 03.
  Named<TComboBox>(f, "tc")->PickItem(3);
  Named<QPushButton>(f, "tb")->click();
  EXPECT_EQ(HexDump(printer.Read(2000ms, 5)), "1F 1B 1F FD 03");
  ASSERT_TRUE(boxes.errors.empty()) << boxes.errors.front();
  const termios t = printer.SlaveSettings();
  EXPECT_EQ(cfgetospeed(&t), B9600);
  EXPECT_EQ(f.cp.Port(), "COM3");
  // No message is added by the successful send; only the two refusals remain.
  EXPECT_EQ(boxes.messages.size(), 2u);
}

TEST_F(HandlersTest, SerialBaudStartTextAndEthernet) {
  TcpListener printer;
  Named<TIPEdit>(f, "IPE")->SetIPString("127.0.0.1");
  // Ethernet sends go to the listener's port on 127.0.0.1.
  w.devices.SetNetPort(printer.Port());
  Named<QCheckBox>(f, "tcb")->click();
  Named<TComboBox>(f, "dk")->PickItem(kEthernet);
  Named<QPushButton>(f, "tb")->click();  // the start text "1: 9600bps"
  // The send closes its connection afterwards, so waiting for one closed connection means that all
  // of its bytes have arrived.
  ASSERT_TRUE(printer.WaitForClosed(1, 3000ms));
  EXPECT_EQ(HexDump(printer.AllReceived()), "1F 1B 1F FD 01");
  Named<TComboBox>(f, "tc")->TypeText("x");
  Named<QPushButton>(f, "tb")->click();
  // The conversion fails before any connection is made, so the listener still counts only one.
  EXPECT_EQ(boxes.errors, std::vector<std::string>{"'x' is not a valid integer value."});
  EXPECT_EQ(printer.Received().size(), 1u);
}

TEST_F(HandlersTest, NvLogoPrintNamesThePortFromTheShownTexts) {
  PtyPair printer;
  w.devices.Set("COM2", printer.SlavePath());
  Named<QCheckBox>(f, "nvcb")->click();
  Named<TComboBox>(f, "dk")->PickItem(kCOM2);
  // 2400 is typed, not picked, yet the line runs at 2400: the speed is taken from the box's shown
  // text.
  Named<TComboBox>(f, "sd")->TypeText("2400");
  Named<QPushButton>(f, "nvp")->click();
  EXPECT_EQ(HexDump(printer.Read(2000ms, 4)), "1C 70 01 00");
  ASSERT_TRUE(boxes.errors.empty()) << boxes.errors.front();
  EXPECT_EQ(f.cp.Port(), "COM2");
  const termios t = printer.SlaveSettings();
  EXPECT_EQ(cfgetospeed(&t), B2400);
}

TEST_F(HandlersTest, BitmapLoadChecksTheSizeRule) {
  Named<QCheckBox>(f, "nvcb")->click();
  struct Case {
    std::optional<std::string> file;  // nothing: the dialog is cancelled
    QSize size;
    bool tooLarge;
  } cases[] = {
      {std::nullopt, {133, 39}, false},
      {Bmp("wide.bmp", 2000, 200), {2000, 200}, true},
      {std::nullopt, {2000, 200}, true},  // a cancel tests the loaded picture again
      {Bmp("fits.bmp", 1992, 200), {1992, 200}, false},
      {Bmp("wide.png", 2000, 200, "PNG"), {2000, 200}, true},
      {Bmp("fits.jpg", 100, 20, "JPEG"), {100, 20}, false},
  };
  // Messages are cleared for each case, and fileAnswers gives the answer for the next file dialog.
  for (const auto& c : cases) {
    boxes.messages.clear();
    boxes.fileAnswers = {c.file};
    Named<QPushButton>(f, "bbn")->click();
    // The label takes the size of the loaded picture, so its size shows which picture is held.
    EXPECT_EQ(Named<QLabel>(f, "Image1")->size(), c.size) << c.file.value_or("cancel");
    EXPECT_EQ(boxes.messages,
              c.tooLarge ? std::vector<std::string>{"BMP图形太大!请重新选择!"} : std::vector<std::string>{})
        << c.file.value_or("cancel");
  }
  // The filter the file dialog was opened with.
  EXPECT_EQ(boxes.filters.front(), PictureFilter());
  EXPECT_TRUE(boxes.errors.empty());

  // A file that is no bitmap: the loader's error, the picture stays, no size test.
  const fs::path junk = dir_ / "junk.bmp";
  // A text file with a bitmap's name, which the loader fails to read.
  std::ofstream(junk) << "not a bitmap";
  boxes.messages.clear();
  boxes.fileAnswers = {junk.string()};
  Named<QPushButton>(f, "bbn")->click();
  EXPECT_EQ(boxes.errors.size(), 1u);
  EXPECT_TRUE(boxes.messages.empty());
  // The picture from the last case, 100x20, is kept.
  EXPECT_EQ(Named<QLabel>(f, "Image1")->size(), QSize(100, 20));
  EXPECT_EQ(fs::file_size(lpt1_), 0u);
}
