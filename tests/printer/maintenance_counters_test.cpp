// The maintenance counters of GS g 2 and GS g 0 count what the printer did.
#include <gtest/gtest.h>

#include "tests/printer/printer_support.h"

namespace vptest {
namespace {
using namespace std::string_literals;

// Counter n goes as two bytes, low first: Ask(276) sends 20 then 1, and Ask(178) sends 178 then 0.
std::string Ask(int n) { return "\x1Dg2\x00"s + static_cast<char>(n & 0xFF) + static_cast<char>(n >> 8); }
std::string Reset(int n) { return "\x1Dg0\x00"s + static_cast<char>(n & 0xFF) + static_cast<char>(n >> 8); }

// Gives -1 where MaintenanceValue has no value for n.
long long Value(const Model& m, int n) { return MaintenanceValue(m.maintenance(), n).value_or(-1); }

TEST(MaintenanceCounters, CountWhatAJobDid) {
  // Counted on top of an earlier job's, so a job adds to what is there.
  const Model earlier = Printed("Before\n\x1DV\x00"s).model;
  struct Case {
    const char* name;
    std::string job;
    int counter;
    long long added;
  };
  const Case cases[] = {
      {"five cuts, full and partial", "\x1DV\x00\x1DV\x01\x1Bi\x1Bm\x1DVA\x05"s, 50, 5},
      {"ESC d feeds lines",
       "\x1B"
       "d\x0A"s,
       20, 10},
      {"a text line is one line", "Hello\n", 20, 1},
      {"a text line energizes the head for its rows", "Hello\n", 21, 24},
      {"a status query does nothing", "\x10\x04\x01"s, 21, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Earlier is passed by value, so every case starts from the same one-cut model and the
    // difference is this job's alone.
    const Model after = Printed(c.job, earlier).model;
    EXPECT_EQ(Value(after, c.counter) - Value(earlier, c.counter), c.added);
    // Counter c + 128 is the cumulative one of c, as 149 is of 21, and must grow by the same
    // amount.
    EXPECT_EQ(Value(after, c.counter + 128) - Value(earlier, c.counter + 128), c.added);
  }
}

TEST(MaintenanceCounters, PageModeCountsThePagePrintedOnTheRoll) {
  const Model m = Printed("\x1BLPage\n\x0C"s).model;
  EXPECT_GT(Value(m, 21), 0);
  EXPECT_GT(Value(m, 20), 0);
}

TEST(MaintenanceCounters, GsG2AnswersTheDecimalValueBetweenHeaderAndNul) {
  const Printed p("\x1DV\x00\x1DV\x00\x1DV\x00"s + Ask(50) + Ask(178) + Ask(70) + Ask(198));
  // After three full cuts, 50 and 178 answer 3 each and 70 and 198 answer 0, each as "_", its
  // digits and a NUL.
  EXPECT_EQ(p.replies, "_3\0_3\0_0\0_0\0"s);
}

TEST(MaintenanceCounters, GsG0ResetsOnlyTheResettableCounter) {
  const std::string cuts = "\x1DV\x00\x1DV\x00"s;
  // The cumulative counter does not reset, and says so in the log.
  const Printed p(cuts + Reset(50) + Reset(178) + "\x1DV\x01"s + Ask(50) + Ask(178) + Ask(148) + Ask(20));
  // After two cuts, both resets and one more cut, 50 restarts and reads 1 while 178 keeps 3; 148
  // and 20 read 0 because no text line was printed.
  EXPECT_EQ(p.replies, "_1\0_3\0_0\0_0\0"s);
  EXPECT_NE(std::find(p.notes.begin(), p.notes.end(), ": only a resettable counter resets"), p.notes.end());
}

TEST(MaintenanceCounters, CountersOutliveEscAt) {
  const Model m = Printed("\x1DV\x00\x1B@"s).model;
  EXPECT_EQ(Value(m, 50), 1);
}

TEST(MaintenanceCounters, NoCounterNoAnswer) {
  // Counter 22 is none; m must be 0.
  const Printed p(Ask(22) + "\x1Dg2\x01\x14\x00"s + Ask(20 + 256));
  EXPECT_EQ(p.replies, "");
  EXPECT_EQ(Decode(Ask(22))[0].description, "transmit maintenance counter 22 (no such counter, ignored)");
  EXPECT_EQ(Decode(Ask(149))[0].description,
            "transmit maintenance counter 149 (head energizing, cumulative)");
}

}  // namespace
}  // namespace vptest
