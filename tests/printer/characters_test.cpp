// Characters as printers print them: every byte of every code page of ESC t
// against the tables the encoders hold, a box for what is no character
// named in the log and counted per job, box drawing that joins from cell
// to cell, and Japanese text in Shift JIS.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "printer/codepages.h"
#include "printer/font.h"
#include "printer/model.h"
#include "printer/virtual_printer.h"
#include "tests/printer/printer_support.h"
#include "tests/support/files.h"

using namespace vptest;
using namespace std::string_literals;
using namespace std::string_view_literals;

namespace {
const std::filesystem::path kData = std::filesystem::path(PRINTSET_SOURCE_DIR) / "tests/data/escpos";

// Shapes for every character: what is asked is what the fonts would draw.
Model ShapedModel() {
  Model m(576);
  m.SetGlyphShapes([](char32_t, int w, int h, Bitmap& cell) {
    cell = Bitmap(w, h);
    cell.FillRect(1, 1, w - 2, h - 2);
    return true;
  });
  m.SetHanziShapes([](char32_t, bool, Bitmap& cell) {
    cell = Bitmap(kHanziSize, kHanziSize);
    cell.FillRect(1, 1, kHanziSize - 2, kHanziSize - 2);
    return true;
  });
  return m;
}

std::string Utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// The encoders' tables (generate.mjs): ESC t n, the table's name, and what
// bytes 80 … FF stand for, 0 where the table has no character.
struct PageTable {
  int page;
  std::string name;
  std::vector<char32_t> upper;
};
std::vector<PageTable> EncoderTables() {
  std::vector<PageTable> out;
  std::istringstream in(ReadFile(kData / "codepages.tsv"));
  for (std::string line; std::getline(in, line);) {
    PageTable t;
    std::istringstream fields(line);
    std::string cells;
    fields >> t.page >> t.name;
    for (std::string cell; fields >> cell;)
      t.upper.push_back(cell == "-" ? 0 : static_cast<char32_t>(std::stoul(cell, nullptr, 16)));
    out.push_back(std::move(t));
  }
  return out;
}

TEST(CodePagesTest, EveryPagePrintsWhatThePrintersTableHolds) {
  const std::vector<PageTable> tables = EncoderTables();
  ASSERT_EQ(tables.size(), 45u);
  std::set<int> pages;
  for (const PageTable& t : tables) {
    SCOPED_TRACE("code page " + std::to_string(t.page) + " (" + t.name + ")");
    ASSERT_EQ(t.upper.size(), 128u);
    pages.insert(t.page);
    EXPECT_NE(CodePageName(t.page), nullptr);
    std::string bytes = "\x1C.\x1Bt"s + static_cast<char>(t.page);
    for (int b = 0x80; b <= 0xFF; ++b) bytes += static_cast<char>(b);
    Printed p(bytes + "\n", ShapedModel());
    std::string expected;
    int none = 0;
    for (int b = 0x80; b <= 0xFF; ++b) {
      const char32_t want = t.upper[static_cast<size_t>(b - 0x80)];
      EXPECT_EQ(p.model.CodePoint(static_cast<uint8_t>(b)), want) << "byte " << std::hex << b;
      none += want == 0;
    }
    // A box where the table has no character, and nowhere else.
    EXPECT_EQ(p.model.counters().boxes, none);
  }
  // The standard table of ESC t; 25 (Thai character code 17) has no
  // table in either encoder.
  const std::set<int> standard = {0,  1,  2,  3,  4,  5,  11, 12, 13, 14, 15, 16, 17, 18, 19,
                                  20, 21, 22, 23, 24, 26, 30, 31, 32, 33, 34, 35, 36, 37, 38,
                                  39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53};
  for (int n : standard) EXPECT_TRUE(pages.count(n)) << n;
}

// Bytes shops found printed as boxes, or wrong, and what printers print
// for them: fixed points should the table above ever be made again.
TEST(CodePagesTest, PrintersCharactersWhereTheSystemsTablesDiffer) {
  struct Case {
    int page;
    uint8_t byte;
    const char* utf8;
  };
  const Case cases[] = {
      {13, 0xD5, "€"}, {19, 0xD5, "€"}, {49, 0xE0, "א"}, {49, 0xFA, "ת"}, {52, 0xA3, "£"}, {52, 0xA5, "¥"},
      {42, 0xB5, "Ą"}, {42, 0xD0, "ą"}, {12, 0xA6, "Ğ"}, {12, 0xA7, "ğ"}, {12, 0xD5, "ı"}, {12, 0xAD, "ş"},
      {11, 0xB7, "Μ"}, {11, 0xB8, "Ν"}, {39, 0x80, "░"}, {39, 0x8A, "║"}, {20, 0xA1, "ก"}, {26, 0xA1, "ก"},
      {30, 0xB5, "à"}, {32, 0x9F, "ا"}, {41, 0x9D, "ﭼ"}, {45, 0x80, "€"}, {16, 0x80, "€"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.page) + " " + c.utf8);
    Printed p("\x1C.\x1Bt"s + static_cast<char>(c.page), ShapedModel());
    EXPECT_EQ(p.model.TextToUtf8(std::string(1, static_cast<char>(c.byte))), c.utf8);
  }
}

