/*
 * Checks the readers that turn a window's typed text into command values: a hex digit, a code-page
 * number and a serial-rate choice. Each result is compared through HexDump against the exact bytes
 * its command builds, or against the text of the conversion error it raises. The last test holds
 * that SetWindowText, given a window's text, leaves a Values set that builds the same bytes as the
 * command line's word for that choice.
 */
#include "widgets/legacy_text.h"

#include <gtest/gtest.h>

#include <functional>

#include "commands/parameters.h"
#include "core/bytes.h"
#include "core/errors.h"

using namespace printset;

namespace {
// The text of the conversion error a reading raises, or "" when it reads.
std::string ErrorOf(const std::function<void()>& read) {
  // Only EConvertError is caught, so any other exception escapes and fails the test instead of
  // being read as a message.
  try {
    read();
  } catch (const EConvertError& e) {
    return e.what();
  }
  // Reached only when the call returned, so an empty string means the text was accepted.
  return {};
}
}  // namespace

TEST(HexDigitValue, TheShownDigitIsReadAsHexadecimal) {
  struct Case {
    const char* text;
    const char* bytes;
  } cases[] = {{"0", "1F 1B 1F FC 00"}, {"5", "1F 1B 1F FC 05"}, {"9", "1F 1B 1F FC 09"},
               {"A", "1F 1B 1F FC 0A"}, {"D", "1F 1B 1F FC 0D"}, {"F", "1F 1B 1F FC 0F"},
               {"a", "1F 1B 1F FC 0A"}, {"d", "1F 1B 1F FC 0D"}, {"f", "1F 1B 1F FC 0F"}};
  // Upper and lower case give the same last byte, so both "d" and "D" end in 0D.
  for (const auto& c : cases) EXPECT_EQ(HexDump(HParameterCommand(HexDigitValue(c.text))), c.bytes) << c.text;
}

TEST(HexDigitValue, AnEmptiedBoxOrANonDigitIsAConversionErrorOfTheDollarText) {
  // The quoted text is the input with a '$' in front, so an emptied box reads as '$'.
  EXPECT_EQ(ErrorOf([] { HexDigitValue(""); }), "'$' is not a valid integer value");
  EXPECT_EQ(ErrorOf([] { HexDigitValue("G"); }), "'$G' is not a valid integer value");
  EXPECT_EQ(ErrorOf([] { HexDigitValue(" "); }), "'$ ' is not a valid integer value");
}

TEST(CodePageValue, SendsTheLowByteOfTheNumber) {
  struct Case {
    const char* text;
    const char* bytes;
  } cases[] = {{"0", "1F 1B 1F FF 00 0A 0A"},   {"300", "1F 1B 1F FF 2C 0A 0A"},
               {"-1", "1F 1B 1F FF FF 0A 0A"},  {"255", "1F 1B 1F FF FF 0A 0A"},
               {"256", "1F 1B 1F FF 00 0A 0A"}, {" 16", "1F 1B 1F FF 10 0A 0A"},
               {"$1F", "1F 1B 1F FF 1F 0A 0A"}};
  // Only the low byte is kept: 300 is 0x12C, so 2C is sent, 256 wraps to 00 and -1 to FF. A
  // leading space and a $ prefix are read.
  for (const auto& c : cases) EXPECT_EQ(HexDump(CodePageCommand(CodePageValue(c.text))), c.bytes) << c.text;
  // A trailing space or a fraction is refused, and the message quotes the text exactly as given,
  // spaces included.
  for (const char* bad : {"abc", "", "1 ", "1.5"})
    EXPECT_EQ(ErrorOf([bad] { CodePageValue(bad); }),
              "'" + std::string(bad) + "' is not a valid integer value")
        << bad;
}

TEST(SerialRateValue, TheFirstCharacterOfTheChoiceIsTheCode) {
  struct Case {
    const char* text;
    const char* bytes;
  } cases[] = {
      {"0:4800bps", "1F 1B 1F FD 00"},  {"1:9600bps", "1F 1B 1F FD 01"},  {"2:19200bps", "1F 1B 1F FD 02"},
      {"3:38400bps", "1F 1B 1F FD 03"}, {"4:57600bps", "1F 1B 1F FD 04"}, {"5:115200bps", "1F 1B 1F FD 05"},
      {"6:2400bps", "1F 1B 1F FD 06"},  {"1: 9600bps", "1F 1B 1F FD 01"}, {"9", "1F 1B 1F FD 09"}};
  // Only the first character counts, so "9" builds 09 though no rate is listed for it, and a space
  // after the colon changes nothing.
  for (const auto& c : cases)
    EXPECT_EQ(HexDump(SerialBaudCommand(SerialRateValue(c.text))), c.bytes) << c.text;
  // The message quotes just that first character, not the whole choice.
  EXPECT_EQ(ErrorOf([] { SerialRateValue("x:9600"); }), "'x' is not a valid integer value");
  EXPECT_EQ(ErrorOf([] { SerialRateValue(""); }), "'' is not a valid integer value");
  // A double-byte first character stays whole in the message.
  EXPECT_EQ(ErrorOf([] { SerialRateValue("波特率"); }), "'波' is not a valid integer value");
}

// The window's text and the command line's word of the same choice build
// the same bytes.
TEST(SetWindowText, GivesTheRowWhatTheCommandLineWordWould) {
  struct Case {
    const char* action;
    const char* parameter;
    const char* windowText;
    const char* word;
  } cases[] = {
      {"h-parameter", "t", "A", "A"},
      {"serial-baud", "rate", "3:38400bps", "38400"},
      {"serial-baud", "rate", "6:2400bps", "2400"},
      {"code-page", "number", "44", "44"},
  };
  for (const Case& c : cases) {
    const Action& action = *FindAction(c.action);
    Values window;
    // The window's "3:38400bps" must leave the same Values the word "38400" makes, so that both
    // build equal bytes.
    ASSERT_TRUE(SetWindowText(window, c.action, c.parameter, c.windowText)) << c.action;
    EXPECT_EQ(HexDump(action.build(window)), HexDump(action.build(Values({{c.parameter, c.word}}))))
        << c.action;
  }
  Values untouched;
  // For the beeper's count it returns false and, as the next check shows, adds no entry to the
  // set.
  EXPECT_FALSE(SetWindowText(untouched, "beeper", "count", "3"));
  EXPECT_FALSE(untouched.Has("count"));
}
