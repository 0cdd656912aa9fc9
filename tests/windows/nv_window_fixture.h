#pragma once
// The NV logo window's test fixture: the program's windows on real widgets,
// a file standing in for LPT1, and dialogs that record.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QPalette>
#include <chrono>
#include <filesystem>

#include "app/application.h"
#include "link/devices.h"
#include "link/ports.h"
#include "nvlogo/listing.h"
#include "nvlogo/raster.h"
#include "nvlogo/scramble.h"
#include "pictures/picture_reader.h"
#include "tests/nvlogo/bmp_fixture.h"
#include "tests/support/files.h"
#include "tests/support/loopback.h"
#include "tests/support/named.h"
#include "tests/support/pty_pair.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/tcp_listener.h"
#include "widgets/combobox.h"
#include "widgets/ipedit.h"
#include "windows/nvlogo_window.h"

namespace nvtest {
using namespace printset;

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using fixture::ColumnBytes;
using fixture::Encode;
using fixture::Frame;
using fixture::RowBytes;
using fixture::WriteFile;

inline constexpr int kLPT1 = PortPosition("LPT1"), kCOM1 = PortPosition("COM1"),
                     kEthernet = PortPosition("Ethernet");
inline const std::string kUntouched = "untouched";

inline std::string S(const QString& q) { return q.toStdString(); }

// The default picture as dots and blanks, read straight from its pixels.
inline std::vector<std::string> Drawing(const Picture& p) {
  std::vector<std::string> d(p.height, std::string(p.width, '.'));
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      if ((p.At(x, y) >> 16 & 0xFF) < 128) d[y][x] = '#';
  return d;
}

class NvWindow : public ::testing::Test {
 protected:
  NvWindow() {
    Named<QLineEdit>(nv(), "Edit9")->setText(QString::fromStdString(Export().string()));
    Named<TComboBox>(*w.Form1, "dk")->SetItemIndex(kLPT1);
  }

  Tnvf& nv() { return *w.nvf; }
  fs::path Export() const { return dir_ / "hex.bin"; }
  std::string Lpt() const { return ReadFile(lpt_); }
  void ResetLpt() { WriteFile(lpt_, kUntouched); }

  // Loads a picture through the open dialog.
  void Load(const std::string& bmp, const std::string& name = "picture.bmp") {
    const fs::path path = dir_ / name;
    WriteFile(path, bmp);
    d.fileAnswers.push_back(path.string());
    Named<QPushButton>(nv(), "BitBtn1")->click();
  }
  void UseListener(int port) { UseLoopback(w, port); }

  RecordingDialogs d;
  Windows w{TestDevices()};
  TempDir temp_{"nvlogo"};
  // The port's content shows whether a send came.
  MappedPort lptPort_{w.devices, "LPT1", temp_.Path() / "lpt1", kUntouched};
  const fs::path& dir_ = temp_.Path();
  const fs::path& lpt_ = lptPort_.Path();
};

// What a user or a script finds of a control: its text (a group's title
}  // namespace nvtest