// One job through the printer as an endpoint feeds it; the whole log.
std::string JobLog(std::string_view bytes, Model::GlyphShapes glyphs = {}) {
  VirtualPrinter printer;
  printer.SetGlyphShapes(glyphs ? glyphs : [](char32_t, int w, int h, Bitmap& cell) {
    cell = Bitmap(w, h);
    cell.Set(0, 0);
    return true;
  });
  printer.SetHanziShapes([](char32_t, bool, Bitmap& cell) {
    cell = Bitmap(kHanziSize, kHanziSize);
    cell.Set(0, 0);
    return true;
  });
  {
    Session s(printer, "job");
    s.Feed(bytes);
  }
  std::string log;
  for (const std::string& line : printer.LogFrom(0, nullptr)) log += line + "\n";
  return log;
}

int Occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(NoCharacterTest, EachKindIsNamedOnceWhereItFirstPrintsAndTheJobCountsThemAll) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string line;     // the first box's line: offset, bytes, words
    std::string summary;  // the end of the job's last line
  };
  const Case cases[] = {
      {"PC857 has nothing at E7",
       "\x1C.\x1Bt\x0D"
       "a\xE7\xE7\xE7\n",
       "00000006  E7", ", 3 characters printed as boxes (no character for byte E7 in code page 13 ×3)"},
      {"a page not built in", "\x1C.\x1Bt\x63\x80\x81\n", "00000005  80",
       ", 2 characters printed as boxes (no character in code page 99 (not built in) ×2)"},
      {"a byte that begins no UTF-8 character",
       "\x1C(C\x02\x00\x30\x02"
       "caf\xE9 x\n"s,
       "00000010  E9", ", 1 character printed as boxes (no character for byte E9 in UTF-8)"},
      {"a GBK code with no character", "\xFE\x89\n", "00000000  FE 89",
       ", 1 character printed as boxes (no character for bytes FE 89 in GBK)"},
      {"two kinds", "\x1C.\x1Bt\x0D\xE7\x1Bt\x31\x81\xE7\n", "00000005  E7",
       ", 2 characters printed as boxes (no character for byte 81 in code page 49, no character for byte E7 "
       "in "
       "code page 13)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string log = JobLog(c.bytes);
    EXPECT_EQ(Occurrences(log, ": a box is printed"), Occurrences(c.summary, "no character")) << log;
    EXPECT_NE(log.find("\n" + c.line), std::string::npos) << log;
    EXPECT_NE(log.find(" bytes" + c.summary + "\n"), std::string::npos) << log;
  }
  // A whole job without a box says nothing of boxes.
  const std::string clean = JobLog(
      "\x1C.\x1Bt\x0D"
      "\xD5 4,30\n");
  EXPECT_EQ(clean.find("box"), std::string::npos) << clean;
  EXPECT_NE(clean.find("text \"€ 4,30\""), std::string::npos) << clean;
}

