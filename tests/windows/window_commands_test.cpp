// The NV logo window's other commands on real widgets: print and clear,
// downloaded bitmaps, the test page, the listings and the file send.
#include "tests/windows/nv_window_fixture.h"

using namespace nvtest;

namespace {
// Covers the commands whose output is fixed: one Button3 dump per radio item, then Button9,
// Button10, and Button5 on each kind of channel. Each Lpt() read matches only the latest click's
// bytes, so every expectation checks one click on its own.
TEST_F(NvWindow, PrintClearAndDownloadedBitmapCommands) {
  // Indexed by radio item. The four dumps differ only in the byte before the last two, which runs
  // 30 to 33 with m.
  const char* modes[] = {"1B 40 1B 61 01 1D 54 1C 70 01 30 1B 40", "1B 40 1B 61 01 1D 54 1C 70 01 31 1B 40",
                         "1B 40 1B 61 01 1D 54 1C 70 01 32 1B 40", "1B 40 1B 61 01 1D 54 1C 70 01 33 1B 40"};
  for (int m = 0; m < 4; ++m) {
    Named<TRadioGroup>(nv(), "RadioGroup1")->Item(m)->click();
    Named<QPushButton>(nv(), "Button3")->click();
    // Streaming m names the failing item in the test output.
    EXPECT_EQ(HexDump(Lpt()), modes[m]) << m;
  }
  Named<QPushButton>(nv(), "Button9")->click();
  // Three bytes per command, with the last byte counting 00 to 03, all from one click.
  EXPECT_EQ(HexDump(Lpt()), "1D 2F 00 1D 2F 01 1D 2F 02 1D 2F 03");
  Named<QPushButton>(nv(), "Button10")->click();
  // The literal is split after \x1B because a hex escape would also take the next 'a' as a digit.
  // The explicit length of 13 keeps the embedded zero bytes that a C string would stop at.
  EXPECT_EQ(Lpt(), ByteString("\x1B"
                              "a\0\x1D/\0\nvelto\n",
                              13));

  // Clear: the same 16 bytes on each kind of channel.
  const char* kClear = "1C 71 01 01 00 01 00 00 00 00 00 00 00 00 00 01";
  // The click goes first to the default channel, the LPT file, and the same click then goes to
  // COM1 and to a TCP printer.
  Named<QPushButton>(nv(), "Button5")->click();
  EXPECT_EQ(HexDump(Lpt()), kClear);
  PtyPair pty;
  // COM1 is mapped to the pseudo-terminal before dk selects it, so the port that opens is the
  // pty's slave side.
  w.devices.Set("COM1", pty.SlavePath());
  Named<TComboBox>(*w.Form1, "dk")->SetItemIndex(kCOM1);
  Named<QPushButton>(nv(), "Button5")->click();
  // Read waits up to 2 s for exactly 16 bytes, so a late write still counts.
  EXPECT_EQ(HexDump(pty.Read(2s, 16)), kClear);
  TcpListener printer;
  UseListener(printer.Port());
  Named<QPushButton>(nv(), "Button5")->click();
  // ASSERT rather than EXPECT, because without a closed connection Received().at(0) would throw
  // std::out_of_range.
  ASSERT_TRUE(printer.WaitForClosed(1, 5s));
  EXPECT_EQ(HexDump(printer.Received().at(0)), kClear);
  // Neither a message nor an error on any of the three channels.
  EXPECT_TRUE(d.messages.empty());
  EXPECT_TRUE(d.errors.empty());
}

// Each case expects a text line, a 4-byte header, then the column-scan bytes. The header repeats
// xL and yL in hex: 21 = 15 and 7 = 07, 50 = 32 and 30 = 1E, 13 = 0D and 48 = 30. Columns is xL ×
// 8 and rows is yL × 8, so the 400 x 300 frame sends only 240 of its 300 rows.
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
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts as the shown picture and is replaced when a case loads a frame, so ColumnBytes always
    // compares against what the window holds.
    std::vector<std::string> drawing = Drawing(nv().ImagePicture());
    if (c.width) {
      drawing = Frame(c.width, c.height);
      // Loaded as an 8-bit file.
      Load(Encode(drawing, {8}));
    }
    // Cleared per case, so the message check below sees only this click's message.
    d.messages.clear();
    Named<QPushButton>(nv(), "Button8")->click();
    const std::string sent = Lpt();
    const size_t t = std::string(c.text).size();
    // For the default picture: 11 text bytes + 4 + 168 × 56 / 8 = 1191 bytes.
    ASSERT_EQ(sent.size(), t + 4 + static_cast<size_t>(c.columns) * c.rows / 8);
    EXPECT_EQ(sent.substr(0, t), c.text);
    EXPECT_EQ(HexDump(sent.substr(t, 4)), c.header);
    EXPECT_EQ(sent.substr(t + 4), ColumnBytes(drawing, 0, c.columns, c.rows));
    // The label counts xL × yL (21 × 7 = 147, 50 × 30 = 1500, 13 × 48 = 624), not the bytes sent.
    EXPECT_EQ(S(Named<QLabel>(nv(), "Label1")->text()), c.label);
    EXPECT_EQ(d.messages, std::vector<std::string>{"恭喜！！定义下载位图成功！"});
  }
  EXPECT_TRUE(d.errors.empty());
}

