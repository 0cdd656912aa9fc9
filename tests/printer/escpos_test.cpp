// The standard command set that point-of-sale software sends: receipts of
// two open encoders decode without an unknown byte, code pages print the
// right characters, and the text styles change the dots as they should.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "printer/font.h"
#include "printer/model.h"
#include "tests/printer/printer_support.h"
#include "tests/support/files.h"

using namespace vptest;
using namespace std::string_view_literals;
using namespace std::string_literals;

namespace {
const std::filesystem::path kData = std::filesystem::path(PRINTSET_SOURCE_DIR) / "tests/data/escpos";

// The smallest box around the dots.
struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
};
Box DotsBox(const Bitmap& b) {
  Box box;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (b.Get(x, y)) {
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x);
        box.top = std::min(box.top, y);
        box.bottom = std::max(box.bottom, y);
      }
  return box;
}

TEST(StandardCommandsTest, EncoderReceiptsDecodeWithoutUnknownBytes) {
  for (const char* file : {"receipt-printer-encoder.bin", "node-thermal-printer.bin"}) {
    SCOPED_TRACE(file);
    const std::string bytes = ReadFile(kData / file);
    ASSERT_GT(bytes.size(), 1000u);
    const auto events = Decode(bytes);
    for (const auto& e : events) {
      EXPECT_NE(e.op, Op::Unknown) << "at " << e.offset;
      EXPECT_NE(e.op, Op::Truncated) << "at " << e.offset;
      EXPECT_NE(e.description.find_first_not_of(' '), std::string::npos);
    }
    EXPECT_EQ(Decode(bytes, 1), events);
    EXPECT_EQ(Decode(bytes, 7), events);
    // Nothing the model leaves undone, but the PDF417 and MaxiCode it draws.
    Printed p(bytes);
    EXPECT_EQ(p.model.counters().unknownBytes, 0);
    for (const std::string& note : p.notes) EXPECT_EQ(note.find("not printed"), std::string::npos) << note;
    EXPECT_GE(p.model.counters().barcodes, 12);
    EXPECT_GE(p.model.counters().fullCuts + p.model.counters().partialCuts, 2);
    EXPECT_GE(p.model.counters().drawerPulses, 1);
  }
}

TEST(StandardCommandsTest, CommandsSayWhatTheyDo) {
  const std::vector<std::pair<std::string_view, std::string>> cases = {
      {"\x1D\x6B\x43\x0D"
       "3130630574613"sv,
       "barcode EAN-13 \"3130630574613\""},
      {"\x1D\x6B\x02"
       "3130630574613\0"sv,
       "barcode EAN-13 \"3130630574613\""},
      {"\x1D!\x34"sv, "character size 4 × 5"},
      {"\x1B-\x02"sv, "underline 2 dots"},
      {"\x1C-\x01"sv, "Chinese character underline 1 dot"},
      {"\x1B\x34\x01"sv, "italic on"},
      {"\x1BV\x01"sv, "90° rotation on"},
      {"\x1B\x4D\x01"sv, "font B (9 × 17)"},
      {"\x1Bt\x11"sv, "code page 17: PC866 (Cyrillic #2)"},
      {"\x1BR\x02"sv, "international character set Germany"},
      {"\x1B$\x2C\x01"sv, "absolute print position 300 dots"},
      {"\x1B\\\xF6\xFF"sv, "relative print position -10 dots"},
      {"\x1B\x44\x04\x0A\0"sv, "tab stops at columns 4, 10"},
      {"\x1DL\x20\x00"sv, "left margin 32 dots"},
      {"\x1DW\x00\x02"sv, "print area width 512 dots"},
      {"\x1D\x56\x41\x10"sv, "feed 16 units, cut paper (full)"},
      {"\x1D\x56\x62\x05"sv, "feed 5 units, cut paper (partial)"},
      {"\x07"sv, "beep"},
      {"\x10\x14\x01\x00\x03"sv, "real-time drawer pulse on pin 2, 300 ms"},
      {"\x10\x05\x02"sv, "recovery request DLE ENQ 2 (recover from an error, clear the buffers)"},
      {"\x1B\x63\x35\x01"sv, "panel buttons off"},
      {"\x1D(k\x03\x00\x31\x45\x33"sv, "QR code error correction H"},
      {"\x1D(k\x03\x00\x31\x51\x30"sv, "QR code"},
      {"\x1D(L\x02\x00\x30\x32"sv, "graphics: print the print buffer"},
      {"\x1BL"sv, "page mode"},
      {"\x1BW\0\0\0\0\x40\x02\x90\x01"sv, "page area at 0, 0, 576 × 400 dots"},
      {"\x1BT\x01"sv, "page direction bottom to top"},
      {"\x1B\x0C"sv, "print the page"},
  };
  for (const auto& [bytes, expected] : cases) {
    const auto events = Decode(std::string(bytes));
    ASSERT_EQ(events.size(), 1u) << expected;
    EXPECT_EQ(events[0].description, expected);
  }
}

