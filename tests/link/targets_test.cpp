// Targets as users write them, read in the one place the command line and
// the inventory share: what each names, and which part of a bad one is
// wrong. Nothing here opens anything.
#include "link/targets.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace printset;

TEST(Targets, EachTargetNamesItsChannel) {
  const struct {
    const char* target;
    std::optional<std::string> baud;
    const char* port;
    const char* device;
    const char* address;
    int netPort;
    const char* rate;
  } cases[] = {
      {"127.0.9.5", std::nullopt, "Ethernet", "", "127.0.9.5", 9100, "19200"},
      {"127.0.9.5:9101", std::nullopt, "Ethernet", "", "127.0.9.5", 9101, "19200"},
      {"com3", std::nullopt, "COM3", "", "", 9100, "19200"},
      {"LPT2", std::nullopt, "LPT2", "", "", 9100, "19200"},
      {"COM3", "9600", "COM3", "", "", 9100, "9600"},
      {"/dev/ttyUSB0", std::nullopt, "COM1", "/dev/ttyUSB0", "", 9100, "19200"},
      {"/dev/usb/lp0", std::nullopt, "LPT1", "/dev/usb/lp0", "", 9100, "19200"},
      // A rate makes any device path a serial port, a pseudo-terminal too.
      {"/dev/pts/7", "9600", "COM1", "/dev/pts/7", "", 9100, "9600"},
      {"/srv/line", "38400", "COM1", "/srv/line", "", 9100, "38400"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    std::string error;
    const auto parsed = ParseTarget(c.target, c.baud, error);
    ASSERT_TRUE(parsed) << error;
    EXPECT_EQ(parsed->port, c.port);
    EXPECT_EQ(parsed->device, c.device);
    EXPECT_EQ(parsed->address, c.address);
    EXPECT_EQ(parsed->netPort, c.netPort);
    EXPECT_EQ(parsed->baud, c.rate);
  }
}

TEST(Targets, ABadTargetSaysWhichPartIsWrong) {
  const struct {
    const char* target;
    std::optional<std::string> baud;
    const char* error;
  } cases[] = {
      {"127.0.9.5:0", std::nullopt, "'0' in '127.0.9.5:0' is not a TCP port (1 to 65535)"},
      {"127.0.9.5:65536", std::nullopt, "'65536' in '127.0.9.5:65536' is not a TCP port (1 to 65535)"},
      {"127.0.9.5:", std::nullopt, "'' in '127.0.9.5:' is not a TCP port (1 to 65535)"},
      // What the network library would refuse, a dry run refuses too.
      {"127.000.000.010", std::nullopt,
       "'127.000.000.010' is no printer's address (no leading zeros, not 0.x.x.x)"},
      {"0.0.0.0", std::nullopt, "'0.0.0.0' is no printer's address (no leading zeros, not 0.x.x.x)"},
      {"127.0.9", std::nullopt, "'127.0.9' is not an IPv4 address[:PORT], a port or a device path"},
      {"Ethernet", std::nullopt, "'Ethernet' is not an IPv4 address[:PORT], a port or a device path"},
      {"LPT1", "9600", "--baud applies to serial ports only"},
      {"127.0.9.5", "9600", "--baud applies to serial ports only"},
      {"COM3", "1234", "'1234' is not a rate; the rates are: 2400|4800|9600|19200|38400|57600|115200"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    std::string error;
    EXPECT_FALSE(ParseTarget(c.target, c.baud, error));
    EXPECT_EQ(error, c.error);
  }
}

TEST(Targets, OnePrinterHasOneKeyWhateverWayItIsWritten) {
  std::string error;
  EXPECT_EQ(ParseTarget("127.0.9.5", std::nullopt, error)->Key(),
            ParseTarget("127.0.9.5:9100", std::nullopt, error)->Key());
  EXPECT_NE(ParseTarget("127.0.9.5", std::nullopt, error)->Key(),
            ParseTarget("127.0.9.5:9101", std::nullopt, error)->Key());
  EXPECT_EQ(ParseTarget("com3", std::nullopt, error)->Key(), ParseTarget("COM3", "9600", error)->Key());
  EXPECT_EQ(ParseTarget("/dev/../dev/printset-test-line", std::nullopt, error)->Key(),
            ParseTarget("/dev/printset-test-line", std::nullopt, error)->Key());
}
