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
  // Reversed, the black cell leans with its character, dot for dot.
  EXPECT_EQ(Printed("\x1C.\x1D\x42\x01\x1B\x34\x01HH\n"sv).Paper().Count(),
            Printed("\x1C.\x1D\x42\x01HH\n"sv).Paper().Count());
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

// The text under the bars is what the bars carry: a wrong check digit is
// refused in EAN-8 as in EAN-13 and UPC-A, and GS1 codes show their
// application identifiers in brackets.
TEST(ShopSoftwareTest, BarcodeTextIsWhatTheBarsCarry) {
  for (const std::string_view wrong : {"\x1Dk\x44\x08"
                                       "96385075"sv,
                                       "\x1Dk\x43\x0D"
                                       "3130630574614"sv,
                                       "\x1Dk\x41\x0C"
                                       "036000291453"sv}) {
    const Printed p(wrong);
    EXPECT_EQ(p.model.counters().barcodes, 0) << ShortHex(wrong);
    EXPECT_NE(p.notes.back().find("not printed"), std::string::npos) << p.notes.back();
  }
  EXPECT_EQ(Printed("\x1Dk\x44\x08"
                    "96385075"sv)
                .notes.back(),
            ", height 162, module 3: not printed (check digit 5, expected 4)");

  // The rows of a line of text down to the last dot of the paper (short of
  // the bars above), from the first dot to the last.
  auto textRow = [](const Bitmap& paper) {
    int bottom = paper.Height();
    while (bottom > 0 && paper.Rows(bottom - 1, bottom).Count() == 0) --bottom;
    const Bitmap band = paper.Rows(bottom - kFontAHeight * 3 / 4, bottom);
    int left = band.Width(), right = 0;
    for (int y = 0; y < band.Height(); ++y)
      for (int x = 0; x < band.Width(); ++x)
        if (band.Get(x, y)) left = std::min(left, x), right = std::max(right, x + 1);
    Bitmap out(std::max(0, right - left), band.Height());
    out.Draw(band, -left, 0);
    return out;
  };
  const std::string text = "\x1C.(01)09501101530003\n";
  const Bitmap expected = textRow(Printed(text).Paper());
  for (const std::string_view code : {"\x1Dk\x4A\x10"
                                      "0109501101530003"sv,
                                      "\x1Dk\x4B\x0D"
                                      "0950110153000"sv,
                                      "\x1Dk\x4C\x0E"
                                      "09501101530003"sv}) {
    const Printed p("\x1DH\x02\x1Dh\x30"s + std::string(code));
    ASSERT_EQ(p.model.counters().barcodes, 1) << ShortHex(code) << p.notes.back();
    EXPECT_EQ(textRow(p.Paper()), expected) << ShortHex(code);
  }
}

