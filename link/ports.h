#pragma once
// The port list in one place: what each position shows, the channel it
// leads to and the device it stands for on this machine unless a
// PRINTSET_<item> variable says otherwise. The main window's list, the
// device map, the port doctor and the tests all read it.
#include <array>
#include <string_view>

namespace printset {

// The ways out to a printer.
enum class Channel { None, Parallel, Serial, Network };

struct PortEntry {
  std::string_view text;  // the item of the port list, and the name of a port
  Channel channel;
  std::string_view device;  // default device; none for Ethernet
};

inline constexpr std::array<PortEntry, 11> kPorts = {{
    {"LPT1", Channel::Parallel, "/dev/lp0"},
    {"LPT2", Channel::Parallel, "/dev/lp1"},
    {"COM1", Channel::Serial, "/dev/ttyS0"},
    {"COM2", Channel::Serial, "/dev/ttyS1"},
    {"COM3", Channel::Serial, "/dev/ttyS2"},
    {"COM4", Channel::Serial, "/dev/ttyS3"},
    {"COM5", Channel::Serial, "/dev/ttyS4"},
    {"COM6", Channel::Serial, "/dev/ttyS5"},
    {"COM7", Channel::Serial, "/dev/ttyS6"},
    {"COM8", Channel::Serial, "/dev/ttyS7"},
    {"Ethernet", Channel::Network, ""},
}};

// The rate list's entries, in bits per second.
inline constexpr std::array<std::string_view, 7> kRates = {"2400",  "4800",  "9600",  "19200",
                                                           "38400", "57600", "115200"};

// What the channel selectors hold at start, and what the command line takes
// when it is not told otherwise.
inline constexpr const char* kDefaultPort = "LPT1";
inline constexpr const char* kDefaultBaud = "19200";
// The factory-default address of the printer's network interface.
inline constexpr const char* kFactoryDefaultAddress = "192.168.123.100";

// The printer's raw print port, unless PRINTSET_NET_PORT says otherwise.
inline constexpr int kDefaultNetPort = 9100;

// Position of an item in the port list (exact text); -1 for none.
constexpr int PortPosition(std::string_view text) {
  for (size_t i = 0; i < kPorts.size(); ++i)
    if (kPorts[i].text == text) return static_cast<int>(i);
  return -1;
}

// The entry at a position; nullptr outside the list (-1: no entry selected).
constexpr const PortEntry* PortAt(int position) {
  return position >= 0 && position < static_cast<int>(kPorts.size()) ? &kPorts[static_cast<size_t>(position)]
                                                                     : nullptr;
}

// The channel of a port-list position; None for no entry (-1).
constexpr Channel ChannelOfIndex(int position) {
  const PortEntry* entry = PortAt(position);
  return entry ? entry->channel : Channel::None;
}

// Positions the code names.
namespace port_list {
inline constexpr int kLpt1 = PortPosition("LPT1");
inline constexpr int kLpt2 = PortPosition("LPT2");
inline constexpr int kCom1 = PortPosition("COM1");
inline constexpr int kCom2 = PortPosition("COM2");
inline constexpr int kCom3 = PortPosition("COM3");
inline constexpr int kCom8 = PortPosition("COM8");
inline constexpr int kEthernet = PortPosition("Ethernet");
}  // namespace port_list

}  // namespace printset
