/*
 * Checks the print-speed and auto-disconnect commands, which share one layout up to the value
 * byte. Only the speed command ends in a 0D byte; the other ends in two value bytes.
 */
#include "commands/speed.h"

#include <gtest/gtest.h>

#include "core/bytes.h"

using namespace printset;

TEST(PrintSpeedCommand, SpeedByteFollowsTheSpeed) {
  EXPECT_EQ(HexDump(PrintSpeedCommand(PrintSpeed::Mm250)), "1F 1B 1F 96 01 02 03 11 12 13 55 0D");
  EXPECT_EQ(HexDump(PrintSpeedCommand(PrintSpeed::Mm300)), "1F 1B 1F 96 01 02 03 11 12 13 33 0D");
}

TEST(AutoDisconnectOffCommand, EndsInTwoValueBytesWithoutCR) {
  EXPECT_EQ(HexDump(AutoDisconnectOffCommand()), "1F 1B 1F 95 01 02 03 11 12 13 55 55");
}
