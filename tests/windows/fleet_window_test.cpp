// The Fleet window's inventory without a printer: the ways in, an
// inventory file read and written back as the command line reads it, and
// an edit that makes no inventory refused with its row, and one Cancel for
// a whole run. Its printers are serial and parallel ports that lead nowhere
// (TestDevices), or listeners of the test's own on 127.0.0.1.
#include "windows/fleet_window.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/application.h"
#include "engine/fleet.h"
#include "tests/support/files.h"
#include "tests/support/named.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/tcp_listener.h"
#include "windows/fleet_window_parts.h"

namespace {
std::string Read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class FleetWindowInventory : public ::testing::Test {
 protected:
  FleetWindow& Open() {
    w.Form1->FleetAction->trigger();
    auto* fleet = w.Form1->findChild<FleetWindow*>("Fleet");
    if (!fleet) throw std::logic_error("no fleet window");
    return *fleet;
  }
  std::string Path(const std::string& name) const { return (temp_.Path() / name).string(); }

  TempDir temp_{"printset-fleet-inventory"};
  RecordingDialogs boxes;
  Windows w{TestDevices()};
};
}  // namespace

TEST_F(FleetWindowInventory, OneWindowFromTheContextMenuAndTheServiceView) {
  EXPECT_TRUE(w.Form1->actions().contains(w.Form1->FleetAction));
  EXPECT_EQ(w.Form1->FleetAction->text().toStdString(), "Fleet…");
  FleetWindow& fleet = Open();
  EXPECT_TRUE(fleet.isVisible());
  EXPECT_EQ(fleet.windowTitle().toStdString(), "Fleet");
  fleet.close();
  w.Form1->ShowServiceView();
  auto* button = Named<QPushButton>(*w.Form1, "FleetButton");
  EXPECT_EQ(button->text().toStdString(), "Fleet…");
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_TRUE(fleet.isVisible());
  EXPECT_EQ(w.Form1->findChildren<FleetWindow*>().size(), 1u);
}

// What the window writes is what it read: the file's comments and blank
// lines kept, a row left alone written back as it was, an edited or new row
// in the command line's words (a name with a space quoted, a serial port's
// rate); and the command line reads it back to the same printers.
TEST_F(FleetWindowInventory, AnInventoryReadAndSavedAsTheCommandLineReadsIt) {
  const std::string original =
      "# the shop\n\"front till\" COM3 --baud 38400\n\n"
      "kitchen   COM4 --baud 9600   # by the door\n# the store room\nback LPT1\n# end\n";
  std::ofstream(Path("in.inventory")) << original;
  FleetWindow& fleet = Open();
  fleet.OpenInventory(Path("in.inventory"));
  EXPECT_EQ(fleet.InventoryText(), original);
  EXPECT_EQ(Named<QLabel>(fleet, "InventoryStatus")->text().toStdString(), "3 printers.");

  Named<QLineEdit>(fleet, "InventoryPathEdit")->setText(QString::fromStdString(Path("out.inventory")));
  QTest::mouseClick(Named<QPushButton>(fleet, "SaveInventoryButton"), Qt::LeftButton);
  EXPECT_EQ(Read(Path("out.inventory")), original);
  EXPECT_FALSE(std::filesystem::exists(Path("out.inventory.new")));
  const auto printers = ReadInventory(Path("out.inventory"));
  ASSERT_EQ(printers.size(), 3u);
  EXPECT_EQ(printers[0].name, "front till");
  EXPECT_EQ(printers[0].baud, "38400");

  // Edited, removed and added rows: a removed printer's line goes, the
  // comments above it stay; a new row comes after the last printer.
  auto* table = Named<QTableWidget>(fleet, "InventoryTable");
  table->item(0, 0)->setText("front till 2");
  table->selectRow(2);
  QTest::mouseClick(Named<QPushButton>(fleet, "RemovePrinterButton"), Qt::LeftButton);
  table->selectRow(1);
  QTest::mouseClick(Named<QPushButton>(fleet, "RemovePrinterButton"), Qt::LeftButton);
  QTest::mouseClick(Named<QPushButton>(fleet, "AddPrinterButton"), Qt::LeftButton);
  table->item(1, 0)->setText("bar");
  table->item(1, 1)->setText("LPT2");
  EXPECT_EQ(fleet.InventoryText(),
            "# the shop\n\"front till 2\" COM3 --baud 38400\nbar LPT2\n\n# the store room\n# end\n");
  EXPECT_TRUE(boxes.messages.empty());
}

