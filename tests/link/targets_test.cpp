// Targets as users write them, read in the one place the command line and
// the inventory share: what each names, and which part of a bad one is
// wrong. Nothing here opens anything or looks a name up (the process tests
// do, from hosts files of their own).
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
    const char* host;
    const char* address;
    int netPort;
    const char* rate;
  } cases[] = {
      {"127.0.9.5", std::nullopt, "Ethernet", "", "", "127.0.9.5", 9100, "19200"},
      {"127.0.9.5:9101", std::nullopt, "Ethernet", "", "", "127.0.9.5", 9101, "19200"},
      // A host name is read here and looked up once, later.
      {"till-3.shop.test", std::nullopt, "Ethernet", "", "till-3.shop.test", "", 9100, "19200"},
      {"Till-3:9101", std::nullopt, "Ethernet", "", "Till-3", "", 9101, "19200"},
      {"till.shop.", std::nullopt, "Ethernet", "", "till.shop.", "", 9100, "19200"},
      {"com3", std::nullopt, "COM3", "", "", "", 9100, "19200"},
      {"LPT2", std::nullopt, "LPT2", "", "", "", 9100, "19200"},
      {"COM3", "9600", "COM3", "", "", "", 9100, "9600"},
      {"/dev/ttyUSB0", std::nullopt, "COM1", "/dev/ttyUSB0", "", "", 9100, "19200"},
      {"/dev/usb/lp0", std::nullopt, "LPT1", "/dev/usb/lp0", "", "", 9100, "19200"},
      // A rate makes any device path a serial port, a pseudo-terminal too.
      {"/dev/pts/7", "9600", "COM1", "/dev/pts/7", "", "", 9100, "9600"},
      {"/dev/serial/by-id/usb-Printer_if00", "115200", "COM1", "/dev/serial/by-id/usb-Printer_if00", "", "",
       9100, "115200"},
      {"/srv/line", "38400", "COM1", "/srv/line", "", "", 9100, "38400"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    std::string error;
    const auto parsed = ParseTarget(c.target, c.baud, error);
    ASSERT_TRUE(parsed) << error;
    EXPECT_EQ(parsed->port, c.port);
    EXPECT_EQ(parsed->device, c.device);
    EXPECT_EQ(parsed->host, c.host);
    EXPECT_EQ(parsed->address, c.address);
    EXPECT_EQ(parsed->netPort, c.netPort);
    EXPECT_EQ(parsed->baud, c.rate);
    // Messages name the path the user wrote, not the port it stands in for.
    EXPECT_EQ(parsed->Choice().portText, *c.device ? c.device : c.port);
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
      {"till-3.shop:0", std::nullopt, "'0' in 'till-3.shop:0' is not a TCP port (1 to 65535)"},
      {"till-3.shop:65536", std::nullopt, "'65536' in 'till-3.shop:65536' is not a TCP port (1 to 65535)"},
      {"127.0.9.5:91x", std::nullopt, "'91x' in '127.0.9.5:91x' is not a TCP port (1 to 65535)"},
      // Numbers the resolver would read as some address are neither an
      // address nor a name.
      {"127.0.9", std::nullopt,
       "'127.0.9' is not an IPv4 address or host name[:PORT], a port or a device path"},
      {"127.1:9100", std::nullopt,
       "'127.1:9100' is not an IPv4 address or host name[:PORT], a port or a device path"},
      {"0x7f000001", std::nullopt,
       "'0x7f000001' is not an IPv4 address or host name[:PORT], a port or a device path"},
      {"till_3.shop", std::nullopt,
       "'till_3.shop' is not an IPv4 address or host name[:PORT], a port or a device path"},
      {"-till.shop", std::nullopt,
       "'-till.shop' is not an IPv4 address or host name[:PORT], a port or a device path"},
      {"till..shop", std::nullopt,
       "'till..shop' is not an IPv4 address or host name[:PORT], a port or a device path"},
      {"", std::nullopt, "'' is not an IPv4 address or host name[:PORT], a port or a device path"},
      {"Ethernet", std::nullopt,
       "'Ethernet' is not an IPv4 address or host name[:PORT], a port or a device path"},
      {"LPT1", "9600", "--baud applies to serial ports only"},
      {"127.0.9.5", "9600", "--baud applies to serial ports only"},
      {"till-3.shop", "9600", "--baud applies to serial ports only"},
      {"COM3", "1234", "'1234' is not a rate; the rates are: 2400|4800|9600|19200|38400|57600|115200"},
      {"/dev/pts/7", "96000",
       "'96000' is not a rate; the rates are: 2400|4800|9600|19200|38400|57600|115200"},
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
  // A name and the address it was looked up as are one printer.
  auto named = ParseTarget("till-3.shop:9101", std::nullopt, error);
  named->address = "127.0.9.5";
  EXPECT_EQ(named->Key(), ParseTarget("127.0.9.5:9101", std::nullopt, error)->Key());
}

// The single action's --port, --baud and --ip: which option is wrong, in
// words that name only what the user wrote.
TEST(Targets, TheCommandLinesOptionsNameWhatIsWrong) {
  using Options = TargetOptions;
  const struct {
    Options options;
    const char* port;  // nullptr: refused with `error`
    const char* address;
    const char* error;
  } cases[] = {
      {{}, "LPT1", kFactoryDefaultAddress, ""},
      {{"com3", "9600", std::nullopt}, "COM3", kFactoryDefaultAddress, ""},
      {{std::nullopt, std::nullopt, "127.0.9.5"}, "Ethernet", "127.0.9.5", ""},
      {{"Ethernet", std::nullopt, "127.0.9.5"}, "Ethernet", "127.0.9.5", ""},
      {{"COM9", std::nullopt, std::nullopt},
       nullptr,
       nullptr,
       "'COM9' is not a port; the ports are: LPT1|LPT2|COM1|COM2|COM3|COM4|COM5|COM6|COM7|COM8|Ethernet"},
      // No port given: the default is not named as if the user had.
      {{std::nullopt, "9600", std::nullopt},
       nullptr,
       nullptr,
       "--baud applies to COM ports only; name one with --port"},
      {{"LPT2", "9600", std::nullopt}, nullptr, nullptr, "--baud applies to COM ports only, not LPT2"},
      {{std::nullopt, "9600", "127.0.9.5"},
       nullptr,
       nullptr,
       "--baud applies to COM ports only, not Ethernet"},
      {{"COM3", "1234", std::nullopt},
       nullptr,
       nullptr,
       "'1234' is not a rate; the rates are: 2400|4800|9600|19200|38400|57600|115200"},
      {{"COM3", std::nullopt, "127.0.9.5"},
       nullptr,
       nullptr,
       "--ip needs Ethernet, but --port COM3 is a serial port"},
      {{std::nullopt, std::nullopt, "127.000.000.010"},
       nullptr,
       nullptr,
       "--ip: '127.000.000.010' is no printer's address (no leading zeros, not 0.x.x.x)"},
      {{std::nullopt, std::nullopt, "0.0.0.0"},
       nullptr,
       nullptr,
       "--ip: '0.0.0.0' is no printer's address (no leading zeros, not 0.x.x.x)"},
      {{std::nullopt, std::nullopt, "192.168.1"},
       nullptr,
       nullptr,
       "--ip: '192.168.1' is not an IPv4 address or a host name"},
      {{std::nullopt, std::nullopt, "127.0.9.5:9101"},
       nullptr,
       nullptr,
       "--ip: '127.0.9.5:9101' is not an IPv4 address or a host name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    std::string error;
    const auto target = TargetOfOptions(c.options, error);
    if (!c.port) {
      EXPECT_FALSE(target);
      EXPECT_EQ(error, c.error);
      continue;
    }
    ASSERT_TRUE(target) << error;
    EXPECT_EQ(target->port, c.port);
    EXPECT_EQ(target->address, c.address);
  }
  // A refusal names the port as the user gave it, or as the default.
  std::string error;
  EXPECT_EQ(TargetOfOptions({}, error)->Choice().portText, "the default port LPT1");
  EXPECT_EQ(TargetOfOptions({"lpt1", std::nullopt, std::nullopt}, error)->Choice().portText, "LPT1");
}
