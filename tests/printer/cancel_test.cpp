// Cancel of a long serial send against the virtual printer taking the bytes
// at the line's speed: the bytes stop arriving at once, and the next send
// arrives on its own, not behind the rest of the cancelled one.
#include <gtest/gtest.h>

#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <optional>
#include <regex>

#include "app/application.h"
#include "core/guard.h"
#include "link/ports.h"
#include "printer/endpoints.h"
#include "printer/virtual_printer.h"
#include "tests/support/files.h"
#include "tests/support/named.h"
#include "tests/support/progress_cancel.h"
#include "tests/support/recording_dialogs.h"
#include "widgets/combobox.h"

using namespace printset;
using namespace printset::vprinter;

namespace {
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string WholeLog(const VirtualPrinter& printer) {
  std::string all;
  for (const auto& line : printer.LogFrom(0, nullptr)) all += line + "\n";
  return all;
}

// The byte counts of the jobs the printer has ended, in order.
std::vector<size_t> JobSizes(const VirtualPrinter& printer) {
  std::vector<size_t> sizes;
  const std::string log = WholeLog(printer);
  const std::regex end("end of job, ([0-9]+) bytes");
  for (auto it = std::sregex_iterator(log.begin(), log.end(), end); it != std::sregex_iterator(); ++it)
    sizes.push_back(std::stoul((*it)[1]));
  return sizes;
}

TEST(CancelAgainstThePacedPrinter, TheBytesStopAtOnceAndTheNextSendArrivesAlone) {
  RecordingDialogs boxes;
  Windows w{TestDevices()};
  TForm1& f = *w.Form1;
  VirtualPrinter printer;
  PtyEndpoint pty{printer, PtyOptions{.pace = true}};
  w.devices.Set("COM3", pty.Path());
  Named<TComboBox>(f, "dk")->PickItem(PortPosition("COM3"));
  Named<TComboBox>(f, "sd")->PickItem(2);  // 9600: 960 bytes a second

  // Text lines, 87 kB: a minute and a half at this speed.
  ByteString text;
  while (text.size() < 87000) text += "The quick brown fox jumps over the lazy dog 0123456789.\n";

  std::optional<Clock::time_point> pressed;
  {
    CancelWhenProgressShows presser(f);
    Guarded([&] { f.Link().Send(&f, text, NameSource::SelectedEntry); });
    pressed = presser.pressed;
  }
  ASSERT_TRUE(pressed) << "the progress dialog never showed";
  ASSERT_TRUE(boxes.errors.empty()) << boxes.errors.front();
  ASSERT_EQ(boxes.messages.size(), 1u);
  EXPECT_NE(boxes.messages[0].find("switch it off and on"), std::string::npos) << boxes.messages[0];

  // The printer ends the job once nothing more arrives.
  ASSERT_TRUE(QTest::qWaitFor([&] { return pty.Jobs() == 1; }, 20000)) << WholeLog(printer);
  // The rest would take over a minute to arrive; a busy machine may take a
  // few seconds to notice the silence.
  const auto stopped = Clock::now() - *pressed;
  EXPECT_LT(stopped, 15s) << WholeLog(printer);
  ASSERT_EQ(JobSizes(printer).size(), 1u);
  EXPECT_LT(JobSizes(printer)[0], text.size());

  Named<QPushButton>(f, "Button6")->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return pty.Jobs() == 2; }, 20000)) << WholeLog(printer);
  EXPECT_EQ(JobSizes(printer).at(1), 12u) << WholeLog(printer);
  EXPECT_EQ(boxes.messages.size(), 1u);
  EXPECT_TRUE(boxes.errors.empty());
}
}  // namespace