TEST_F(NvWindow, DefineDownloadedBitmapReportsSuccessBeforeSending) {
  // Opening LPT1 fails on a path that does not exist.
  w.devices.Set("LPT1", (dir_ / "no-such-port").string());
  Named<QCheckBox>(nv(), "hcb")->setChecked(true);
  Named<QPushButton>(nv(), "Button8")->click();
  // The success message appears even though the port never opened, and the export already holds
  // the text line, so both come before the send.
  EXPECT_EQ(d.messages, std::vector<std::string>{"恭喜！！定义下载位图成功！"});
  EXPECT_EQ(d.errors, std::vector<std::string>{"File not found."});
  EXPECT_EQ(ReadFile(Export()).substr(0, 11), "xL=21;yL=7\n");
}

// RowBytes of the picture padded to 168 dots gives 21 bytes a row for 49 rows: 1029 bytes.
TEST_F(NvWindow, TestPageOnTheParallelPort) {
  const std::string rows = RowBytes(Drawing(nv().ImagePicture()), 168);
  ASSERT_EQ(rows.size(), 1029u);
  Named<QPushButton>(nv(), "Button4")->click();
  std::string sent = Lpt();
  // One copy is 2865 bytes: 2864 fixed bytes plus the single zero byte that Edit2's start value of
  // 1 asks for.
  ASSERT_EQ(sent.size(), 2865u);
  // The opening line is \x1B, 'a', '1', then the copy number, here 1.
  EXPECT_EQ(sent.substr(0, 5),
            "\x1B"
            "a11\n");
  // 15 00 and 31 00 are 21 and 49 with the low byte first, the same row width and row count as the
  // 1029 bytes that follow.
  EXPECT_EQ(HexDump(sent.substr(5 + 18, 8)), "1D 76 30 30 15 00 31 00");
  EXPECT_EQ(sent.substr(5 + 26, 1029), rows);
  EXPECT_EQ(sent.substr(5 + 26 + 1029, 5), ByteString("\n\x1B"
                                                      "a0\0",
                                                      5));  // LF, left, the zero run of 1
  const char* geometry[][2] = {
      {"Edit4", "21"}, {"Edit5", "0"}, {"Edit6", "49"}, {"Edit7", "0"}, {"Edit8", "1029"}};
  // Edit4, Edit6 and Edit8 show 21, 49 and 21 × 49 = 1029; Edit5 and Edit7 show 0.
  for (const auto& g : geometry) EXPECT_EQ(S(nv().findChild<QLineEdit*>(g[0])->text()), g[1]) << g[0];
  // Edit2 counts on by the copies sent: 1 + 1 = 2.
  EXPECT_EQ(S(Named<QLineEdit>(nv(), "Edit2")->text()), "2");

  // Three copies through the one open port, numbered; Edit2 counts on.
  Named<QLineEdit>(nv(), "Edit2")->setText("1");
  Named<QLineEdit>(nv(), "Edit3")->setText("3");
  Named<QPushButton>(nv(), "Button4")->click();
  sent = Lpt();
  // All three copies go out in this one click: 3 × 2865 bytes.
  ASSERT_EQ(sent.size(), 3 * 2865u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(sent.substr(i * 2865, 5),
              "\x1B"
              "a1" +
                  std::to_string(i + 1) + "\n");
    // After the opening line every copy repeats the first copy's 2860 bytes, so the zero run stays
    // 1 within the click.
    EXPECT_EQ(sent.substr(i * 2865 + 5, 2860), sent.substr(5, 2860));
  }
  // Edit2 goes from 1 to 1 + 3 copies = 4.
  EXPECT_EQ(S(Named<QLineEdit>(nv(), "Edit2")->text()), "4");

  Named<QLineEdit>(nv(), "Edit3")->setText("0");
  Named<QPushButton>(nv(), "Button4")->click();
  EXPECT_EQ(Lpt(), "");  // opened and closed, nothing written
  // With no copy sent, Edit2 does not move.
  EXPECT_EQ(S(Named<QLineEdit>(nv(), "Edit2")->text()), "4");
  EXPECT_TRUE(d.errors.empty());
}