// Each page: a byte and the character it stands for there.
TEST(StandardCommandsTest, CodePagesPrintTheirCharacters) {
  struct Case {
    int page;
    uint8_t byte;
    char32_t code;
    const char* utf8;
  };
  const Case cases[] = {
      {0, 0x80, U'Ç', "Ç"},  {0, 0x9C, U'£', "£"},  {1, 0xB1, U'ｱ', "ｱ"},  {2, 0x9D, U'Ø', "Ø"},
      {3, 0x84, U'ã', "ã"},  {4, 0x84, U'Â', "Â"},  {5, 0x9D, U'Ø', "Ø"},  {14, 0x80, U'Α', "Α"},
      {16, 0x80, U'€', "€"}, {17, 0x8F, U'П', "П"}, {18, 0xA5, U'ą', "ą"}, {19, 0xD5, U'€', "€"},
      {40, 0xBC, U'Œ', "Œ"}, {45, 0x8A, U'Š', "Š"}, {46, 0xC0, U'А', "А"}, {47, 0xC1, U'Α', "Α"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.page) + " " + c.utf8);
    Model model(576);
    std::vector<char32_t> asked;
    model.SetGlyphShapes([&](char32_t code, int w, int h, Bitmap& cell) {
      asked.push_back(code);
      cell = Bitmap(w, h);
      cell.FillRect(0, 0, w, h);
      return true;
    });
    const std::string bytes =
        std::string("\x1C.\x1Bt", 4) + static_cast<char>(c.page) + static_cast<char>(c.byte);
    Decoder d;
    auto sink = [&](const Event& e) {
      if (e.op == Op::Text) {
        EXPECT_EQ(model.TextToUtf8(e.bytes), c.utf8);
      }
      model.Apply(e);
    };
    d.Feed(bytes + "\n", sink);
    EXPECT_EQ(asked, std::vector<char32_t>{c.code});
    // The shape given is what prints.
    EXPECT_EQ(model.paper().Roll().Rows(0, kFontAHeight).Count(),
              static_cast<size_t>(kFontAWidth * kFontAHeight));
  }
}

TEST(StandardCommandsTest, ChineseModeOffReadsTheCodePage) {
  Model model(576);
  // 0xC4 0xC4 is one GBK character in Chinese mode, two box-drawing lines without it.
  EXPECT_EQ(model.TextToUtf8("\xC4\xC4"), "哪");
  Decoder d;
  d.Feed("\x1C.", [&](const Event& e) { model.Apply(e); });
  EXPECT_EQ(model.TextToUtf8("\xC4\xC4"), "──");
  d.Feed("\x1BR\x02", [&](const Event& e) { model.Apply(e); });
  EXPECT_EQ(model.TextToUtf8("[\\]{|}~"), "ÄÖÜäöüß");
}

// One character "H" with the style bytes before it: its corner of the paper.
Bitmap StyledH(const std::string& style, int rows = 2 * kFontAHeight, int columns = 2 * kFontAWidth) {
  Printed p("\x1C." + style + "H\n");
  Bitmap cell(columns, rows);
  cell.Draw(p.Paper(), 0, 0);
  return cell;
}

