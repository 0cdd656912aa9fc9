// A profile recorded by clicking in the service view, applied with
// `printset apply` to a second virtual printer, gives it the same commands
// the clicks gave the first.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QPushButton>

#include "app/application.h"
#include "tests/printer/virtual_fleet.h"
#include "tests/support/files.h"
#include "tests/support/loopback.h"
#include "tests/support/named.h"
#include "tests/support/recording_dialogs.h"
#include "widgets/combobox.h"
#include "windows/nvlogo_window.h"

using namespace printset;
using vptest::CommandsOf;
using vptest::Printers;

TEST(RecordProfile, ApplyingTheRecordedProfileGivesASecondPrinterWhatTheClicksGaveTheFirst) {
  TempDir temp("printset-record");
  // The logo is a 40 × 8 white picture with one black dot in each column, at row x % 8: column 9
  // puts its dot on row 1. The result is five diagonal strokes side by side.
  QImage logo(40, 8, QImage::Format_RGB32);
  logo.fill(Qt::white);
  for (int x = 0; x < 40; ++x) logo.setPixel(x, x % 8, qRgb(0, 0, 0));
  const std::string picture = (temp.Path() / "logo.png").string();
  ASSERT_TRUE(logo.save(QString::fromStdString(picture)));

  // There are two virtual printers. The clicks go to the first, and the saved profile is later
  // applied to the second.
  Printers printers(2);
  ASSERT_EQ(printers.Ports().size(), 2u);
  RecordingDialogs boxes;
  Windows w{TestDevices()};
  QWidget& form = *w.Form1;
  w.Form1->ShowServiceView();
  w.Form1->show();
  // The window talks to the first printer's port, so only that printer sees the clicked commands.
  UseLoopback(w, std::stoi(printers.Ports()[0]));
  Named<QPushButton>(form, "RecordProfile")->click();

  Named<QCheckBox>(form, "CheckBox1")->click();
  Named<TComboBox>(form, "dc")->SetItemIndex(2);
  Named<QPushButton>(form, "sdb")->click();
  Named<TComboBox>(form, "Autocb")->SetItemIndex(1);
  Named<QPushButton>(form, "Button6")->click();
  // The path is queued before the click that opens the file dialog, so the recording dialogs can
  // hand it over as the answer.
  boxes.fileAnswers.push_back(picture);
  Named<QPushButton>(*w.nvf, "BitBtn1")->click();
  Named<QCheckBox>(*w.nvf, "fitToWidth")->setChecked(true);
  Named<TComboBox>(*w.nvf, "fitDots")->PickItem(0);
  Named<QPushButton>(*w.nvf, "Button2")->click();
  ASSERT_TRUE(boxes.errors.empty()) << boxes.errors.front();

  const std::string profile = (temp.Path() / "till.profile").string();
  boxes.fileAnswers.push_back(profile);
  Named<QPushButton>(form, "SaveProfile")->click();
  // The profile names the picture as bare logo.png because the picture and the profile sit in the
  // same temporary directory.
  EXPECT_EQ(ReadFile(profile), "density dark\nprint-speed 300\nnv-logo-store logo.png --fit 384\n");

  const std::string& clicked = printers.Log(3);
  const std::vector<std::string> first = CommandsOf(clicked, printers.Target(0));
  // There should be at least three commands, one for each line of the saved profile.
  ASSERT_GE(first.size(), 3u) << clicked;
  const auto [out, status] =
      printers.RunBeside({"apply", profile, "--ip", printers.Target(1), "--no-state"}, PRINTSET_BINARY);
  EXPECT_EQ(status, 0) << out;
  // The log is read until the second printer has logged at least as many commands as the first.
  // The comparison then checks the two lists in full and in order.
  const std::string& log = printers.LogUntil(
      [&](const std::string& text) { return CommandsOf(text, printers.Target(1)).size() >= first.size(); });
  EXPECT_EQ(CommandsOf(log, printers.Target(1)), first) << log;
}