// The zero run and the copies are read as typed, hex too; a text that is
// none stops the click before anything goes out and stays as typed; the
// zero run counts on from what was typed.
TEST_F(NvWindow, TestPageReadsItsInputsAsTyped) {
  // Worked cases. "$10" is 16, so 2864 + 16 bytes are sent and Edit2 becomes 17. " 2" with "$2"
  // copies sends 2 × (2864 + 2) bytes and leaves 2 + 2 = 4. "-3" sends no zero bytes and leaves -3
  // + 1 = -2.
  const struct {
    const char* zeroRun;
    const char* copies;
    size_t sent;  // 2864 bytes a copy besides its zero run
    const char* error;
    const char* zeroRunAfter;
  } cases[] = {
      {"$10", "1", 2864 + 16, nullptr, "17"},
      {" 2", "$2", 2 * (2864 + 2), nullptr, "4"},
      {"-3", "1", 2864, nullptr, "-2"},
      {"abc", "1", 0, "'abc' is not a valid integer value.", "abc"},
      {"0", "two", 0, "'two' is not a valid integer value.", "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zeroRun) + " / " + c.copies);
    // ResetLpt puts kUntouched in the file, which tells a port that was never opened apart from
    // one that was opened and left empty.
    ResetLpt();
    d.errors.clear();
    Named<QLineEdit>(nv(), "Edit2")->setText(c.zeroRun);
    Named<QLineEdit>(nv(), "Edit3")->setText(c.copies);
    Named<QPushButton>(nv(), "Button4")->click();
    if (c.error) {
      EXPECT_EQ(d.errors, std::vector<std::string>{c.error});
      // The parse failure stops the click before the port is opened.
      EXPECT_EQ(Lpt(), kUntouched);
    } else {
      EXPECT_TRUE(d.errors.empty());
      EXPECT_EQ(Lpt().size(), c.sent);
    }
    // Edit2 ends as typed on a rejected text, otherwise counted on from the typed value.
    EXPECT_EQ(S(Named<QLineEdit>(nv(), "Edit2")->text()), c.zeroRunAfter);
  }
}

TEST_F(NvWindow, TestPageOnASerialPort) {
  PtyPair pty;
  w.devices.Set("COM1", pty.SlavePath());
  Named<TComboBox>(*w.Form1, "dk")->SetItemIndex(kCOM1);
  // With a zero run of 0 each copy is exactly 2864 bytes, so the second copy's opening line starts
  // at offset 2864.
  Named<QLineEdit>(nv(), "Edit2")->setText("0");
  Named<QLineEdit>(nv(), "Edit3")->setText("2");
  Named<QPushButton>(nv(), "Button4")->click();
  // Waits up to 5 s for both copies' 5728 bytes.
  const std::string sent = pty.Read(5s, 2 * 2864);
  ASSERT_EQ(sent.size(), 2 * 2864u);
  EXPECT_EQ(sent.substr(0, 5),
            "\x1B"
            "a11\n");
  EXPECT_EQ(sent.substr(2864, 5),
            "\x1B"
            "a12\n");
  // Edit2 goes from 0 to 0 + 2 copies = 2.
  EXPECT_EQ(S(Named<QLineEdit>(nv(), "Edit2")->text()), "2");
  EXPECT_TRUE(d.errors.empty());
}

TEST_F(NvWindow, Listings) {
  Named<QCheckBox>(nv(), "hcb")->setChecked(true);
  // The 1176 column-scan bytes of the picture padded to 168 x 56.
  const std::string data = ColumnBytes(Drawing(nv().ImagePicture()), 0, 168, 56);
  Named<QPushButton>(nv(), "Button6")->click();
  const std::string plain = ReadFile(Export());
  // The 7 + 1176 + 1 = 1184 items make 118 full lines of 6 + 49 characters and one last line of 4
  // items, 6 + 19 characters: 6490 + 25 = 6515.
  EXPECT_EQ(plain.size(), 6515u);
  std::string items;
  // Each byte becomes ",0xHH", five characters. The list is the 7 header bytes, the data and a
  // closing 01.
  for (unsigned char b : Bytes({0x1C, 0x71, 0x01, 0x15, 0x00, 0x07, 0x00}) + data + Bytes({0x01}))
    items += ",0x" + HexByte(b);
  std::string expected;
  // Fifty characters hold ten items. substr(i + 1, 49) drops the leading comma, and the last line
  // takes whatever is left.
  for (size_t i = 0; i < items.size(); i += 50)
    expected += "\r\n.db " + items.substr(i + 1, 49);  // ten items, the first without its comma
  EXPECT_EQ(plain, expected);
  EXPECT_EQ(plain.substr(0, 41), "\r\n.db 0x1C,0x71,0x01,0x15,0x00,0x07,0x00,");

  Named<QPushButton>(nv(), "Button7")->click();
  std::string scrambled;
  for (unsigned char b : Bytes({0x1C, 0x71, 0x01, 0x15, 0x00, 0x07, 0x00}) + data + Bytes({0x01}))
    scrambled += ",0x" + ScrambleHex(HexByte(b));
  // The same bytes as the plain listing, with each item's hex passed through ScrambleHex before
  // LayoutListing lays them out.
  EXPECT_EQ(ReadFile(Export()), LayoutListing(scrambled));
  EXPECT_EQ(Lpt(), kUntouched);  // listings send nothing

  // A picture too large for the printer: message, the export stays.
  Load(Encode(Frame(1000, 400), {1}));
  d.messages.clear();
  Named<QPushButton>(nv(), "Button6")->click();
  Named<QPushButton>(nv(), "Button7")->click();
  EXPECT_EQ(d.messages, std::vector<std::string>(2, "BMP图形太大，不能下载！请重新选择!"));
  // The export still holds Button7's earlier listing, so a refused listing writes nothing.
  EXPECT_EQ(ReadFile(Export()), LayoutListing(scrambled));
  EXPECT_TRUE(d.errors.empty());
}

TEST_F(NvWindow, FileSendOfMissingAndEmptyFiles) {
  // A path that does not exist gives an error and leaves the port untouched.
  Named<QLineEdit>(nv(), "Edit9")->setText(QString::fromStdString((dir_ / "absent.bin").string()));
  Named<QPushButton>(nv(), "Button11")->click();
  EXPECT_EQ(d.errors, std::vector<std::string>{"File not found."});
  EXPECT_EQ(Lpt(), kUntouched);

  WriteFile(dir_ / "empty.bin", "");
  Named<QLineEdit>(nv(), "Edit9")->setText(QString::fromStdString((dir_ / "empty.bin").string()));
  Named<QPushButton>(nv(), "Button11")->click();
  // An empty file still opens the port, so the file is emptied rather than left untouched.
  EXPECT_EQ(Lpt(), "");
}

// A device or pipe could be read for ever; a file over 64 MiB is refused
// as the other commands that large are, before it is read.
TEST_F(NvWindow, FileSendRefusesDevicesPipesAndFilesTooLarge) {
  const fs::path fifo = dir_ / "pipe";
  // mkfifo returns 0 on success; the pipe case needs the pipe to exist.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const fs::path large = dir_ / "large.bin";
  WriteFile(large, "");
  // 64u << 20 is 64 MiB, so the file is one byte over the limit.
  fs::resize_file(large, (64u << 20) + 1);  // sparse: nothing is written
  struct {
    std::string file, error;
  } cases[] = {
      {"/dev/zero", "/dev/zero is a device, a pipe or a directory, not a file."},
      {fifo.string(), fifo.string() + " is a device, a pipe or a directory, not a file."},
      {large.string(), "Out of memory."},
  };
  for (const auto& c : cases) {
    d.errors.clear();
    Named<QLineEdit>(nv(), "Edit9")->setText(QString::fromStdString(c.file));
    Named<QPushButton>(nv(), "Button11")->click();
    EXPECT_EQ(d.errors, std::vector<std::string>{c.error}) << c.file;
    // Every refusal happens before the port opens.
    EXPECT_EQ(Lpt(), kUntouched) << c.file;
  }
}

// Small files of each depth, converted bit for bit: the column scan of the
// download (through its export copy) and the row scan of the test page.
TEST_F(NvWindow, HandMadePicturesConvertAsTheyShow) {
  // Each case is a drawing with one string per row, plus a fixture::Layout whose first field is
  // the depth; the second field is set in the cases named top-down.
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
  Named<QCheckBox>(nv(), "hcb")->setChecked(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Load(Encode(c.drawing, c.layout));
    const int w = static_cast<int>(c.drawing[0].size()), h = static_cast<int>(c.drawing.size());
    // Both sizes are padded to whole bytes, and rows adds the download's extra row first. So 3
    // rows pad to 8, and 8 rows pad to 16.
    const int columns = (w + 7) / 8 * 8, rows = (h + 1 + 7) / 8 * 8;
    Named<QPushButton>(nv(), "Button2")->click();
    // substr(11) skips the download's 11-byte header; the data is followed by one 01 byte.
    EXPECT_EQ(ReadFile(Export()).substr(11), ColumnBytes(c.drawing, 0, columns, rows) + "\x01");

    Named<QLineEdit>(nv(), "Edit2")->setText("0");
    Named<QLineEdit>(nv(), "Edit3")->setText("1");  // the loader has put the window width there
    Named<QPushButton>(nv(), "Button4")->click();
    const std::string page = Lpt();
    const std::string part = RowBytes(c.drawing, columns);
    // The raster starts after the 5-byte opening line, 18 bytes and the 8-byte header, and must
    // match RowBytes at the padded width.
    EXPECT_EQ(page.substr(5 + 18 + 8, part.size()), part);
  }
  EXPECT_TRUE(d.errors.empty());
}

TEST_F(NvWindow, CloseHidesTheWindow) {
  nv().show();
  ASSERT_TRUE(nv().isVisible());
  Named<QPushButton>(nv(), "Button1")->click();
  EXPECT_FALSE(nv().isVisible());
  // Hiding the window keeps the loaded 167-dot picture.
  EXPECT_EQ(nv().ImagePicture().width, 167);
}

}  // namespace
