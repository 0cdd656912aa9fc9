/*
 * Checks the action table itself: ids are unique, ids and parameter names are kebab-case and
 * described, only window rows lack a build, and a fixed list of ids can be found. Further tests
 * pin the bytes each choice item builds and how values convert (typed codes, exact error texts, a
 * comma decimal separator). Others pin how ranges are written and which rows write NV memory under
 * which setting name. Bytes are compared as HexDump text, so a failure shows the whole sequence.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "actions/action.h"
#include "core/bytes.h"
#include "core/errors.h"

using namespace printset;

TEST(ActionTable, IdsAreUniqueKebabCaseAndEveryRowIsComplete) {
  std::set<std::string> ids;
  // The regex takes lowercase letters and digits joined by single hyphens, so "print-speed" passes
  // while "Print_Speed" and "a--b" fail.
  const std::regex kebab("[a-z0-9]+(-[a-z0-9]+)*");
  for (const Action& a : AllActions()) {
    EXPECT_TRUE(std::regex_match(a.id, kebab)) << a.id;
    // insert's second member is false for a repeat, which marks a duplicate id.
    EXPECT_TRUE(ids.insert(a.id).second) << "twice: " << a.id;
    EXPECT_FALSE(a.description.empty()) << a.id;
    // A row opens a window exactly when it has no build function.
    EXPECT_EQ(a.delivery == Delivery::OpenWindow, !a.build) << a.id;
    for (const Parameter& p : a.parameters) {
      EXPECT_TRUE(std::regex_match(p.name, kebab)) << a.id << " " << p.name;
      EXPECT_FALSE(p.description.empty()) << a.id << " " << p.name;
      if (p.kind == ParamKind::Choice) {
        // A choice's default must name one of its own items.
        EXPECT_TRUE(p.Item(p.defaultValue)) << a.id << " " << p.name;
      }
      if (p.kind == ParamKind::Integer || p.kind == ParamKind::Decimal) {
        // A range may hold a single value but must never be inverted.
        EXPECT_LE(p.min, p.max) << a.id;
      }
    }
  }
  // FindAction must find each of these ids, so renaming one fails here.
  for (const char* id : {"print-speed",
                         "auto-disconnect-off",
                         "code-page",
                         "print-code-page",
                         "h-parameter",
                         "print-h",
                         "serial-baud",
                         "density",
                         "line-feed",
                         "buzzer",
                         "reprint",
                         "emulation",
                         "small-font",
                         "beeper",
                         "print-test",
                         "drawer",
                         "cut",
                         "mechanism-test",
                         "nv-logo-store",
                         "nv-logo-print",
                         "bit-image-define",
                         "bit-image-print",
                         "test-page",
                         "send-file",
                         "status-check",
                         "status",
                         "identify",
                         "counters"})
    EXPECT_TRUE(FindAction(id)) << id;
  // An unknown id gives nullptr rather than raising.
  EXPECT_EQ(FindAction("no-such-action"), nullptr);
}

// Each item of a choice builds its own column of the value table.
TEST(ActionTable, EachChoiceItemBuildsItsColumn) {
  struct Case {
    const char* id;
    const char* parameter;
    std::vector<const char*> items;  // bytes of item 0, 1, …
    const char* typed;               // the last column, which a window's typed text takes
  } cases[] = {
      {"print-speed",
       "speed",
       {"1F 1B 1F 96 01 02 03 11 12 13 55 0D", "1F 1B 1F 96 01 02 03 11 12 13 33 0D"},
       "1F 1B 1F 96 01 02 03 11 12 13 33 0D"},
      {"density",
       "density",
       {"1F 1B 1F 60 04 05 06 33", "1F 1B 1F 60 04 05 06 55", "1F 1B 1F 60 04 05 06 77"},
       "1F 1B 1F 60 04 05 06 77"},
      {"line-feed",
       "setting",
       {"1F 1B 1F 58 14 15 16 22", "1F 1B 1F 58 14 15 16 11"},
       "1F 1B 1F 58 14 15 16 11"},
      {"buzzer",
       "setting",
       {"1F 1B 1F 42 65 65 70 08", "1F 1B 1F 42 65 65 70 06"},
       "1F 1B 1F 42 65 65 70 06"},
      {"reprint",
       "setting",
       {"1F 1B 1F F4 11 22 33 55", "1F 1B 1F F4 11 22 33 33"},
       "1F 1B 1F F4 11 22 33 33"},
      {"near-end-stop", "setting", {"1B 63 34 03", "1B 63 34 00"}, "1B 63 34 00"},
      {"emulation",
       "mode",
       {"1F 1B 1F DC 10 11 12 15 16 17 55", "1F 1B 1F DC 10 11 12 15 16 17 33"},
       "1F 1B 1F DC 10 11 12 15 16 17 33"},
      {"small-font",
       "setting",
       {"1F 1B 1F E5 09 06 03 AA", "1F 1B 1F E5 09 06 03 77"},
       "1F 1B 1F E5 09 06 03 77"},
  };
  // Each item's bytes are built with only that parameter given.
  for (const Case& c : cases) {
    const Action& a = *FindAction(c.id);
    const Parameter& p = *a.Param(c.parameter);
    auto bytesAt = [&](size_t index) {
      return HexDump(a.build(Values({{c.parameter, p.items[index].value}})));
    };
    // The item counts must match, so adding an item forces a new expected column.
    ASSERT_EQ(p.items.size(), c.items.size()) << c.id;
    for (size_t i = 0; i < c.items.size(); ++i) EXPECT_EQ(bytesAt(i), c.items[i]) << c.id << " " << i;
    // The last item's bytes are checked against the typed column; in every case here the two
    // expected strings are the same.
    EXPECT_EQ(bytesAt(c.items.size() - 1), c.typed) << c.id;
  }
}

// The values convert with the window's rules and error texts; a choice's
// value is read in either case, and a window's box may give its code.
TEST(ActionTable, ValuesConvertAsTheWindowsDo) {
  // build raises on bad values, so the error cases below call it directly inside try blocks.
  auto build = [](const char* id, Values v) { return HexDump(FindAction(id)->build(v)); };
  EXPECT_EQ(build("code-page", Values({{"number", "44"}})), "1F 1B 1F FF 2C 0A 0A");
  EXPECT_EQ(build("h-parameter", Values({{"t", "d"}})), "1F 1B 1F FC 0D");
  EXPECT_EQ(build("serial-baud", Values({{"rate", "9600"}})), "1F 1B 1F FD 01");
  Values typed;
  typed.SetCode("rate", 9);
  // With code 9 set, the last byte comes out as 09, where the text 9600 gave 01.
  EXPECT_EQ(build("serial-baud", typed), "1F 1B 1F FD 09");
  EXPECT_EQ(build("beeper", Values({{"count", "3"}, {"time", "2"}})), "10 15 03 02");
  // FAIL() is reached only if build did not raise; both the exception type and its exact text are
  // checked.
  try {
    FindAction("code-page")->build(Values({{"number", "abc"}}));
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'abc' is not a valid integer value");
  }
  try {
    // A value past the 100 mm end raises ENotice with the window's own message text.
    Values tooFar({{"millimetres", "100.5"}});
    FindAction("black-mark-start-backward")->build(tooFar);
    FAIL();
  } catch (const ENotice& e) {
    EXPECT_STREQ(e.what(), "最大退纸长度不能 超过 100 毫米！！");
  }
  // The window's locale may write the fraction with a comma.
  Values comma({{"millimetres", "12,5"}});
  comma.decimalSeparator = ",";
  Values dot({{"millimetres", "12.5"}});
  // Once the separator is a comma, both spellings of 12.5 must build the same bytes.
  EXPECT_EQ(build("black-mark-start-forward", comma), build("black-mark-start-forward", dot));
}

// A range is written as the numbers it takes, however large.
TEST(ActionTable, RangesAreWrittenInFull) {
  // Large ends are written as whole numbers, not shortened, followed by a unit where the parameter
  // has one.
  EXPECT_EQ(FindAction("nv-logo-store")->Param("threshold")->Allowed(), "0 to 16777216");
  EXPECT_EQ(FindAction("nv-logo-store")->Param("crop")->Allowed(), "0 to 65535 dots");
  EXPECT_EQ(FindAction("black-mark-start-backward")->Param("millimetres")->Allowed(), "0 to 100 mm");
}

// What a fleet may count as wear, row by row: a vendor command that prints
// is not a setting, and clearing the NV logo writes it as storing does.
TEST(ActionTable, RowsSayWhatThePrinterKeeps) {
  // Rows may share a setting name (storing and clearing the logo; cut backward and forward), so in
  // the store a later one replaces the earlier. An empty name means the row stands for its bytes
  // alone. writesNv and setting vary independently, as panel-buttons and counters-reset show.
  const struct {
    const char* id;
    bool writesNv;
    const char* setting;
  } cases[] = {
      {"density", true, "density"},
      {"print-speed", true, "print-speed"},
      {"nv-logo-store", true, "nv-logo"},
      {"nv-logo-clear", true, "nv-logo"},
      {"black-mark-cut-backward", true, "black-mark-cut"},
      {"black-mark-cut-forward", true, "black-mark-cut"},
      {"print-h", false, ""},
      {"panel-buttons", false, "panel-buttons"},
      {"near-end-stop", false, "near-end-stop"},
      {"cut", false, ""},
      {"counters-reset", true, ""},
      {"print-test", false, ""},
  };
  for (const auto& c : cases) {
    const Action* a = FindAction(c.id);
    // ASSERT stops at a missing row, so its fields are never read through a null pointer.
    ASSERT_TRUE(a) << c.id;
    EXPECT_EQ(a->writesNv, c.writesNv) << c.id;
    EXPECT_EQ(a->setting, c.setting) << c.id;
  }
}
