// The service view's status and identity buttons against the virtual
// printer: the reading in a message box, and Cancel while a silent printer
// is waited for.
#include <gtest/gtest.h>

#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <optional>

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
#include "windows/feature_panels.h"

using namespace printset;
using namespace printset::vprinter;

namespace {
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class StatusButtons : public ::testing::Test {
 protected:
  StatusButtons() {
    w.devices.Set("COM3", pty.Path());
    Named<TComboBox>(f, "dk")->PickItem(PortPosition("COM3"));
    f.Panels->ShowServiceView();
  }

  RecordingDialogs boxes;
  Windows w{TestDevices()};
  TForm1& f = *w.Form1;
  VirtualPrinter printer;
  PtyEndpoint pty{printer};
};

TEST_F(StatusButtons, ShowTheReadingInAMessageBox) {
  auto* status = Named<QPushButton>(*f.Panels, "StatusButton");
  auto* identify = Named<QPushButton>(*f.Panels, "IdentifyButton");
  EXPECT_TRUE(status->isVisibleTo(&f));
  EXPECT_EQ(status->toolTip().toStdString(), FindAction("status")->description);
  EXPECT_EQ(identify->toolTip().toStdString(), FindAction("identify")->description);

  printer.SetState(PrinterState::CoverOpen);
  Guarded([&] { status->click(); });
  ASSERT_EQ(boxes.messages.size(), 1u);
  EXPECT_NE(boxes.messages[0].find("cover open: yes\n"), std::string::npos) << boxes.messages[0];
  EXPECT_NE(boxes.messages[0].find("not ready: "), std::string::npos) << boxes.messages[0];

  printer.SetState(PrinterState::Online);
  Guarded([&] { status->click(); });
  ASSERT_EQ(boxes.messages.size(), 2u);
  EXPECT_NE(boxes.messages[1].find("\nready to print"), std::string::npos) << boxes.messages[1];

  Guarded([&] { identify->click(); });
  ASSERT_EQ(boxes.messages.size(), 3u);
  EXPECT_NE(boxes.messages[2].find("model id: "), std::string::npos) << boxes.messages[2];
  EXPECT_EQ(boxes.messages[2].find("no answer"), std::string::npos) << boxes.messages[2];
  EXPECT_TRUE(boxes.errors.empty());
}

TEST_F(StatusButtons, CancelDuringTheWaitForASilentPrinterReturnsAtOnce) {
  printer.SetState(PrinterState::Silent);
  std::optional<Clock::time_point> pressed;
  {
    CancelWhenProgressShows presser(f);
    Guarded([&] { Named<QPushButton>(*f.Panels, "StatusButton")->click(); });
    pressed = presser.pressed;
  }
  ASSERT_TRUE(pressed) << "the progress dialog never showed";
  // Short of the 2.5 s the unanswered queries would take; that no reading
  // is told below shows the wait did not simply run out.
  EXPECT_LT(Clock::now() - *pressed, 2s);
  EXPECT_TRUE(boxes.errors.empty());
  // The cancel is told; no reading is.
  for (const std::string& m : boxes.messages) EXPECT_EQ(m.find("no answer"), std::string::npos) << m;
}
}  // namespace
