/*
 * Checks the exact bytes each printer-parameter builder produces by comparing their HexDump text
 * with fixed strings. The fixed commands, the one-value-byte commands and the two- or three-state
 * choice commands each get a table of cases. The long code-page sample is checked piece by piece
 * at fixed offsets.
 */
#include "commands/parameters.h"

#include <gtest/gtest.h>

#include "core/bytes.h"

using namespace printset;

TEST(PrintHCommand, IsTheVendorCommandWithFeedSix) {
  EXPECT_EQ(HexDump(PrintHCommand()), "1F 1B 1F FB 1B 64 06");
}

TEST(ParameterCommands, SendTheValueByteAfterTheVendorPrefix) {
  struct Case {
    const char* name;
    ByteString bytes;
    const char* expected;
  } cases[] = {
      {"T 0", HParameterCommand(0), "1F 1B 1F FC 00"},
      {"T 15", HParameterCommand(15), "1F 1B 1F FC 0F"},
      {"code page 0", CodePageCommand(0), "1F 1B 1F FF 00 0A 0A"},
      {"code page 255", CodePageCommand(255), "1F 1B 1F FF FF 0A 0A"},
      {"rate 4800", SerialBaudCommand(0), "1F 1B 1F FD 00"},
      {"rate 2400", SerialBaudCommand(6), "1F 1B 1F FD 06"},
  };
  // All rows share this one check, so the case name is streamed in to make a failing row identify
  // itself.
  for (const auto& c : cases) EXPECT_EQ(HexDump(c.bytes), c.expected) << c.name;
}

TEST(CodePagePrintCommand, IsTheUpperHalfTwiceBetweenResetAndCut) {
  const ByteString bytes = CodePagePrintCommand();
  // 277 = 7 header bytes + 128 upper-half bytes + 5 bytes between the runs + 128 bytes again + 3
  // bytes + the 6-byte tail.
  ASSERT_EQ(bytes.size(), 277u);
  EXPECT_EQ(HexDump(bytes.substr(0, 7)), "1B 40 1C 2E 1B 21 00");
  EXPECT_EQ(HexDump(bytes.substr(bytes.size() - 6)), "1D 56 41 48 1C 26");
  int seen[256] = {};
  // Counts each byte value over both 128-byte runs. The second run starts after the 5 bytes
  // checked at offset 135.
  for (unsigned char c : bytes.substr(7, 128)) ++seen[c];
  for (unsigned char c : bytes.substr(7 + 128 + 5, 128)) ++seen[c];
  // Every value from 0x80 to 0xFF must appear exactly twice, once per run, so neither run can skip
  // or repeat a value.
  for (int b = 0x80; b <= 0xFF; ++b) EXPECT_EQ(seen[b], 2) << b;
  // Ascending, with normal then doubled print between the two halves.
  EXPECT_EQ(static_cast<unsigned char>(bytes[7]), 0x80);
  EXPECT_EQ(static_cast<unsigned char>(bytes[7 + 127]), 0xFF);
  // Offset 135 is 7 + 128, the gap right after the first run. Its 1B 21 30 changes the 1B 21 00
  // mode set in the header.
  EXPECT_EQ(HexDump(bytes.substr(135, 5)), "0A 0A 1B 21 30");
  // Offset 268 is 140 + 128, just after the second run. These 3 bytes sit between the run and the
  // 6-byte tail at offset 271.
  EXPECT_EQ(HexDump(bytes.substr(268, 3)), "0A 1B 40");
}

// Every choice command starts with 1F 1B 1F, a command byte and fixed bytes. Within one command,
// only the last byte differs between the choices.
TEST(ChoiceCommands, EveryRowOfTheValueTable) {
  struct Case {
    const char* name;
    ByteString bytes;
    const char* expected;
  } cases[] = {
      {"density light", DensityCommand(Density::Light), "1F 1B 1F 60 04 05 06 33"},
      {"density normal", DensityCommand(Density::Normal), "1F 1B 1F 60 04 05 06 55"},
      {"density dark", DensityCommand(Density::Dark), "1F 1B 1F 60 04 05 06 77"},
      {"line feed on", AutoLineFeedCommand(Switch::On), "1F 1B 1F 58 14 15 16 22"},
      {"line feed off", AutoLineFeedCommand(Switch::Off), "1F 1B 1F 58 14 15 16 11"},
      {"buzzer on", BuzzerCommand(Switch::On), "1F 1B 1F 42 65 65 70 08"},
      {"buzzer off", BuzzerCommand(Switch::Off), "1F 1B 1F 42 65 65 70 06"},
      {"reprint on", ReprintCommand(Switch::On), "1F 1B 1F F4 11 22 33 55"},
      {"reprint off", ReprintCommand(Switch::Off), "1F 1B 1F F4 11 22 33 33"},
      {"emulation ESC/POS", EmulationCommand(Emulation::EscPos), "1F 1B 1F DC 10 11 12 15 16 17 55"},
      {"emulation STAR", EmulationCommand(Emulation::Star), "1F 1B 1F DC 10 11 12 15 16 17 33"},
      {"small font on", SmallFontCommand(Switch::On), "1F 1B 1F E5 09 06 03 AA"},
      {"small font off", SmallFontCommand(Switch::Off), "1F 1B 1F E5 09 06 03 77"},
  };
  for (const auto& c : cases) EXPECT_EQ(HexDump(c.bytes), c.expected) << c.name;
}