TEST(NoCharacterTest, ACharacterNoFontDrawsIsNamedByItsCodePoint) {
  const std::string log = JobLog(
      "\x1C.\x1Bt\x10"
      "caf\xE9 \xE9\n",
      [](char32_t code, int w, int h, Bitmap& cell) {
        cell = Bitmap(w, h);
        return code != U'é';
      });
  EXPECT_EQ(Occurrences(log, "no shape for U+00E9 é in the fonts: a box is printed"), 1) << log;
  EXPECT_NE(log.find("2 characters printed as boxes (no shape for U+00E9 é in the fonts ×2)"),
            std::string::npos)
      << log;
}

// The edges of a box-drawing cell: which dots of its middle rows or
// columns are set where it meets its neighbours.
enum class Edge { None, Light, Heavy, Double, Other };
Edge EdgeOf(const Bitmap& cell, bool vertical, int at) {
  const int length = vertical ? cell.Height() : cell.Width(), mid = length / 2;
  std::set<int> on;
  for (int i = 0; i < length; ++i)
    if (vertical ? cell.Get(at, i) : cell.Get(i, at)) on.insert(i - mid);
  if (on.empty()) return Edge::None;
  if (on == std::set<int>{-1, 0}) return Edge::Light;
  if (on == std::set<int>{-2, -1, 0, 1}) return Edge::Heavy;
  if (on == std::set<int>{-3, -2, 1, 2}) return Edge::Double;
  return Edge::Other;
}

// Groups of touching dots.
int Pieces(const Bitmap& b) {
  std::vector<int> seen(static_cast<size_t>(b.Width()) * b.Height(), 0);
  int pieces = 0;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      if (!b.Get(x, y) || seen[static_cast<size_t>(y) * b.Width() + x]) continue;
      ++pieces;
      std::vector<std::pair<int, int>> todo{{x, y}};
      seen[static_cast<size_t>(y) * b.Width() + x] = 1;
      while (!todo.empty()) {
        const auto [cx, cy] = todo.back();
        todo.pop_back();
        for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
          const int nx = cx + dx, ny = cy + dy;
          if (!b.Get(nx, ny) || seen[static_cast<size_t>(ny) * b.Width() + nx]) continue;
          seen[static_cast<size_t>(ny) * b.Width() + nx] = 1;
          todo.emplace_back(nx, ny);
        }
      }
    }
  return pieces;
}

