// Receipts as shop software sends them (tests/data/escpos/shop): each
// fixture once printed wrongly; the paper shows it right, dot for dot.
#include <gtest/gtest.h>
#include <zint.h>

#include <memory>

#include "printer/font.h"
#include "printer/model.h"
#include "tests/printer/printer_support.h"
#include "tests/support/files.h"

using namespace vptest;
using namespace std::string_literals;
using namespace std::string_view_literals;

namespace {
const std::filesystem::path kShop = std::filesystem::path(PRINTSET_SOURCE_DIR) / "tests/data/escpos/shop";

std::string Fixture(const char* name) { return ReadFile(kShop / name); }

std::string Replaced(std::string s, std::string_view from, std::string_view to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

// The columns from the first dot to the last in rows [top, bottom).
std::pair<int, int> DotColumns(const Bitmap& b, int top, int bottom) {
  int left = -1, right = -1;
  for (int x = 0; x < b.Width(); ++x)
    for (int y = top; y < std::min(bottom, b.Height()); ++y)
      if (b.Get(x, y)) {
        if (left < 0) left = x;
        right = x;
      }
  return {left, right};
}

TEST(ShopSoftwareTest, ItalicKeepsEveryDotOfTheUprightCharacters) {
  const std::string italic = Fixture("italic.bin");
  const Printed slanted(italic);
  const Printed upright(Replaced(italic, "\x1B\x34\x01"sv, "\x1B\x34\x00"sv));
  const double upCount = static_cast<double>(upright.Paper().Count());
  ASSERT_GT(upCount, 1000);
  EXPECT_NEAR(static_cast<double>(slanted.Paper().Count()), upCount, upCount * 0.03);
  EXPECT_NE(slanted.Paper(), upright.Paper());
  // The top of the "H" leans right of where it stands upright.
  const auto top = DotColumns(slanted.Paper(), 0, 4), uprightTop = DotColumns(upright.Paper(), 0, 4);
  EXPECT_GT(top.second, uprightTop.second);
}

// The first row of the bars of a barcode printed alone, with module 1.
Bitmap BarRow(const std::string& bytes) {
  const Printed p("\x1Dw\x01\x1Dh\x08"s + bytes);
  Bitmap row(p.Paper().Width(), 1);
  row.Draw(p.Paper(), 0, 0);
  return row;
}

// Zint's one-module row of the same data.
Bitmap ZintRow(int symbology, const std::string& data) {
  std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> s(ZBarcode_Create(), ZBarcode_Delete);
  s->symbology = symbology;
  s->scale = 0.5f;
  EXPECT_LT(ZBarcode_Encode_and_Buffer(s.get(), reinterpret_cast<const unsigned char*>(data.data()),
                                       static_cast<int>(data.size()), 0),
            ZINT_ERROR);
  Bitmap row(s->bitmap_width, 1);
  for (int x = 0; x < s->bitmap_width; ++x)
    if (s->bitmap[static_cast<size_t>(x) * 3] < 128) row.Set(x, 0);
  return row;
}

TEST(ShopSoftwareTest, Code128KeepsTheCodeSetsTheDataAsksFor) {
  // Set B throughout: start, 15 characters, check, stop: 200 modules of 2 dots.
  const Printed p(Fixture("code128-set-b.bin"));
  const auto bars = DotColumns(p.Paper(), 0, 40);
  EXPECT_EQ(bars.second - bars.first + 1, 200 * 2);
  EXPECT_EQ(p.model.counters().barcodes, 1);
  // The same bars as Zint draws them in the one set, dot for dot.
  struct Case {
    std::string sent;
    int symbology;
    std::string zint;
  };
  const Case cases[] = {
      {"{BINV-2026-000123", BARCODE_CODE128B, "INV-2026-000123"},
      {"{Bab 12 {{x}", BARCODE_CODE128B, "ab 12 {x}"},
      {"{C\x0C\x22\x38\x4E", BARCODE_CODE128, "12345678"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent);
    const Bitmap expected = ZintRow(c.symbology, c.zint);
    const Bitmap printed = BarRow("\x1Dk\x49"s + static_cast<char>(c.sent.size()) + c.sent);
    const auto at = DotColumns(printed, 0, 1);
    ASSERT_GE(at.first, 0);
    Bitmap cut(expected.Width(), 1);
    cut.Draw(printed, -at.first, 0);
    EXPECT_EQ(cut, expected);
  }
}

TEST(ShopSoftwareTest, Ean13WithTwelveDigitsShowsItsCheckDigit) {
  const std::string twelve = Fixture("ean13-12-digits.bin");
  const Printed sent(twelve);
  const Printed whole(Replaced(twelve,
                               "\x0C"
                               "313063057461"sv,
                               "\x0D"
                               "3130630574613"sv));
  ASSERT_EQ(sent.model.counters().barcodes, 1);
  EXPECT_EQ(sent.Paper(), whole.Paper());
}

TEST(ShopSoftwareTest, KatakanaLineGraphicsRuleAJoinedBox) {
  // Three lines, 24 dots apart: a box of 12 cells.
  const Printed p(Fixture("katakana-rules.bin"));
  const Bitmap& paper = p.Paper();
  const int w = 12 * kFontAWidth, mid = kFontAHeight / 2;
  for (int x = kFontAWidth / 2; x < w - kFontAWidth / 2; ++x) {
    EXPECT_TRUE(paper.Get(x, mid)) << "top rule at " << x;
    EXPECT_TRUE(paper.Get(x, 2 * kFontAHeight + mid)) << "bottom rule at " << x;
  }
  for (int y = mid; y < 2 * kFontAHeight + mid; ++y) {
    EXPECT_TRUE(paper.Get(kFontAWidth / 2, y)) << "left rule at " << y;
    EXPECT_TRUE(paper.Get(w - kFontAWidth / 2, y)) << "right rule at " << y;
  }
  Printed page1("\x1C.\x1Bt\x01"sv);
  EXPECT_EQ(page1.model.TextToUtf8("\x98\x95\x99\x96\x80\x87"), "┌─┐│▁█");
}

// The rows the Chinese characters after "Ab" take on the paper.
int HanziRows(const Bitmap& paper) {
  const int from = 2 * 2 * kFontAWidth;  // "Ab", double width or not: past both
  int top = paper.Height(), bottom = -1;
  for (int y = 0; y < paper.Height(); ++y)
    for (int x = from; x < from + 2 * kHanziSize; ++x)
      if (paper.Get(x, y)) top = std::min(top, y), bottom = std::max(bottom, y);
  return bottom - top + 1;
}

TEST(ShopSoftwareTest, ChineseCharactersTakeTheSizeOfGsExclamation) {
  const std::string bytes = Fixture("hanzi-double-height.bin");
  // Double height: more than a single cell high, as "Ab" beside them.
  EXPECT_GT(HanziRows(Printed(bytes).Paper()), kHanziSize + kHanziSize / 2);
  // FS ! after GS ! sets them alone again: the last command counts.
  EXPECT_LE(HanziRows(Printed(Replaced(bytes, "Ab"sv,
                                       "\x1C!\x00"
                                       "Ab"sv))
                          .Paper()),
            kHanziSize);
}

TEST(ShopSoftwareTest, EightDotBitImagesPrintEachBitThreeDotsHigh) {
  const Printed p(Fixture("bit-image-8-dot.bin"));
  // 0xAA: bits on, off, on, … from the top; single density: 2 dots wide.
  for (int x = 0; x < 16; ++x)
    for (int y = 0; y < 24; ++y) EXPECT_EQ(p.Paper().Get(x, y), (y / 3) % 2 == 0) << x << "," << y;
  EXPECT_FALSE(p.Paper().Get(16, 0));
}

TEST(ShopSoftwareTest, QrErrorCorrectionOutOfRangeIsRefused) {
  const std::string bytes = Fixture("qr-level-out-of-range.bin");
  const Printed p(bytes);
  EXPECT_EQ(p.model.standard().symbol.qrLevel, 'M');
  EXPECT_EQ(Descriptions(Decode(bytes)).back(), "QR code error correction: invalid value 52 (ignored)");
}

TEST(ShopSoftwareTest, LegacyCutsCut) {
  const std::string bytes = Fixture("legacy-cuts.bin");
  const Printed p(bytes);
  EXPECT_EQ(p.model.counters().partialCuts, 2);
  EXPECT_EQ(p.model.paper().Cuts().size(), 2u);
  EXPECT_EQ(p.model.counters().unknownBytes, 0);
  EXPECT_EQ(Descriptions(Decode(bytes)).back(), "cut paper (partial, ESC m)");
}
}  // namespace
