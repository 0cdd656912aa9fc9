// The port report's suggestions for devices found on the machine, and the
// sentence a denied device adds to its error box.
#include "link/port_doctor.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include "link/devices.h"
#include "tests/support/files.h"
#include "tests/support/pty_pair.h"

using namespace printset;

namespace fs = std::filesystem;

// A machine's /dev in small: two USB adapters, one with a stable by-id name,
// and a USB printer. COM1 is a pseudo-terminal and COM4 already names the
// second adapter; the other ports' devices are missing.
TEST(PortDoctor, FoundDevicesGetAFreePortEachAndAStableNameWins) {
  TempDir root("printset-dev");
  const fs::path dev = root.Path() / "dev";
  fs::create_directories(dev / "serial" / "by-id");
  fs::create_directories(dev / "usb");
  for (const char* name : {"ttyUSB0", "ttyACM0", "usb/lp0"}) std::ofstream(dev / name).flush();
  fs::create_symlink("../../ttyUSB0", dev / "serial" / "by-id" / "usb-Maker_Adapter-if00-port0");

  PtyPair com1;
  DeviceMap devices = TestDevices();
  devices.Set("COM1", com1.SlavePath());
  devices.Set("COM4", (dev / "ttyACM0").string());
  const auto ports = CheckPorts(devices, nullptr);
  const auto found = FindDevices(ports, root.Path().string());

  const std::string usb0 = (dev / "ttyUSB0").string(),
                    byId = (dev / "serial/by-id/usb-Maker_Adapter-if00-port0").string();
  struct Expected {
    std::string path, target, mappedAs, suggestion;
  };
  const Expected expected[] = {
      {usb0, usb0, "", "PRINTSET_COM2=" + usb0},
      {(dev / "ttyACM0").string(), (dev / "ttyACM0").string(), "COM4", ""},
      // The same adapter as ttyUSB0: the same port, by the name that stays
      // when it is plugged into another socket.
      {byId, usb0, "", "PRINTSET_COM2=" + byId},
      {(dev / "usb/lp0").string(), (dev / "usb/lp0").string(), "",
       "PRINTSET_LPT1=" + (dev / "usb/lp0").string()},
  };
  ASSERT_EQ(found.size(), std::size(expected));
  for (size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i].path, expected[i].path);
    EXPECT_EQ(found[i].target, expected[i].target) << found[i].path;
    EXPECT_EQ(found[i].mappedAs, expected[i].mappedAs) << found[i].path;
    EXPECT_EQ(found[i].suggestion, expected[i].suggestion) << found[i].path;
  }
  EXPECT_EQ(ports[2].kind, "pseudo-terminal");
  EXPECT_TRUE(ports[2].usable);
  EXPECT_EQ(ports[2].source, "default");  // set in the map, not by a variable
}

TEST(PortDoctor, OnlyADeviceTheRightsKeepOutGetsTheHint) {
  PtyPair device;
  TempDir dir("printset-hint");
  const fs::path file = dir.Path() / "capture.bin";
  std::ofstream(file).flush();
  const struct {
    const char* name;
    std::string path;
    int err;
    bool hinted;
  } cases[] = {
      {"device, access denied", device.SlavePath(), EACCES, true},
      {"device, not permitted", device.SlavePath(), EPERM, true},
      {"device, busy", device.SlavePath(), EBUSY, false},
      {"plain file, access denied", file.string(), EACCES, false},
      {"missing device", (dir.Path() / "ttyUSB9").string(), EACCES, false},
  };
  for (const auto& c : cases) {
    const std::string hint = DeniedDeviceHint(c.path, c.err);
    EXPECT_EQ(hint, c.hinted
                        ? "This user may not use " + c.path + "; printset --ports tells how to get access."
                        : "")
        << c.name;
  }
}
