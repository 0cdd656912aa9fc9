/*
 * Tests the shared core helpers: error-box text, integer parsing in the platform's accepted forms,
 * the mapping of errno values to I/O error codes and texts, the serial-port error text, and the
 * byte-string builder. Each table is walked in one loop that streams the input into the failure
 * message.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "core/bytes.h"
#include "core/errors.h"
#include "core/numconv.h"

using namespace printset;

// '/' (0x2F) sorts after '.' (0x2E) and gets a full stop. ',' (0x2C), ')' (0x29) and '!' (0x21)
// sort before it and get none. Empty text stays empty.
TEST(ErrorBoxText, AppendsAFullStopAfterCharactersThatSortAfterTheDot) {
  struct Case {
    const char* text;
    const char* shown;
  } cases[] = {
      {"File not found", "File not found."},
      {"'$' is not a valid integer value", "'$' is not a valid integer value."},
      {"I/O error 32", "I/O error 32."},
      {"Unable to open com port (win error code: 2)", "Unable to open com port (win error code: 2)"},
      {"Done.", "Done."},
      {"Stop!", "Stop!"},
      {"BMP图形太大", "BMP图形太大."},
      {"ends in a path/", "ends in a path/."},
      {"ends in a comma,", "ends in a comma,"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorBoxText(c.text), c.shown) << c.text;
}

TEST(StrToInt, AcceptsThePlatformForms) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {
      {"0", 0},
      {"300", 300},
      {"-1", -1},
      {"+7", 7},
      {"   42", 42},
      {"$A", 10},
      {"$ff", 255},
      {"x1F", 31},
      {"X1f", 31},
      {"0x10", 16},
      {"0X7fffffff", 2147483647},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"007", 7},
  };
  for (const auto& c : cases) {
    auto v = TryStrToInt(c.text);
    ASSERT_TRUE(v.has_value()) << c.text;
    EXPECT_EQ(*v, c.value) << c.text;
  }
}

// Trailing spaces, a leading tab, a sign combined with a '$' prefix, and anything outside the
// 32-bit range are refused. Leading spaces, by contrast, are accepted in the test above.
TEST(StrToInt, RefusesEverythingElse) {
  for (const char* text : {"", " ", "$", "0x", "-", "+", "12 ", "1a", "A", "-$5", "$-5", "2147483648",
                           "-2147483649", "$80000000", "\t5", "1.5", "0x1G"}) {
    EXPECT_FALSE(TryStrToInt(text).has_value()) << "'" << text << "'";
  }
  // StrToInt is the raising form of TryStrToInt; its message quotes the text exactly as given.
  try {
    StrToInt("$");
    FAIL() << "no error raised";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'$' is not a valid integer value");
  }
}

TEST(StrToInt, ByteIsTheLowEightBits) {
  // 300 is 0x12C, so its low byte is 0x2C. -1 is all ones, giving 0xFF. 256 is 0x100, giving 0x00.
  EXPECT_EQ(LowByte(StrToInt("300")), 0x2C);
  EXPECT_EQ(LowByte(StrToInt("-1")), 0xFF);
  EXPECT_EQ(LowByte(StrToInt("256")), 0x00);
}

// The errno behind a failing file step, as the code and text users see.
TEST(InOutError, CodesAndTextsFollowTheErrnoTable) {
  struct Case {
    int err;
    int code;
    const char* text;
  } cases[] = {
      {ENOENT, 2, "File not found"},
      // A device node whose driver has no device behind it.
      {ENXIO, 2, "File not found"},
      {ENODEV, 2, "File not found"},
      {ENOTDIR, 3, "Invalid filename"},
      {ENAMETOOLONG, 3, "Invalid filename"},
      {EMFILE, 4, "Too many open files"},
      {ENFILE, 4, "Too many open files"},
      {EACCES, 5, "File access denied"},
      {EPERM, 5, "File access denied"},
      {EROFS, 5, "File access denied"},
      {EISDIR, 5, "File access denied"},
      {ENOSPC, 101, "Disk full"},
      {EFBIG, EFBIG, "I/O error 27"},
      {EPIPE, EPIPE, "I/O error 32"},
      {EINTR, EINTR, "I/O error 4"},
      // Unlisted errnos that equal a code of the table keep their own text.
      {EIO, EIO, "I/O error 5"},
      {ENETUNREACH, ENETUNREACH, "I/O error 101"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    // Listed errnos fold into the codes 2, 3, 4, 5 and 101. Any other errno keeps its own number
    // as the code, with the text "I/O error N".
    const EInOutError e = InOutErrorFromErrno(c.err);
    EXPECT_EQ(e.ErrorCode(), c.code);
    EXPECT_STREQ(e.what(), c.text);
  }
  // Codes 100 and 106 have texts of their own when an EInOutError is built straight from the code.
  EXPECT_STREQ(EInOutError(100).what(), "Read beyond end of file");
  EXPECT_STREQ(EInOutError(106).what(), "Invalid numeric input");
}

TEST(EComPort, CarriesTheOsErrorInTheText) {
  EXPECT_STREQ(EComPort("Unable to open com port", 16).what(),
               "Unable to open com port (win error code: 16)");
}

TEST(Bytes, HoldsZeroBytesAndDumps) {
  // 0x100 + 0x0D keeps only its low byte 0x0D, and the 0x00 stays inside the string rather than
  // ending it.
  ByteString b = Bytes({0x1F, 0x00, 0xFF, 0x100 + 0x0D});
  ASSERT_EQ(b.size(), 4u);
  EXPECT_EQ(HexDump(b), "1F 00 FF 0D");
}
