#pragma once
// The real windows with LPT1 on a file of the test's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QLocale>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/application.h"
#include "link/devices.h"
#include "link/ports.h"
#include "tests/support/files.h"
#include "tests/support/loopback.h"
#include "tests/support/named.h"
#include "tests/support/recording_dialogs.h"
#include "widgets/combobox.h"
#include "widgets/ipedit.h"

using namespace printset;

namespace demotest {
namespace fs = std::filesystem;

constexpr int kLPT1 = PortPosition("LPT1"), kCOM1 = PortPosition("COM1"), kCOM3 = PortPosition("COM3"),
              kCOM8 = PortPosition("COM8"), kEthernet = PortPosition("Ethernet");
constexpr int k9600 = 2;

inline void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A decimal as the user types it, with the regional separator.
inline QString Decimal(const char* dotted) {
  QString text = QString::fromUtf8(dotted);
  return text.replace(QLatin1Char('.'), QLocale::system().decimalPoint());
}

class DemoWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { Named<TComboBox>(*w.Form1, "dk")->SetItemIndex(kLPT1); }
  // What the last parallel send wrote (each send empties the file first).
  std::string Sent() const { return ReadFile(lpt1_); }
  void UseListener(int port) { UseLoopback(w, port); }

  RecordingDialogs boxes;
  Windows w{TestDevices()};
  TempDir temp_{"printset-demos"};
  MappedPort lpt1Port_{w.devices, "LPT1", temp_.Path() / "lpt1"};
  const fs::path& dir_ = temp_.Path();
  const fs::path& lpt1_ = lpt1Port_.Path();
};
}  // namespace demotest