TEST(BoxDrawingTest, EveryLineMeetsItsNeighbourInTheMiddleOfTheEdge) {
  for (const auto& [cw, ch] : {std::pair{kFontAWidth, kFontAHeight}, {kFontBWidth, kFontBHeight}}) {
    for (char32_t c = 0x2500; c < 0x2570; ++c) {
      const bool dashed = (c >= 0x2504 && c <= 0x250B) || (c >= 0x254C && c <= 0x254F);
      if (dashed) continue;
      Bitmap cell(cw, ch);
      ASSERT_TRUE(DrawRule(cell, 0, 0, c, cw, ch, 1, 1)) << Utf8(c);
      for (const auto& [vertical, at] : {std::pair{true, 0}, {true, cw - 1}, {false, 0}, {false, ch - 1}})
        EXPECT_NE(EdgeOf(cell, vertical, at), Edge::Other) << Utf8(c) << " " << cw << "×" << ch;
    }
  }
  // The weights the names give, on the edges: left, right, top, bottom.
  struct Case {
    char32_t c;
    Edge left, right, top, bottom;
    int pieces;
  };
  using enum Edge;
  const Case cases[] = {
      {U'─', Light, Light, None, None, 1},     {U'═', Double, Double, None, None, 2},
      {U'║', None, None, Double, Double, 2},   {U'╔', None, Double, None, Double, 2},
      {U'╝', Double, None, Double, None, 2},   {U'╬', Double, Double, Double, Double, 4},
      {U'╦', Double, Double, None, Double, 3}, {U'╪', Double, Double, Light, Light, 1},
      {U'╫', Light, Light, Double, Double, 1}, {U'╟', None, Light, Double, Double, 2},
      {U'╒', None, Double, None, Light, 1},    {U'╓', None, Light, None, Double, 1},
      {U'╤', Double, Double, None, Light, 2},  {U'╥', Light, Light, None, Double, 1},
      {U'┏', None, Heavy, None, Heavy, 1},     {U'┿', Heavy, Heavy, Light, Light, 1},
      {U'╴', Light, None, None, None, 1},      {U'╭', None, Light, None, Light, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.c));
    Bitmap cell(kFontAWidth, kFontAHeight);
    DrawRule(cell, 0, 0, c.c, kFontAWidth, kFontAHeight, 1, 1);
    EXPECT_EQ(EdgeOf(cell, true, 0), c.left);
    EXPECT_EQ(EdgeOf(cell, true, kFontAWidth - 1), c.right);
    EXPECT_EQ(EdgeOf(cell, false, 0), c.top);
    EXPECT_EQ(EdgeOf(cell, false, kFontAHeight - 1), c.bottom);
    EXPECT_EQ(Pieces(cell), c.pieces);
  }
  // A rounded corner is round: nothing where a square one has its corner.
  Bitmap round(kFontAWidth, kFontAHeight), square(kFontAWidth, kFontAHeight);
  DrawRule(round, 0, 0, U'╭', kFontAWidth, kFontAHeight, 1, 1);
  DrawRule(square, 0, 0, U'┌', kFontAWidth, kFontAHeight, 1, 1);
  EXPECT_TRUE(square.Get(kFontAWidth / 2 - 1, kFontAHeight / 2 - 1));
  EXPECT_FALSE(round.Get(kFontAWidth / 2 - 1, kFontAHeight / 2 - 1));
}