// A target that is none, or a name given twice, is told with its row, and
// Save writes nothing until the table is an inventory again.
TEST_F(FleetWindowInventory, AnEditThatMakesNoInventoryIsToldWithItsRowAndNotSaved) {
  std::ofstream(Path("in.inventory")) << "front COM3\nback LPT1\n";
  FleetWindow& fleet = Open();
  fleet.OpenInventory(Path("in.inventory"));
  auto* table = Named<QTableWidget>(fleet, "InventoryTable");
  auto* status = Named<QLabel>(fleet, "InventoryStatus");
  const struct {
    int column;
    const char* text;
    const char* told;
  } cases[] = {
      {1, "127.0.0.1:0", "row 2: "},
      {1, "COM3", "row 2: COM3 is the printer of row 1 too"},
      {0, "front", "row 2: the name front is taken by row 1"},
      {1, "LPT1 --baud", "row 2: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    table->item(1, c.column)->setText(QString::fromUtf8(c.text));
    EXPECT_EQ(status->text().toStdString().rfind(c.told, 0), 0u) << status->text().toStdString();
    Named<QLineEdit>(fleet, "InventoryPathEdit")->setText(QString::fromStdString(Path("out.inventory")));
    boxes.messages.clear();
    QTest::mouseClick(Named<QPushButton>(fleet, "SaveInventoryButton"), Qt::LeftButton);
    ASSERT_EQ(boxes.messages.size(), 1u);
    EXPECT_NE(boxes.messages[0].find(c.told), std::string::npos) << boxes.messages[0];
    EXPECT_FALSE(std::filesystem::exists(Path("out.inventory")));
    table->item(1, 0)->setText("back");
    table->item(1, 1)->setText("LPT1");
  }
  EXPECT_EQ(status->text().toStdString(), "2 printers.");
}

// One Cancel ends every printer's apply at once, while each waits for an
// answer its printer never gives: every one is told cut short or not begun
// and selected for a re-run, and the window takes a new run.
TEST_F(FleetWindowInventory, OneCancelEndsEveryPrintersApply) {
  TcpListener::Options held;
  held.paused = true;
  TcpListener a(held), b(held), c(held);
  std::ofstream(Path("held.inventory"))
      << "a 127.0.0.1:" << a.Port() << "\nb 127.0.0.1:" << b.Port() << "\nc 127.0.0.1:" << c.Port() << "\n";
  std::ofstream(Path("shop.profile")) << "density dark\n";
  FleetWindow& fleet = Open();
  // Long enough that only the Cancel can end the wait.
  fleet.ApplyOptions.answers.first = std::chrono::minutes(5);
  fleet.ApplyOptions.answers.fixed = true;
  fleet.OpenInventory(Path("held.inventory"));
  Named<QLineEdit>(fleet, "ProfileEdit")->setText(QString::fromStdString(Path("shop.profile")));
  Named<QLineEdit>(fleet, "StoreEdit")->clear();
  Named<QCheckBox>(fleet, "CheckStatusBox")->setChecked(false);
  auto* table = Named<QTableWidget>(fleet, "InventoryTable");
  const auto outcome = [&](int row) { return table->item(row, 8)->text().toStdString(); };

  QTest::mouseClick(Named<QPushButton>(fleet, "ApplyButton"), Qt::LeftButton);
  ASSERT_TRUE(fleet.Running());
  EXPECT_FALSE(Named<QPushButton>(fleet, "ApplyButton")->isEnabled());
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return outcome(0) == "applying…" && outcome(1) == "applying…" && outcome(2) == "applying…"; },
      60000));
  QTest::mouseClick(Named<QPushButton>(fleet, "CancelApplyButton"), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !fleet.Running(); }, 60000));
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    EXPECT_TRUE(outcome(row).rfind("cancelled", 0) == 0 || outcome(row).rfind("not started", 0) == 0)
        << outcome(row);
  }
  EXPECT_EQ(table->selectionModel()->selectedRows().size(), 3);
  EXPECT_NE(Named<QLabel>(fleet, "ApplySummary")->text().toStdString().find("0 applied"), std::string::npos);
  EXPECT_TRUE(Named<QPushButton>(fleet, "ApplyButton")->isEnabled());
  EXPECT_FALSE(Named<QPushButton>(fleet, "CancelApplyButton")->isEnabled());
  EXPECT_TRUE(boxes.messages.empty());
}

