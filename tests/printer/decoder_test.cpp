// The decoder against the bytes printset's own builders make: each decodes
// to the expected commands with their parameters, whole or in pieces, and
// nothing is skipped.
#include <gtest/gtest.h>

#include <random>

#include "commands/actions.h"
#include "commands/parameters.h"
#include "commands/speed.h"
#include "demos/blackmark.h"
#include "demos/led.h"
#include "demos/status.h"
#include "nvlogo/geometry.h"
#include "nvlogo/nvcommands.h"
#include "printer/model.h"
#include "tests/printer/printer_support.h"

using namespace printset;

using namespace vptest;

namespace {
// One input: a name for the trace, the bytes, and the descriptions expected, one per decoded
// event, in order.
struct Case {
  const char* name;
  ByteString bytes;
  // A trailing '*' matches any rest of the description.
  std::vector<std::string> expected;
};

// With a trailing '*', rfind(x, 0) == 0 tests whether actual starts with the part before the star.
// So "text *" matches "text \"abc\"". Without a star the strings must be equal, so an empty
// expected matches only an empty actual.
bool Matches(const std::string& expected, const std::string& actual) {
  if (!expected.empty() && expected.back() == '*')
    return actual.rfind(expected.substr(0, expected.size() - 1), 0) == 0;
  return expected == actual;
}

// Gives the same bytes as the golden test's Pattern: (i * 37 + seed) mod 251, always within
// 0..250.
ByteString Pattern(size_t n, int seed) {
  ByteString out(n, '\0');
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<char>((i * 37 + seed) % 251);
  return out;
}

// Pairs the bytes each printset builder produces with the descriptions the decoder must give them.
// Where a builder emits extra commands, those appear in the expected list as well.
std::vector<Case> BuilderCases() {
  // The NV logo cases below expect 168 × 56 dots from this 167 × 50 input.
  const RasterGeometry logo = ComputeGeometry(167, 50);
  const ByteString logoData = Pattern(static_cast<size_t>(logo.byteCount), 1);
  // The define case expects "xL=21;yL=7" and 168 × 56 dots. It sends 1176 bytes, which is 21 × 7 ×
  // 8.
  const DownloadSize dl = LimitDownloadSize(21, 7);
  MechanismTestOptions oneRow;
  oneRow.ownRange = true;
  // The expected text "0" in the one-row case comes from this value.
  oneRow.last = "0";
  return {
      {"speed 250", PrintSpeedCommand(PrintSpeed::Mm250), {"print speed 250 mm/s"}},
      {"speed 300", PrintSpeedCommand(PrintSpeed::Mm300), {"print speed 300 mm/s"}},
      {"auto disconnect off", AutoDisconnectOffCommand(), {"auto disconnect mode off"}},
      {"print H", PrintHCommand(), {"print H", "print and feed 6 lines"}},
      {"H parameter A", HParameterCommand(0x0A), {"H parameter T = 10"}},
      {"code page 44",
       CodePageCommand(44),
       {"code page t = 44", "print and line feed", "print and line feed"}},
      {"code page print",
       CodePagePrintCommand(),
       {"initialise printer", "Chinese character mode off", "print mode: normal", "text *",
        "print and line feed", "print and line feed", "print mode: double height, double width", "text *",
        "print and line feed", "initialise printer", "feed 72 units, cut paper (full)",
        "Chinese character mode on"}},
      {"baud 38400", SerialBaudCommand(3), {"serial baud rate 38400 bps (code 3)"}},
      {"baud 2400", SerialBaudCommand(6), {"serial baud rate 2400 bps (code 6)"}},
      {"density light", DensityCommand(Density::Light), {"print density light"}},
      {"density normal", DensityCommand(Density::Normal), {"print density normal"}},
      {"density dark", DensityCommand(Density::Dark), {"print density dark"}},
      {"line feed on", AutoLineFeedCommand(Switch::On), {"automatic line feed on"}},
      {"line feed off", AutoLineFeedCommand(Switch::Off), {"automatic line feed off"}},
      {"buzzer on", BuzzerCommand(Switch::On), {"buzzer on"}},
      {"buzzer off", BuzzerCommand(Switch::Off), {"buzzer off"}},
      {"reprint on", ReprintCommand(Switch::On), {"reprint on"}},
      {"reprint off", ReprintCommand(Switch::Off), {"reprint off"}},
      {"emulation ESC/POS", EmulationCommand(Emulation::EscPos), {"emulation EPSON ESC/POS"}},
      {"emulation STAR", EmulationCommand(Emulation::Star), {"emulation STAR(Line/T)"}},
      {"small font on", SmallFontCommand(Switch::On), {"small font 9×17 on"}},
      {"small font off", SmallFontCommand(Switch::Off), {"small font 9×17 off"}},
      {"print test",
       PrintTestCommand(2, 36),
       {"initialise printer", "unidirectional printing off", "line spacing 14 units",
        "text \"HHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHH\"", "print and line feed",
        "text \"HHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHH\"", "print and line feed", "initialise printer",
        "print and feed 6 lines"}},
      {"cash drawer",
       CashDrawerCommand(),
       {"drawer pulse on pin 2, on 100 ms, off 100 ms", "carriage return"}},
      {"cutter", CutCommand(), {"feed 24 units, cut paper (partial)"}},
      {"mechanism test, one row",
       MechanismTestCommand(oneRow),
       {"initialise printer", "upside-down printing off", "unidirectional printing off", "justification left",
        "text \"0\"", "print and line feed", "Chinese character spacing: left 0, right 0",
        "bit image: 0 columns, 8-dot single density (m 0)", "text \"好F\"", "carriage return",
        "print and line feed", "Chinese print mode: double width, double height", "justification centre",
        "print and line feed", "text \"测试机芯完成\"", "print and feed 5 lines", "initialise printer"}},
      {"beeper", BeeperPromptCommand(3, 2), {"beeper: 3 beeps, time 2"}},
      {"NV logo print, main window", NvLogoPrintCommand(), {"NV logo print: image 1, normal size"}},
      {"NV logo download",
       NvLogoDownload(logo, logoData),
       {"initialise printer", "prefix 1D 54 (no parameter)", "NV logo store: 1 image 168 × 56 dots",
        "SOH (ignored)"}},
      {"NV logo print double height",
       NvLogoPrint(2),
       {"initialise printer", "justification centre", "prefix 1D 54 (no parameter)",
        "NV logo print: image 1, double height", "initialise printer"}},
      {"NV logo clear", NvLogoClear(), {"NV logo store: 1 image 8 × 8 dots (blank)", "SOH (ignored)"}},
      {"define downloaded image",
       DefineBitmapTextLine(dl) + DefineBitmap(dl, Pattern(1176, 2)),
       {"text \"xL=21;yL=7\"", "print and line feed", "downloaded image define: 168 × 56 dots"}},
      {"downloaded image four ways",
       PrintDownloadedFourWays(),
       {"downloaded image print: normal size", "downloaded image print: double width",
        "downloaded image print: double height", "downloaded image print: double width and height"}},
      {"downloaded image with name",
       PrintDownloadedWithName(),
       {"justification left", "downloaded image print: normal size", "print and line feed", "text \"velto\"",
        "print and line feed"}},
      {"black mark print start +10 mm",
       BlackMarkOffsetCommand(MarkPosition::PrintStart, FeedDirection::Forward, OffsetFromMillimetres(10)),
       {"prefix 1D 54 (no parameter)", "black-mark print start +57 units forward (10.05 mm)"}},
      {"black mark cut back 100 mm",
       BlackMarkOffsetCommand(MarkPosition::CutTear, FeedDirection::Backward, OffsetFromMillimetres(100)),
       {"prefix 1D 54 (no parameter)", "black-mark cut/tear position -567 units backward (100.02 mm)"}},
      {"feed to print start demo",
       FeedToPrintStartDemo(),
       {"text \"开始打印\"", "print and line feed", "text \"然后走纸到下一个起始打印位置\"",
        "print and feed 5 lines", "print and line feed", "prefix 1D 54 (no parameter)",
        "feed to the next black-mark print start", "carriage return"}},
      {"feed to cut demo",
       FeedToCutDemo(),
       {"text \"开始打印\"", "print and line feed", "text \"然后走纸到下一个切/撕纸位置\"",
        "print and feed 5 lines", "print and line feed", "prefix 1D 54 (no parameter)",
        "feed 13 units, cut paper (partial)"}},
      {"LED unit price", LightUnitPrice(), {"LED: light the unit-price lamp"}},
      {"LED total", LightTotal(), {"LED: light the total lamp"}},
      {"LED amount", ShowAmount("98765.43"), {"LED: show amount 98765.43"}},
      {"LED empty amount", ShowAmount(""), {"LED: show amount "}},
      {"LED clear", ClearScreen(), {"LED: clear screen"}},
      {"LED clear line", ClearCursorLine(), {"LED: clear cursor line"}},
      {"LED initialise", InitialiseLed(), {"initialise printer"}},
      {"status DLE EOT 1", StatusFamilyOfIndex(2).query, {"status query DLE EOT 1 (printer status)"}},
      {"status ESC v", StatusFamilyOfIndex(3).query, {"status query (ESC v)"}},
  };
}

// Checks the descriptions first; the ASSERT on the count stops the check before indexing past the
// end. It then requires each event's offset to equal the bytes before it and the joined bytes to
// equal the input, so that no byte is dropped, repeated or reordered.
void ExpectDecodes(const Case& c, const std::vector<Decoded>& events) {
  const std::vector<std::string> got = Descriptions(events);
  ASSERT_EQ(got.size(), c.expected.size()) << ::testing::PrintToString(got);
  for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(Matches(c.expected[i], got[i])) << i << ": " << got[i];
  // Every byte belongs to exactly one event, in order.
  std::string joined;
  for (const auto& e : events) {
    EXPECT_EQ(e.offset, joined.size());
    joined += e.bytes;
  }
  EXPECT_EQ(joined, c.bytes);
}

TEST(DecoderTest, EveryBuilderDecodesToItsCommands) {
  for (const Case& c : BuilderCases()) {
    SCOPED_TRACE(c.name);
    // Decodes all the bytes in one call.
    ExpectDecodes(c, Decode(c.bytes));
  }
}

// The same bytes must give the same events, with the same offsets and descriptions, whatever their
// division into pieces. A pending partial command must carry across Feed calls.
TEST(DecoderTest, ChunksOfAnySizeDecodeAsTheWhole) {
  // The fixed seed gives the same random cuts on every run.
  std::mt19937 random(12);
  for (const Case& c : BuilderCases()) {
    SCOPED_TRACE(c.name);
    const auto whole = Decode(c.bytes);
    EXPECT_EQ(Decode(c.bytes, 1), whole);
    EXPECT_EQ(Decode(c.bytes, 7), whole);
    // Random cuts.
    std::vector<Decoded> pieces;
    Decoder d;
    auto sink = [&](const Event& e) {
      // Records each event in the same shape as Decode's results, so the two vectors can be
      // compared directly.
      pieces.push_back({e.offset, std::string(e.bytes), e.op, Describe(e)});
    };
    // The last piece may be shorter than n, because substr stops at the end.
    for (size_t at = 0; at < c.bytes.size();) {
      const size_t n = std::uniform_int_distribution<size_t>(1, 40)(random);
      d.Feed(std::string_view(c.bytes).substr(at, n), sink);
      at += n;
    }
    // Finish emits whatever is still pending. Without it, a command left incomplete at the end
    // would produce no event.
    d.Finish(sink);
    EXPECT_EQ(pieces, whole);
  }
}

// The second argument to TestPageCopy is 2, so the raster image is expected twice. Every byte must
// belong to a known and complete command.
TEST(DecoderTest, ThePrintTestPageDecodesWithoutUnknownBytes) {
  const RasterGeometry g = ComputeGeometry(167, 49);
  // The image data is xBytes × 49 bytes, matching the geometry computed for height 49.
  const ByteString image = TestPageImagePart(g.xBytes, 49, Pattern(static_cast<size_t>(g.xBytes) * 49, 3));
  const ByteString copy = TestPageCopy(2, TestPage(image, 3));
  const auto events = Decode(copy, 5);
  std::vector<std::string> wanted = {"justification centre",
                                     "text \"2\"",
                                     "raster image: 168 × 49 dots, normal size",
                                     "NUL × 3 (ignored)",
                                     "print mode: font B",
                                     "cut paper (partial, one point left)",
                                     "print colour 1",
                                     "print mode: emphasised, double width",
                                     "text \"*** Completed ***\""};
  const auto got = Descriptions(events);
  // These are checked only for being present, not for their order or count.
  for (const auto& w : wanted) EXPECT_NE(std::find(got.begin(), got.end(), w), got.end()) << w;
  EXPECT_EQ(std::count(got.begin(), got.end(), "raster image: 168 × 49 dots, normal size"), 2);
  for (const auto& e : events) EXPECT_TRUE(e.op != Op::Unknown && e.op != Op::Truncated) << e.description;
  // The hanzi lines come out as the characters they are.
  EXPECT_NE(std::find(got.begin(), got.end(), "text \"啊阿埃挨哎唉哀皑癌蔼矮艾碍爱隘鞍氨安俺按暗\""),
            got.end());
}

// Bytes that belong to no command, and commands cut short, must still produce events that account
// for every byte.
TEST(DecoderTest, UnknownAndCutShortBytesAreReported) {
  const std::vector<Case> cases = {
      {"a DEL", Bytes({0x7F}), {"unknown byte"}},
      {"ESC and a byte it does not take", Bytes({0x1B, 0x7F}), {"unknown byte", "unknown byte"}},
      {"a lone ESC at the end", Bytes({0x1B}), {"truncated: command cut short after 1 byte"}},
      {"raster data cut short",
       Bytes({0x1D, 0x76, 0x30, 0x30, 0x02, 0x00, 0x02, 0x00, 0xFF}),
       {"truncated: GS v 0 cut short after 9 bytes"}},
      {"speed command cut short",
       Bytes({0x1F, 0x1B, 0x1F, 0x96, 0x01, 0x02}),
       {"truncated: 1F 1B 1F 96 cut short after 6 bytes"}},
      {"a configuration command with other fixed bytes",
       Bytes({0x1F, 0x1B, 0x1F, 0x96, 0x01, 0x02, 0x03, 0x11, 0x12, 0x99}),
       {"configuration command 0x96 (unknown form)", "SOH (ignored)", "unknown byte", "unknown byte",
        "unknown byte", "unknown byte", "text \"\\x99\""}},
      {"a display text without its CR",
       Bytes({0x1B, 'Q', 'A', '1', '2'}),
       {"truncated: ESC Q A cut short after 5 bytes"}},
      {"a raster header asking for 4 GB",
       Bytes({0x1D, 0x76, 0x30, 0x30, 0xFF, 0xFF, 0xFF, 0xFF, 0x0A}),
       {"GS v 0 asks for more than 16 MiB of data: header ignored", "print and line feed"}},
      {"an NV image header cut short",
       Bytes({0x1C, 0x71, 0x01, 0x15}),
       {"truncated: FS q cut short after 4 bytes"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectDecodes(c, Decode(c.bytes));
    // Feeding one byte at a time must give the same events as feeding all the bytes at once.
    EXPECT_EQ(Decode(c.bytes, 1), Decode(c.bytes));
  }
}

// A few hundred thousand random bytes, in random pieces, through decoder
// and model: nothing crashes, every byte is accounted for, and pieces
// decode as the whole.
TEST(DecoderTest, RandomBytesAreAllAccountedFor) {
  // A fixed seed keeps any failure reproducible.
  std::mt19937 random(20240512);
  ByteString bytes(300000, '\0');
  for (char& b : bytes) {
    // Mostly command bytes, so that headers and parameters get exercised.
    const int r = std::uniform_int_distribution<int>(0, 9)(random);
    // Values 0..2 out of 0..9 mean three bytes in ten are from 0x00..0x1F. The rest are any byte.
    b = static_cast<char>(r < 3 ? std::uniform_int_distribution<int>(0x00, 0x1F)(random)
                                : std::uniform_int_distribution<int>(0, 255)(random));
  }
  Model model(576);
  Decoder d;
  size_t seen = 0, events = 0;
  // The offset check proves the events are contiguous. Describe and Apply run on every event, so
  // that neither can crash on odd parameters.
  auto sink = [&](const Event& e) {
    EXPECT_EQ(e.offset, seen);
    seen += e.bytes.size();
    ++events;
    (void)Describe(e);
    model.Apply(e);
  };
  for (size_t at = 0; at < bytes.size();) {
    // Pieces of 1 to 3000 bytes, so some split a command and others hold many.
    const size_t n = std::uniform_int_distribution<size_t>(1, 3000)(random);
    d.Feed(std::string_view(bytes).substr(at, n), sink);
    at += n;
  }
  d.Finish(sink);
  EXPECT_EQ(seen, bytes.size());
  EXPECT_GT(events, 1000u);
  const auto whole = Decode(bytes);
  // Decoding the same bytes whole must yield as many events as the pieces did.
  EXPECT_EQ(whole.size(), events);
}
}  // namespace