TEST(BoxDrawingTest, BoxesOnThePaperAreClosedLines) {
  // Rows touching (ESC 3 0), in PC437; spaces inside.
  struct Case {
    const char* name;
    std::vector<std::string_view> rows;
    int pieces;
  };
  const Case cases[] = {
      // Double lines: the outer ring and one inside each of four cells.
      {"double",
       {"\xC9\xCD\xCB\xCD\xBB", "\xBA \xBA \xBA", "\xCC\xCD\xCE\xCD\xB9", "\xBA \xBA \xBA",
        "\xC8\xCD\xCA\xCD\xBC"},
       5},
      // Double uprights and single rules: all one.
      {"mixed",
       {"\xD6\xC4\xD2\xC4\xB7", "\xBA \xBA \xBA", "\xC7\xC4\xD7\xC4\xB6", "\xD3\xC4\xD0\xC4\xBD"},
       1},
      // Single uprights and double rules: all one.
      {"mixed the other way", {"\xD5\xCD\xD1\xCD\xB8", "\xB3 \xB3 \xB3", "\xD4\xCD\xCF\xCD\xBE"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = "\x1C.\x1B\x33\x00"s;
    for (std::string_view row : c.rows) bytes += std::string(row) + "\n";
    for (const char* font : {"\x1BM\x00", "\x1BM\x01", "\x1D!\x11"}) {
      SCOPED_TRACE(ShortHex(font));
      Printed p(std::string(font, 3) + bytes, ShapedModel());
      EXPECT_EQ(Pieces(p.Paper()), c.pieces);
      EXPECT_EQ(p.model.counters().boxes, 0);
    }
  }
  // What an encoder sends for € and its boxes prints them all.
  Printed encoder(ReadFile(kData / "euro-and-boxes.bin"), ShapedModel());
  EXPECT_EQ(encoder.model.counters().boxes, 0);
}

TEST(ShiftJisTest, FsCSelectsShiftJisForJapaneseText) {
  // As ReceiptLine sends a Japanese receipt.
  std::vector<std::pair<char32_t, bool>> asked;
  VirtualPrinter printer;
  printer.SetGlyphShapes([](char32_t, int w, int h, Bitmap& cell) {
    cell = Bitmap(w, h);
    return true;
  });
  printer.SetHanziShapes([&](char32_t code, bool japanese, Bitmap& cell) {
    asked.emplace_back(code, japanese);
    cell = Bitmap(kHanziSize, kHanziSize);
    cell.Set(0, 0);
    return true;
  });
  {
    Session s(printer, "receiptline");
    s.Feed(ReadFile(kData / "shift-jis.bin"));
  }
  std::string log;
  for (const std::string& line : printer.LogFrom(0, nullptr)) log += line + "\n";
  std::istringstream expected(ReadFile(kData / "shift-jis.txt"));
  for (std::string line; std::getline(expected, line);)
    EXPECT_NE(log.find("text \"" + line + "\""), std::string::npos) << line << "\n" << log;
  EXPECT_EQ(log.find("box"), std::string::npos) << log;
  ASSERT_FALSE(asked.empty());
  for (const auto& [code, japanese] : asked) EXPECT_TRUE(japanese) << Utf8(code);
  // The yen sign of ESC R 8 and the rules of the Katakana page between.
  EXPECT_NE(log.find("text \"¥150\""), std::string::npos) << log;
  EXPECT_NE(log.find("text \"╭────"), std::string::npos) << log;

  // FS C 0 gives back GBK, which Chinese mode turns on and off; Shift JIS
  // reads double bytes either way, and its single bytes A1 … DF are
  // half-width katakana.
  struct Case {
    std::string_view bytes;
    const char* text;
  };
  const Case cases[] = {
      {"\x1C\x43\x01\x82\xA0"sv, "あ"},      {"\x1C\x43\x31\x1C.\x82\xA0"sv, "あ"},
      {"\x1C\x43\x02\xB1\xB2"sv, "ｱｲ"},      {"\x1C\x43\x01\x1C\x43\x00\xB2\xE2"sv, "测"},
      {"\x1C\x43\x01\x1B@\xB2\xE2"sv, "测"}, {"\x1C\x43\x30\x1C.\xB2\xE2"sv, "▓Γ"},
  };
  for (const Case& c : cases) {
    Decoder d;
    Model m = ShapedModel();
    std::string text;
    auto sink = [&](const Event& e) {
      if (e.op == Op::Text) text += m.TextToUtf8(e.bytes);
      m.Apply(e);
    };
    d.Feed(c.bytes, sink);
    d.Finish(sink);
    EXPECT_EQ(text, c.text) << ShortHex(c.bytes);
    EXPECT_EQ(m.counters().boxes, 0) << ShortHex(c.bytes);
  }
}

TEST(RandomBytesTest, TheJobAfterThemPrintsWhole) {
  // A receipt printed alone, and after a job of random bytes: the second
  // ends with the same paper.
  const std::string receipt = "\x1B@\x1B\x61\x01\x1D!\x11SHOP\n\x1D!\x00\x1B\x61\x00Tea    2,10\n\x1DV\x00"s;
  auto lastPage = [&](const std::string& before) {
    VirtualPrinter printer;
    Bitmap last;
    printer.SetPageSink([&](const Bitmap& page, int, bool cut) {
      if (cut) last = page;
      return std::string();
    });
    if (!before.empty()) Session(printer, "random").Feed(before);
    Session(printer, "receipt").Feed(receipt);
    return last;
  };
  std::mt19937 random(39);
  std::string noise(256 * 1024, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  const Bitmap alone = lastPage(""), after = lastPage(noise);
  ASSERT_GT(alone.Count(), 100u);
  ASSERT_GE(after.Height(), alone.Height());
  EXPECT_EQ(after.Rows(after.Height() - alone.Height(), after.Height()), alone);
}
}  // namespace