// A host name in the table is looked up by the run beside the window, not
// as the table is read: the window takes the rows at once, and the run
// finds that both reach one printer and sends nothing; without the second
// row, the dry run goes through to the printer the name reaches.
TEST_F(FleetWindowInventory, AHostNameIsLookedUpByTheRunBesideTheWindow) {
  TcpListener printer(TcpListener::Options{});
  const std::string port = std::to_string(printer.Port());
  std::ofstream(Path("names.inventory")) << "front localhost:" << port << "\nback 127.0.0.1:" << port << "\n";
  std::ofstream(Path("shop.profile")) << "density dark\n";
  FleetWindow& fleet = Open();
  fleet.OpenInventory(Path("names.inventory"));
  EXPECT_EQ(Named<QLabel>(fleet, "InventoryStatus")->text().toStdString(), "2 printers.");
  Named<QLineEdit>(fleet, "ProfileEdit")->setText(QString::fromStdString(Path("shop.profile")));
  Named<QLineEdit>(fleet, "StoreEdit")->clear();
  Named<QCheckBox>(fleet, "CheckStatusBox")->setChecked(false);
  const auto summary = [&] { return Named<QLabel>(fleet, "ApplySummary")->text().toStdString(); };

  QTest::mouseClick(Named<QPushButton>(fleet, "DryRunButton"), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !fleet.Running(); }, 60000));
  const std::string refused = "row 2: 127.0.0.1:" + port + " is the printer of row 1 too; nothing sent.";
  EXPECT_NE(summary().find(refused), std::string::npos) << summary();
  ASSERT_EQ(boxes.messages.size(), 1u);
  EXPECT_EQ(boxes.messages[0], refused);

  auto* table = Named<QTableWidget>(fleet, "InventoryTable");
  table->selectRow(1);
  QTest::mouseClick(Named<QPushButton>(fleet, "RemovePrinterButton"), Qt::LeftButton);
  QTest::mouseClick(Named<QPushButton>(fleet, "DryRunButton"), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !fleet.Running(); }, 60000));
  EXPECT_EQ(summary(), "1 dry run, 0 unchanged, 0 failed, 0 skipped.");
  EXPECT_NE(Named<QPlainTextEdit>(fleet, "ResultsText")
                ->toPlainText()
                .toStdString()
                .find("front localhost:" + port),
            std::string::npos);
}

// A selected row keeps its condition's colour: the selection shows around
// the cell instead of over it.
TEST_F(FleetWindowInventory, ASelectedRowKeepsItsConditionColour) {
  std::ofstream(Path("gone.inventory")) << "gone 127.0.0.1:" << TcpListener::RefusedPort() << "\n";
  FleetWindow& fleet = Open();
  fleet.OpenInventory(Path("gone.inventory"));
  auto* table = Named<QTableWidget>(fleet, "InventoryTable");
  const auto cell = [&] { return table->item(0, fleet_parts::kConditionColumn); };
  ASSERT_TRUE(QTest::qWaitFor([&] { return cell() && cell()->background().style() != Qt::NoBrush; }, 60000));
  const QColor colour = cell()->background().color();
  table->selectRow(0);
  ASSERT_TRUE(cell()->isSelected());
  const QRect rect = table->visualItemRect(cell());
  const QImage shot = table->viewport()->grab().toImage();
  EXPECT_EQ(shot.pixelColor(rect.right() - 5, rect.top() + 5).name().toStdString(),
            colour.name().toStdString());
}
