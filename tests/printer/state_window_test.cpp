// The virtual printer's window switches its state as an operator does, and
// shows a state that changed elsewhere (control line, DLE ENQ, time).
#include <gtest/gtest.h>

#include <QPushButton>
#include <string>

#include "printer/app/window.h"

using namespace printset::vprinter;
using namespace std::string_literals;

namespace {
using S = PrinterState;

// Opens a fresh Session on the printer and feeds it DLE EOT with the given n. It returns the bytes
// a host would read back, so the test can compare them with DleEotReply for the same condition.
std::string StatusByte(VirtualPrinter& printer, int n) {
  Session job(printer, "test");
  return job.Feed("\x10\x04"s + static_cast<char>(n)).reply;
}

// Finds each toggle by its object name and checks that it is the button States()->Toggle returns
// for its condition. One click sets exactly that condition, and the second click clears it.
// `stops` says whether the summary must start with "Not ready: ". The paper near end and the
// silent printer do not stop printing.
TEST(PrinterStateWindow, EachToggleSwitchesItsCondition) {
  const struct {
    const char* objectName;
    PrinterState condition;
    bool stops;
  } toggles[] = {
      {"offline", S::Offline, true},
      {"coverOpen", S::CoverOpen, true},
      {"paperNearEnd", S::PaperNearEnd, false},
      {"paperEnd", S::PaperEnd, true},
      {"cutterError", S::CutterError, true},
      {"recoverableError", S::RecoverableError, true},
      {"silent", S::Silent, false},
  };
  // One printer and one window serve every toggle. Each pass clicks twice, so the state is back to
  // empty Conditions before the next toggle, and the final "Ready: online" check depends on that.
  VirtualPrinter printer;
  PrinterWindow window(printer, "test");
  for (const auto& t : toggles) {
    SCOPED_TRACE(t.objectName);
    auto* button = window.findChild<QPushButton*>(t.objectName);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button, window.States()->Toggle(t.condition));
    button->click();
    EXPECT_EQ(printer.State(), Conditions(t.condition));
    EXPECT_TRUE(button->isChecked());
    EXPECT_EQ(window.States()->Summary()->text().startsWith("Not ready: "), t.stops)
        << window.States()->Summary()->text().toStdString();
    EXPECT_EQ(StatusByte(printer, 1), DleEotReply(t.condition, 1));
    button->click();
    EXPECT_EQ(printer.State(), Conditions());
    EXPECT_FALSE(button->isChecked());
  }
  EXPECT_EQ(window.States()->Summary()->text(), "Ready: online");
}

TEST(PrinterStateWindow, ShowsAStateSetElsewhereAndClearsAll) {
  VirtualPrinter printer;
  PrinterWindow window(printer, "test");
  Conditions both(S::CoverOpen);
  both.Set(S::PaperNearEnd, true);
  printer.SetState(both);
  // The state changed outside the window, so Refresh is needed before the toggles show it. The
  // summary names only the cover, because the near end alone does not stop printing.
  window.Refresh();
  EXPECT_TRUE(window.States()->Toggle(S::CoverOpen)->isChecked());
  EXPECT_TRUE(window.States()->Toggle(S::PaperNearEnd)->isChecked());
  EXPECT_FALSE(window.States()->Toggle(S::PaperEnd)->isChecked());
  EXPECT_EQ(window.States()->Summary()->text(), "Not ready: cover open");
  window.States()->AllClear()->click();
  EXPECT_EQ(printer.State(), Conditions());
  EXPECT_FALSE(window.States()->Toggle(S::CoverOpen)->isChecked());
  // The settings table names the state too.
  window.Refresh();
  bool found = false;
  // The row is searched for because the test does not fix where the "state" row sits in the table.
  for (int r = 0; r < window.Settings()->rowCount(); ++r)
    found |=
        window.Settings()->item(r, 0)->text() == "state" && window.Settings()->item(r, 1)->text() == "online";
  EXPECT_TRUE(found);
}
}  // namespace
