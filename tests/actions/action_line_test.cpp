/*
 * Tests that an action's values become command-line words and read back unchanged. For every
 * action not delivered as a window, Sample picks values that reach each choice item over several
 * variants. Those values are parsed, written as words, read back, and compared as values, words
 * and built bytes. A second test feeds window-style Values (typed codes, a comma separator,
 * awkward text) through ActionWords and WordsLine and checks the line or its error. The last two
 * tests pin WordsLine's quoting and refusals and PathFromFolder's relative paths.
 */
#include "actions/action_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>

#include "actions/words.h"
#include "core/bytes.h"
#include "core/errors.h"
#include "tests/support/files.h"

using namespace printset;

namespace {
// A 24-bit bitmap of w x h, a dark diagonal on white.
void WriteBitmap(const std::filesystem::path& path, int w, int h) {
  // Each pixel row is padded to a multiple of 4 bytes: for w = 40, the 120 bytes already are; for
  // w = 5, the 15 bytes round up to 16.
  const int row = (w * 3 + 3) / 4 * 4;
  // The 54 bytes of headers (14 of file header, 40 of info header) come before the pixels, and
  // everything starts as zero until set.
  std::string file(54 + row * h, '\0');
  // Writes v little-endian into n bytes starting at `at`.
  auto put = [&](size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) file[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  file[0] = 'B';
  file[1] = 'M';
  // These writes fill the header fields: file size, pixel offset 54, info header size 40, width,
  // height, one plane and 24 bits per pixel.
  put(2, static_cast<uint32_t>(file.size()), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, static_cast<uint32_t>(w), 4);
  put(22, static_cast<uint32_t>(h), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  // The height is positive, so rows are stored bottom-up; pixels where x == y are black and the
  // rest white, whichever way up the picture is.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) put(54 + y * row + x * 3, x == y ? 0x000000 : 0xFFFFFF, 3);
  std::ofstream(path, std::ios::binary) << file;
}

// Each parameter given by name with a value the checks take: the choice
// items in turn with `variant`, a range's ends, a file, a flag on.
std::vector<std::pair<std::string, std::string>> Sample(const Action& a, size_t variant,
                                                        const std::string& file) {
  std::vector<std::pair<std::string, std::string>> named;
  for (const Parameter& p : a.parameters) {
    std::string v;
    if (!p.items.empty()) {
      // The modulo cycles through the items: with 3 items, variants 0, 1 and 2 pick items 0, 1 and
      // 2, and a fourth variant would wrap to 0.
      v = p.items[variant % p.items.size()].value;
    } else if (p.kind == ParamKind::Integer) {
      // Even variants take the range's max and odd ones its min, so both ends are tried.
      v = std::to_string(static_cast<long long>(variant % 2 ? p.min : p.max));
    } else if (p.kind == ParamKind::Decimal) {
      v = variant % 2 ? "0.5" : std::to_string(p.max);
    } else if (p.kind == ParamKind::File) {
      v = file;
    } else if (p.kind == ParamKind::Flag) {
      v = variant % 2 ? "off" : "on";
    } else {
      // Any other kind gets text with a space or a leading '#', which, as the led-amount cases
      // show, a line has to quote.
      v = variant % 2 ? "1 2" : "#3";
    }
    named.emplace_back(p.name, v);
  }
  // A parameter given only beside another's value gets that value.
  for (const Parameter& p : a.parameters)
    if (!p.onlyWithName.empty())
      for (auto& [name, value] : named)
        if (name == p.onlyWithName) value = p.onlyWithValue;
  return named;
}

// Turns a build failure into its message, so two builds that raise the same text compare equal
// instead of ending the test.
std::string Bytes(const Action& a, const Values& v) {
  try {
    return HexDump(a.build(v));
  } catch (const std::exception& e) {
    return std::string("raised: ") + e.what();
  }
}
}  // namespace

// words -> values -> words -> values, for every row and every item of its
// choices: the same values, the same words and the same bytes.
TEST(ActionLine, EveryRowReadsBackAsTheSameValuesAndBytes) {
  // The picture's name holds a space, so its word must be quoted and read back whole.
  TempDir dir("action-line");
  const std::string picture = (dir.Path() / "logo one.bmp").string();
  WriteBitmap(picture, 40, 24);
  int rows = 0;
  for (const Action& a : AllActions()) {
    // Window rows have no build function (the table test requires this), so they give no bytes to
    // compare.
    if (a.delivery == Delivery::OpenWindow) continue;
    // There are at least two variants, so ranges and flags are tried at both ends; a choice with
    // more items raises the count until every item is reached.
    size_t variants = 2;
    for (const Parameter& p : a.parameters) variants = std::max(variants, p.items.size());
    for (size_t variant = 0; variant < variants; ++variant) {
      SCOPED_TRACE(a.id + " variant " + std::to_string(variant));
      std::string error;
      const auto given = ParseValues(a, {}, Sample(a, variant, picture), error);
      ASSERT_TRUE(given) << error;
      const auto words = ActionWords(a, *given, error);
      ASSERT_TRUE(words) << error;
      // The first word is the action id; only the words after it go to ParseActionWords.
      ASSERT_EQ(words->front(), a.id);
      const auto read = ParseActionWords(a, {words->begin() + 1, words->end()}, error);
      ASSERT_TRUE(read) << error;
      // The read values, the words written again and the built bytes must all equal the originals.
      EXPECT_EQ(read->All(), given->All());
      EXPECT_EQ(ActionWords(a, *read, error), words);
      EXPECT_EQ(Bytes(a, *read), Bytes(a, *given));
      ASSERT_TRUE(WordsLine(*words));
    }
    ++rows;
  }
  // More than 30 rows must have run, which catches an empty or truncated table.
  EXPECT_GT(rows, 30);
}

// What a window's controls give becomes the words a technician would type.
TEST(ActionLine, WindowValuesBecomeCommandLineWords) {
  // Gives the joined line, or "error: " followed by the message when no words can be made.
  auto line = [](const char* id, const Values& v) {
    std::string error;
    const auto words = ActionWords(*FindAction(id), v, error);
    return words ? *WordsLine(*words) : "error: " + error;
  };
  // The text "9600" comes with code 1, and the expected line uses items[1]'s value, not the typed
  // text.
  Values typedCode({{"rate", "9600"}});
  typedCode.SetCode("rate", 1);
  Values strayCode;
  // Code 77 is set with no text, and the line is expected to fail.
  strayCode.SetCode("rate", 77);
  Values comma({{"millimetres", "12,5"}});
  comma.decimalSeparator = ",";
  struct Case {
    const char* id;
    Values values;
    std::string expected;
  } cases[] = {
      {"density", Values({{"density", "DARK"}}), "density dark"},
      {"print-speed", Values({{"speed", "300"}}), "print-speed 300"},
      // A default past the last value given is left out; one before it stays.
      {"beeper", Values({{"count", "3"}, {"time", "2"}}), "beeper 3 2"},
      {"nv-logo-store",
       Values({{"file", "/p/logo.png"}, {"fit", "576"}, {"crop", "0"}, {"threshold", "8388608"}}),
       "nv-logo-store /p/logo.png --fit 576"},
      {"nv-logo-store", Values({{"file", "/p/a b.png"}, {"crop", "8"}, {"invert", "on"}}),
       "nv-logo-store \"/p/a b.png\" --crop 8 --invert"},
      // The level is ignored without --dither brightness; a line would be refused.
      {"nv-logo-store", Values({{"file", "/p/l.png"}, {"dither", "none"}, {"level", "200"}}),
       "nv-logo-store /p/l.png"},
      {"nv-logo-store", Values({{"file", "/p/l.png"}, {"dither", "brightness"}, {"level", "200"}}),
       "nv-logo-store /p/l.png --dither brightness --level 200"},
      {"serial-baud", typedCode,
       "serial-baud " + std::string(FindAction("serial-baud")->Param("rate")->items[1].value)},
      {"serial-baud", strayCode, "error: "},
      {"black-mark-start-backward", comma, "black-mark-start-backward 12.5"},
      {"led-amount", Values({{"amount", "--12"}}), "led-amount -- --12"},
      {"led-amount", Values({{"amount", "#5"}}), "led-amount \"#5\""},
      {"led-amount", Values({{"amount", "--port"}}), "error: "},
      {"code-page", Values({{"number", "abc"}}), "error: "},
  };
  for (const Case& c : cases) {
    const std::string got = line(c.id, c.values);
    if (c.expected == "error: ") {
      // rfind from position 0 tests only the prefix, since the message after "error: " is not
      // pinned here.
      EXPECT_EQ(got.rfind("error: ", 0), 0u) << c.id << ": " << got;
    } else {
      EXPECT_EQ(got, c.expected) << c.id;
    }
  }
}

TEST(ActionLine, QuotesWhatAProfileLineSplitsAndRefusesWhatItCannotHold) {
  // An empty word and a word with a tab are quoted; a word holding a quote or a newline cannot be
  // written, so WordsLine gives nullopt.
  EXPECT_EQ(WordsLine({"led-amount", ""}), "led-amount \"\"");
  EXPECT_EQ(WordsLine({"send-file", "a\tb"}), "send-file \"a\tb\"");
  EXPECT_EQ(WordsLine({"led-amount", "\"1\""}), std::nullopt);
  EXPECT_EQ(WordsLine({"led-amount", "1\n2"}), std::nullopt);
}

TEST(ActionLine, FilesUnderTheFolderAreRelative) {
  struct Case {
    const char* file;
    const char* folder;
    const char* expected;
  } cases[] = {
      {"/shop/logo.png", "/shop", "logo.png"},
      {"/shop/pictures/logo.png", "/shop/", "pictures/logo.png"},
      {"/shop/./pictures/../logo.png", "/shop", "logo.png"},
      {"/other/logo.png", "/shop", "/other/logo.png"},
      {"/shopping/logo.png", "/shop", "/shopping/logo.png"},
      {"/shop/logo.png", "", "/shop/logo.png"},
  };
  // A path loses the folder prefix only when, after . and .. are resolved, it lies under the
  // folder; /shopping is not under /shop, and an empty folder leaves the path absolute.
  for (const Case& c : cases) EXPECT_EQ(PathFromFolder(c.file, c.folder), c.expected) << c.file;
}