TEST(StandardCommandsTest, StylesChangeTheDots) {
  const Bitmap plain = StyledH("", kFontAHeight, kFontAWidth);
  ASSERT_GT(plain.Count(), 20u);
  // Double size: each dot as 2 × 2.
  const Bitmap doubled = StyledH("\x1D!\x11");
  EXPECT_EQ(doubled, plain.Scaled(2, 2));
  EXPECT_EQ(StyledH("\x1B!\x30"), plain.Scaled(2, 2));
  const Box one = DotsBox(plain), two = DotsBox(doubled);
  EXPECT_EQ(two.Width(), 2 * one.Width());
  EXPECT_EQ(two.Height(), 2 * one.Height());
  // Bold keeps every dot and adds more.
  const Bitmap bold = StyledH("\x1B\x45\x01", kFontAHeight, kFontAWidth);
  EXPECT_GT(bold.Count(), plain.Count());
  for (int y = 0; y < plain.Height(); ++y)
    for (int x = 0; x < plain.Width(); ++x)
      if (plain.Get(x, y)) {
        EXPECT_TRUE(bold.Get(x, y));
      }
  EXPECT_EQ(StyledH("\x1BG\x01", kFontAHeight, kFontAWidth), bold);
  // Underline: the bottom row, or the two bottom rows, across the cell.
  for (int dots : {1, 2}) {
    const Bitmap under =
        StyledH(std::string("\x1B-", 2) + static_cast<char>(dots), kFontAHeight, kFontAWidth);
    for (int y = 0; y < kFontAHeight; ++y)
      for (int x = 0; x < kFontAWidth; ++x)
        EXPECT_EQ(under.Get(x, y), y >= kFontAHeight - dots || plain.Get(x, y))
            << dots << " at " << x << "," << y;
  }
  // Reverse: white on black in the character's cell.
  const Bitmap reverse = StyledH("\x1D\x42\x01", kFontAHeight, kFontAWidth);
  for (int y = 0; y < kFontAHeight; ++y)
    for (int x = 0; x < kFontAWidth; ++x) EXPECT_NE(reverse.Get(x, y), plain.Get(x, y)) << x << "," << y;
  // Italic leans; 90° rotation turns the cell.
  const Bitmap italic = StyledH("\x1B\x34\x01");
  EXPECT_NE(italic, StyledH(""));
  EXPECT_GT(italic.Count(), plain.Count() / 2);
  const Box turned = DotsBox(StyledH("\x1BV\x01"));
  EXPECT_EQ(turned.Width(), one.Height());
  EXPECT_EQ(turned.Height(), one.Width());
}
}  // namespace