// MaxiCode has one size, 28.14 × 26.91 mm: 225 × 215 dots at 8 a millimetre.
TEST(ShopSoftwareTest, MaxiCodePrintsAtItsNominalSize) {
  const Printed p(
      "\x1D(k\x03\x00\x32\x41\x34\x1D(k\x10\x00\x32\x50\x30maxicode data\x1D(k\x03\x00\x32\x51\x30"sv);
  ASSERT_EQ(p.model.counters().barcodes, 1) << p.notes.back();
  int left = p.Paper().Width(), right = 0, top = p.Paper().Height(), bottom = 0;
  for (int y = 0; y < p.Paper().Height(); ++y)
    for (int x = 0; x < p.Paper().Width(); ++x)
      if (p.Paper().Get(x, y)) {
        left = std::min(left, x), right = std::max(right, x + 1);
        top = std::min(top, y), bottom = std::max(bottom, y + 1);
      }
  EXPECT_NEAR(right - left, 225, 8);
  EXPECT_NEAR(bottom - top, 215, 8);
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

TEST(ShopSoftwareTest, Utf8SelectedWithFsParenCPrintsItsCharacters) {
  const std::string bytes = Fixture("utf8.bin");
  // The log reads the text as the printer does.
  Model model;
  std::vector<std::string> texts;
  Decoder d;
  auto sink = [&](const Event& e) {
    if (e.op == Op::Text) texts.push_back(model.TextToUtf8(e.bytes));
    model.Apply(e);
  };
  d.Feed(bytes, sink);
  d.Finish(sink);
  EXPECT_EQ(texts, std::vector<std::string>{"Café crème"});
  EXPECT_TRUE(model.standard().utf8);
  // Each character is one cell, whatever chunks its bytes come in: "é" is
  // asked for by its code point, never as GBK.
  for (size_t chunk : {size_t{0}, size_t{1}, size_t{3}}) {
    Model m;
    std::vector<char32_t> asked;
    m.SetGlyphShapes([&](char32_t code, int w, int h, Bitmap& cell) {
      asked.push_back(code);
      cell = Bitmap(w, h);
      return true;
    });
    Decoder dd;
    auto apply = [&](const Event& e) { m.Apply(e); };
    const size_t step = chunk ? chunk : bytes.size();
    for (size_t at = 0; at < bytes.size(); at += step)
      dd.Feed(std::string_view(bytes).substr(at, step), apply);
    dd.Finish(apply);
    EXPECT_EQ(asked, (std::vector<char32_t>{U'é', U'è'})) << chunk;
  }
  // Chinese characters in UTF-8 take the double-byte cell; ESC @ ends UTF-8.
  const Printed wide("\x1C(C\x02\x00\x30\x02中\n"s);
  EXPECT_EQ(wide.Paper(), Printed("\xD6\xD0\n"sv).Paper());
  EXPECT_FALSE(Printed("\x1C(C\x02\x00\x30\x02\x1B@"sv).model.standard().utf8);
}

TEST(ShopSoftwareTest, CommandsOfOtherPrintersAreTakenWithTheirParameters) {
  // Each decodes whole: nothing of it reaches the paper.
  const std::vector<std::pair<std::string_view, std::string>> cases = {
      {"\x1C(C\x02\x00\x30\x01"sv, "character encoding: one byte (code page)"},
      {"\x1C(C\x02\x00\x30\x32"sv, "character encoding: UTF-8"},
      {"\x1C(C\x03\x00\x3C\x00\x14"sv, "font priority 0 (one font for each script built in)"},
      {"\x1C(A\x02\x00\x30\x00"sv, "Chinese character font 0 (one font built in)"},
      {"\x1C\x43\x01"sv, "Kanji code system Shift JIS"},
      {"\x1Dr\x01"sv, "status query (GS r): paper sensors"},
      {"\x1Dr\x32"sv, "status query (GS r): drawer"},
      {"\x1Dx\x00"sv, "GS x 0 (a setting that prints nothing)"},
      {"\x1DZ\x02"sv, "2-D code type QR code"},
      {"\x1BZ\x00L\x06\x03\x00"
       "abc"sv,
       "2-D code (ESC Z): 3 bytes \"abc\", v 0, r 76, k 6"},
      {"\x1By"sv, "unknown command ESC y (skipped)"},
      {"\x1D\x7E"sv, "unknown command GS ~ (skipped)"},
  };
  for (const auto& [bytes, expected] : cases) {
    const auto events = Decode(std::string(bytes));
    ASSERT_EQ(events.size(), 1u) << expected;
    EXPECT_EQ(events[0].description, expected);
    if (events[0].op != Op::UnknownCommand && bytes[1] != 'Z') {
      EXPECT_EQ(Printed(bytes).Paper().Count(), 0u) << expected;
    }
  }
}

TEST(ShopSoftwareTest, GsRIsAnsweredAsThePrinterStands) {
  const std::string bytes = Fixture("gs-r.bin");
  EXPECT_EQ(Printed(bytes).replies, std::string("\x00\x00", 2));
  Model nearEnd(576, Conditions(PrinterState::PaperNearEnd));
  EXPECT_EQ(Printed(bytes, std::move(nearEnd)).replies, std::string("\x03\x00", 2));
  Model silent(576, Conditions(PrinterState::Silent));
  EXPECT_EQ(Printed(bytes, std::move(silent)).replies, "");
}

TEST(ShopSoftwareTest, PowerOnStateServesSingleBytePrinterSoftware) {
  // "crème" in WPC1252 from software that never sends FS .: Chinese mode
  // reads è and m as one character; with it off at power-on, as sent.
  const std::string bytes = Fixture("code-page-16.bin");
  auto text = [&](Model m) {
    std::string out;
    Decoder d;
    auto sink = [&](const Event& e) {
      if (e.op == Op::Text) out += m.TextToUtf8(e.bytes);
      m.Apply(e);
    };
    d.Feed(bytes, sink);
    return out;
  };
  EXPECT_NE(text(Model()), "crème");
  Model single;
  single.SetPowerOn(false, 0);
  EXPECT_EQ(text(std::move(single)), "crème");
  // The code page is the power-on one until ESC t, and again after ESC @.
  Model page;
  page.SetPowerOn(false, 16);
  EXPECT_EQ(page.TextToUtf8("\xE8"), "è");
  EXPECT_EQ(Printed("\x1Bt\x02\x1B@"sv, std::move(page)).model.standard().codePage, 16);
}

TEST(ShopSoftwareTest, EveryFixtureDecodesWithoutAnUnknownByte) {
  for (const auto& entry : std::filesystem::directory_iterator(kShop)) {
    if (entry.path().extension() != ".bin") continue;
    SCOPED_TRACE(entry.path().filename().string());
    const std::string bytes = ReadFile(entry.path());
    for (const auto& e : Decode(bytes)) {
      EXPECT_NE(e.op, Op::Unknown) << e.description;
      EXPECT_NE(e.op, Op::UnknownCommand) << e.description;
      EXPECT_NE(e.op, Op::Truncated) << e.description;
    }
    EXPECT_EQ(Decode(bytes, 1), Decode(bytes));
  }
}
}  // namespace
