// The status and identity as lines: a query left unanswered shows as such
// and is never read as ready.
#include "link/status_text.h"

#include <gtest/gtest.h>

using namespace printset;

namespace {
PrinterStatus Replies(std::optional<uint8_t> a, std::optional<uint8_t> b, std::optional<uint8_t> c,
                      std::optional<uint8_t> d) {
  PrinterStatus s;
  s.replies = {a, b, c, d};
  return s;
}

TEST(StatusText, SummaryAndLinesOfEachKindOfReading) {
  const struct {
    PrinterStatus status;
    std::string summary;
    std::vector<std::string> lines;
  } cases[] = {
      {Replies(0x12, 0x12, 0x12, 0x12), "ready to print", {"offline: no", "paper end: no"}},
      // The drawer pin does not keep it from printing.
      {Replies(0x16, 0x12, 0x12, 0x12), "ready to print", {"drawer kick connector pin 3 is high: yes"}},
      {Replies(0x1A, 0x16, 0x12, 0x72),
       "not ready: offline, cover open, paper end",
       {"offline: yes", "cover open: yes", "paper end: yes", "cutter error: no"}},
      {Replies(0x12, 0x12, 0x12, 0x1E), "not ready: paper near its end", {"paper near its end: yes"}},
      // A query unanswered is named; what was answered stands, nothing is guessed.
      {Replies(0x12, 0x12, std::nullopt, 0x12),
       "no answer to DLE EOT 3",
       {"cutter error: no answer", "error that recovers by itself: no answer", "cover open: no"}},
      {Replies(0x12, 0x16, std::nullopt, std::nullopt),
       "not ready: cover open; no answer to DLE EOT 3, 4",
       {"cover open: yes", "paper end: no answer"}},
      {Replies(std::nullopt, std::nullopt, std::nullopt, std::nullopt), "no answer", {"offline: no answer"}},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> lines = StatusLines(c.status);
    SCOPED_TRACE(c.summary);
    EXPECT_EQ(StatusSummary(c.status), c.summary);
    ASSERT_EQ(lines.size(), kConditionBits.size() + 1);
    EXPECT_EQ(lines.back(), c.summary);
    for (const std::string& line : c.lines)
      EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
  }
}

// One word per reading, the worst condition first, the same wherever a
// list of printers shows it: a printer out of paper is not "offline".
TEST(StatusText, TheWordNamesTheWorstCondition) {
  const struct {
    PrinterStatus status;
    const char* word;
  } cases[] = {
      {Replies(0x12, 0x12, 0x12, 0x12), "ready"},
      {Replies(0x16, 0x12, 0x12, 0x12), "ready"},  // the drawer pin
      // Out of paper: offline, stopped by the paper end and paper end at once.
      {Replies(0x1A, 0x32, 0x12, 0x72), "paper-end"},
      {Replies(0x1A, 0x16, 0x12, 0x12), "cover-open"},
      {Replies(0x1A, 0x52, 0x1A, 0x12), "cutter-error"},
      {Replies(0x1A, 0x12, 0x12, 0x12), "offline"},
      {Replies(0x12, 0x12, 0x12, 0x1E), "paper-near-end"},
      {Replies(0x1A, 0x12, 0x12, 0x1E), "offline"},
      // Answered in part: what was answered amiss is named, else no status.
      {Replies(0x12, 0x16, std::nullopt, std::nullopt), "cover-open"},
      {Replies(0x12, 0x12, std::nullopt, std::nullopt), "no-status"},
      {Replies(std::nullopt, std::nullopt, std::nullopt, std::nullopt), "no-status"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(StatusWord(c.status), c.word);
  }
  // Near the end of its paper a printer still prints.
  EXPECT_TRUE(Replies(0x12, 0x12, 0x12, 0x1E).CanPrint());
  EXPECT_FALSE(Replies(0x12, 0x12, 0x12, 0x1E).Ready());
  EXPECT_FALSE(Replies(0x1A, 0x32, 0x12, 0x72).CanPrint());
  EXPECT_FALSE(Replies(0x12, 0x12, std::nullopt, 0x12).CanPrint());
}

TEST(StatusText, IdentityShowsEachUnansweredQueryAsSuch) {
  PrinterIdentity id;
  EXPECT_FALSE(AnyAnswer(id));
  id.modelId = 0x42;
  id.typeId = 0x06;
  id.model = "VP 80";
  EXPECT_TRUE(AnyAnswer(id));
  const std::vector<std::string> expected = {
      "model id: 66",
      "type id: 6 (two-byte characters: no, cutter: yes, black-mark sensor: yes)",
      "firmware id: no answer",
      "firmware: no answer",
      "maker: no answer",
      "model name: VP 80",
      "serial number: no answer",
      "multi-byte fonts: no answer"};
  EXPECT_EQ(IdentityLines(id), expected);
}
}  // namespace