namespace {
// Italic leans its last character past its cell: aligned right, or filling
// a line after a left margin, the line keeps every dot on the paper.
TEST(StandardCommandsTest, ItalicStaysInsideThePrintArea) {
  const std::string italic = "\x1C.\x1B\x34\x01";
  const size_t dots = Printed(italic + "Right aligned\n").Paper().Count();
  const size_t lineDots = Printed(italic + std::string(46, 'd') + "\n").Paper().Count();
  ASSERT_GT(dots, 100u);
  struct Case {
    const char* name;
    std::string bytes;
    size_t dots;
  };
  const Case cases[] = {
      {"right", italic + "\x1B\x61\x02Right aligned\n", dots},
      {"centre", italic + "\x1B\x61\x01Right aligned\n", dots},
      {"right, double width", italic + "\x1B\x61\x02\x1D!\x10Right aligned\n",
       Printed(italic + "\x1D!\x10Right aligned\n").Paper().Count()},
      {"a full line after a left margin", italic + "\x1DL\x18\x00"s + std::string(46, 'd') + "\n", lineDots},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Printed p(c.bytes);
    EXPECT_EQ(p.Paper().Count(), c.dots);
  }
}

// Where the first dot of a row range stands, from the left.
int FirstDotX(const Bitmap& b, int from, int to) {
  for (int x = 0; x < b.Width(); ++x)
    for (int y = from; y < std::min(to, b.Height()); ++y)
      if (b.Get(x, y)) return x;
  return -1;
}

TEST(StandardCommandsTest, PositionsMarginsAndTabsMoveTheText) {
  struct Case {
    const char* name;
    std::string_view bytes;
    int x;  // of the "H"
  };
  const Case cases[] = {
      {"plain", "H\n"sv, FirstDotX(Printed("\x1C.H\n").Paper(), 0, kFontAHeight)},
      {"left margin 36", "\x1DL\x24\x00H\n"sv, 36 + FirstDotX(Printed("\x1C.H\n").Paper(), 0, kFontAHeight)},
      {"absolute position 200", "\x1B$\xC8\x00H\n"sv, 200 + 1},
      {"tab to column 8", "\tH\n"sv, 8 * kFontAWidth + 1},
      {"tab stops at 3", "\x1B\x44\x03\x00\tH\n"sv, 3 * kFontAWidth + 1},
      {"centred in a 100-dot area", "\x1DW\x64\x00\x1B\x61\x01H\n"sv, (100 - kFontAWidth) / 2 + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FirstDotX(Printed("\x1C." + std::string(c.bytes)).Paper(), 0, kFontAHeight), c.x);
  }
}

TEST(StandardCommandsTest, GraphicsPrintFromThePrintBufferAndByKey) {
  // 16 × 2 dots: a full row, then one dot at each end.
  const std::string_view store = "\x1D(L\x0E\x00\x30\x70\x30\x01\x01\x31\x10\x00\x02\x00\xFF\xFF\x80\x01"sv;
  Printed printed(std::string(store) + std::string("\x1D(L\x02\x00\x30\x32"sv));
  const Bitmap& paper = printed.Paper();
  ASSERT_GE(paper.Height(), 2);
  for (int x = 0; x < 16; ++x) EXPECT_TRUE(paper.Get(x, 0)) << x;
  EXPECT_TRUE(paper.Get(0, 1));
  EXPECT_TRUE(paper.Get(15, 1));
  EXPECT_EQ(paper.Count(), 18u);
  // Stored without a print: nothing on the paper.
  EXPECT_EQ(Printed(store).Paper().Count(), 0u);

  // NV graphics: defined under a key, printed by it at double size; an
  // unknown key prints nothing and says so.
  const std::string_view define =
      "\x1D\x38L\x0C\x00\x00\x00\x30\x43\x30\x41\x42\x01\x08\x00\x01\x00\x31\xAA"sv;
  Printed nv(std::string(define) +
             std::string("\x1D(L\x06\x00\x30\x45\x41\x42\x02\x02\x1D(L\x06\x00\x30\x45XY\x01\x01"sv));
  ASSERT_EQ(nv.model.nvGraphics().size(), 1u);
  EXPECT_EQ(nv.Paper().Count(), 4u * 4u);
  EXPECT_EQ(nv.notes.back(), ": no such key, nothing printed");
}

TEST(StandardCommandsTest, PageModePrintsThePageAtFormFeed) {
  // An area 200 dots from the left; nothing prints before FF.
  const std::string page = "\x1C.\x1BL" + std::string("\x1BW\xC8\x00\x00\x00\xC8\x00\x64\x00"sv) + "H";
  EXPECT_EQ(Printed(page).Paper().Count(), 0u);
  const Printed printed(page + "\x0C");
  EXPECT_EQ(FirstDotX(printed.Paper(), 0, printed.Paper().Height()), 200 + 1);
  EXPECT_EQ(printed.Paper().Height(), 100);
  EXPECT_FALSE(printed.model.standard().page.on);
  // Turned half a turn: the character stands at the other end of the page.
  const Printed turned(page + "\x1BT\x02\x0C");
  EXPECT_GT(FirstDotX(turned.Paper(), 0, turned.Paper().Height()), 300);
  // CAN drops the page and page mode goes on.
  const Printed dropped(page + "\x18\x0C");
  EXPECT_EQ(dropped.Paper().Count(), 0u);
}
}  // namespace
