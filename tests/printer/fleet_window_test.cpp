// The Fleet window driven as a person would through the accessibility
// tree, over printset-printer's listeners on addresses of 127.0.3.0/24:
// Find adds them, the table shows their conditions, a dry run lists the
// lines, Apply applies the ones that can print and skips the others with
// their reason, the skipped ones run again once they can, a second Apply
// changes nothing, and the inventory the window saves is one printset apply
// takes. Every test that could scan runs only inside scripts/isolated.
#include "windows/fleet_window.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "app/application.h"
#include "tests/printer/printer_process.h"
#include "tests/printer/scan_support.h"
#include "tests/printer/virtual_fleet.h"
#include "tests/support/files.h"
#include "tests/support/named.h"
#include "tests/support/recording_dialogs.h"
#include "windows/find_printers_dialog.h"

using namespace std::chrono_literals;
using vptest::Count;
using vptest::Isolated;
using vptest::PrinterProcess;

namespace {
constexpr int kWait = 60000;  // ms: generous, CI has two busy cores
constexpr int kPrinters = 20;

// The first element under `at` of the role and accessible name, depth first.
QAccessibleInterface* Find(QAccessibleInterface* at, QAccessible::Role role, const QString& name) {
  if (!at) return nullptr;
  if (at->role() == role && at->text(QAccessible::Name) == name && !at->state().invisible) return at;
  for (int i = 0; i < at->childCount(); ++i)
    if (QAccessibleInterface* found = Find(at->child(i), role, name)) return found;
  return nullptr;
}

QAccessibleInterface* Element(QWidget& window, QAccessible::Role role, const char* name) {
  QAccessibleInterface* found =
      Find(QAccessible::queryAccessibleInterface(&window), role, QString::fromUtf8(name));
  if (!found) throw std::logic_error(std::string("nothing named ") + name);
  return found;
}

// A button pressed through its accessible press action, which clicks it
// once the button has shown itself down.
void Press(QWidget& window, const char* name) {
  QAccessibleInterface* button = Element(window, QAccessible::Button, name);
  if (button->state().disabled) throw std::logic_error(std::string(name) + " is disabled");
  button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  auto* pressed = qobject_cast<QAbstractButton*>(button->object());
  if (!pressed || !QTest::qWaitFor([&] { return !pressed->isDown(); }, kWait))
    throw std::logic_error(std::string(name) + " was not clicked");
}

void Type(QWidget& window, const char* name, const std::string& text) {
  Element(window, QAccessible::EditableText, name)->setText(QAccessible::Value, QString::fromStdString(text));
}

// The cells of a column as the accessibility tree reads them.
std::vector<std::string> Column(QWidget& window, const char* table, int column) {
  QAccessibleTableInterface* cells = Element(window, QAccessible::Table, table)->tableInterface();
  std::vector<std::string> texts;
  for (int row = 0; row < cells->rowCount(); ++row) {
    QAccessibleInterface* cell = cells->cellAt(row, column);
    texts.push_back(cell ? cell->text(QAccessible::Name).toStdString() : "");
  }
  return texts;
}

// Until `done`, the printers' log read as the window works, so that a full
// pipe never holds the printers up.
bool Until(PrinterProcess& printers, const std::function<bool()>& done) {
  return QTest::qWaitFor(
      [&] {
        printers.Drain(10ms);
        return done();
      },
      kWait);
}

// Until the printers told of `n` states in all.
void WaitStates(PrinterProcess& printers, size_t n) {
  const auto end = std::chrono::steady_clock::now() + 30s;
  while (Count(printers.Text(), "== state: ") < n && std::chrono::steady_clock::now() < end)
    printers.Drain(100ms);
}

// printset-printer with a listener at each address's port 9100.
std::unique_ptr<PrinterProcess> Listening(const std::vector<std::string>& addresses) {
  std::vector<std::string> args = {"--headless", "--model-name", "VP 80"};
  for (const std::string& a : addresses) args.insert(args.end(), {"--listen", a + ":9100"});
  auto printers = std::make_unique<PrinterProcess>(args);
  for (const std::string& a : addresses)
    if (printers
            ->ReadUntil(
                std::regex("listening on " + std::regex_replace(a, std::regex("\\."), "\\.") + ":9100\\n"))
            .empty())
      return nullptr;
  return printers;
}

std::string Text(QWidget& window, const char* name) {
  return window.findChild<QLabel*>(QString::fromUtf8(name))->text().toStdString();
}

class FleetWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Isolated()) GTEST_SKIP() << "scans run only inside scripts/isolated";
  }
  std::string Path(const std::string& name) const { return (temp_.Path() / name).string(); }

  TempDir temp_{"printset-fleet-window"};
  RecordingDialogs boxes;
  Windows w{TestDevices()};
};

// The inventory table's columns.
enum { kName, kTarget, kBaud, kModel, kSerial, kCondition, kApplied, kProgress, kOutcome };
}  // namespace

TEST_F(FleetWindowTest, FindAddsTwentyApplySkipsTheTwoThatCannotPrintAndASecondApplyChangesNothing) {
  // A subnet of its own: the other scan tests use 127.0.0.0/24 and 127.0.1.0/24.
  auto address = [](int i) { return "127.0.3." + std::to_string(10 + i); };
  std::vector<std::string> addresses;
  for (int i = 0; i < kPrinters; ++i) addresses.push_back(address(i));
  const std::unique_ptr<PrinterProcess> listening = Listening(addresses);
  ASSERT_NE(listening, nullptr);
  PrinterProcess& printers = *listening;
  printers.Say(address(2) + ":9100 state paper-end");
  printers.Say(address(7) + ":9100 state offline");
  WaitStates(printers, 2);
  std::ofstream(Path("shop.profile")) << "# every till\ndensity dark\nprint-speed 300\n";

  w.Form1->LocalSubnets = [] { return std::vector<std::string>{"127.0.3.0/24"}; };
  EXPECT_TRUE(w.Form1->actions().contains(w.Form1->FleetAction));
  w.Form1->FleetAction->trigger();
  auto* fleet = w.Form1->findChild<FleetWindow*>("Fleet");
  ASSERT_NE(fleet, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(fleet));
  // Twenty printers answering at once, their log read only between the
  // test's steps: on a busy machine (a sanitizer build runs several times
  // slower) their answers come further apart than a LAN printer's, so each
  // query gets a fixed window of its own.
  fleet->PollOptions.answers = {.first = 2s, .fixed = true};
  fleet->ApplyOptions.answers = {.first = 2s, .fixed = true};
  Type(*fleet, "Fleet store file", Path("fleet.db"));

  // Find: every printer of the subnet, all selected, added.
  Press(*fleet, "Add from Find…");
  auto* find = fleet->findChild<FindPrintersDialog*>("FindPrinters");
  ASSERT_NE(find, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(find));
  EXPECT_FALSE(Named<QWidget>(*find, "UseButton")->isVisible());
  Press(*find, "Find");
  ASSERT_TRUE(Until(printers, [&] { return !find->Scanning(); }));
  ASSERT_EQ(Column(*find, "Found printers", 0).size(), static_cast<size_t>(kPrinters));
  QTest::keyClick(Named<QTableWidget>(*find, "ResultsTable"), Qt::Key_A, Qt::ControlModifier);
  Press(*find, "Add to fleet");
  EXPECT_FALSE(find->isVisible());

  std::vector<std::string> targets = Column(*fleet, "Inventory", kTarget);
  ASSERT_EQ(targets.size(), static_cast<size_t>(kPrinters));
  for (int i = 0; i < kPrinters; ++i) EXPECT_EQ(targets[i], address(i));
  EXPECT_EQ(Column(*fleet, "Inventory", kModel), std::vector<std::string>(kPrinters, "VP 80"));

  // The polling shows each printer's condition.
  std::vector<std::string> expected(kPrinters, "ready");
  expected[2] = "paper-end";
  expected[7] = "offline";
  EXPECT_TRUE(Until(printers, [&] { return Column(*fleet, "Inventory", kCondition) == expected; }))
      << ::testing::PrintToString(Column(*fleet, "Inventory", kCondition));

  // A dry run lists every line for each printer that can print, sends nothing.
  Type(*fleet, "Profile file", Path("shop.profile"));
  const size_t jobsBefore = Count(printers.Text(), "== end of job");
  Press(*fleet, "Dry run");
  ASSERT_TRUE(Until(printers, [&] { return !fleet->Running(); }));
  const std::string dry = Named<QPlainTextEdit>(*fleet, "ResultsText")->toPlainText().toStdString();
  for (int i = 0; i < kPrinters; ++i) {
    SCOPED_TRACE(i);
    const std::string line = Column(*fleet, "Inventory", kName)[i] + " " + address(i) + ": ";
    if (i == 2 || i == 7) {
      EXPECT_NE(dry.find(line + "skipped: "), std::string::npos) << dry;
    } else {
      EXPECT_NE(dry.find(line + "dry run: 2 lines to send, 0 unchanged\n  " + Path("shop.profile") +
                         ":2 density: to send"),
                std::string::npos)
          << dry;
    }
  }
  EXPECT_EQ(Text(*fleet, "ApplySummary"), "18 dry run, 0 unchanged, 0 failed, 2 skipped.");

  // Apply: 18 applied, the two that cannot print skipped with their reason
  // and selected for a re-run.
  Press(*fleet, "Apply");
  ASSERT_TRUE(Until(printers, [&] { return !fleet->Running(); }));
  EXPECT_EQ(Text(*fleet, "ApplySummary"),
            "18 applied, 0 unchanged, 0 failed, 2 skipped. The printers to run again are selected: Apply to "
            "selected.");
  std::vector<std::string> outcomes = Column(*fleet, "Inventory", kOutcome);
  EXPECT_EQ(outcomes[0], "applied, confirmed");
  EXPECT_EQ(Column(*fleet, "Inventory", kProgress)[0], "2 of 2 lines");
  EXPECT_EQ(Column(*fleet, "Inventory", kProgress)[2], "0 of 2 lines");
  for (const auto& [row, why] : {std::pair{2, "paper end"}, std::pair{7, "offline"}}) {
    EXPECT_EQ(outcomes[row].rfind("skipped: not ready: ", 0), 0u) << outcomes[row];
    EXPECT_NE(outcomes[row].find(why), std::string::npos) << outcomes[row];
  }
  auto* table = Named<QTableWidget>(*fleet, "InventoryTable");
  QModelIndexList selected = table->selectionModel()->selectedRows();
  ASSERT_EQ(selected.size(), 2);
  EXPECT_EQ(std::min(selected[0].row(), selected[1].row()), 2);
  EXPECT_EQ(std::max(selected[0].row(), selected[1].row()), 7);
  EXPECT_EQ(Column(*fleet, "Inventory", kApplied)[0].rfind("shop.profile, ", 0), 0u);
  EXPECT_EQ(Column(*fleet, "Inventory", kApplied)[2], "");
  EXPECT_GT(Count(printers.Text(), "== end of job"), jobsBefore);

  // Paper in, back online: the selected two run again.
  printers.Say(address(2) + ":9100 state online");
  printers.Say(address(7) + ":9100 state online");
  WaitStates(printers, 4);
  Press(*fleet, "Apply to selected");
  ASSERT_TRUE(Until(printers, [&] { return !fleet->Running(); }));
  EXPECT_EQ(Text(*fleet, "ApplySummary"), "2 applied, 0 unchanged, 0 failed, 0 skipped.");

  // Everything is there: a second Apply sends nothing.
  Press(*fleet, "Apply");
  ASSERT_TRUE(Until(printers, [&] { return !fleet->Running(); }));
  EXPECT_EQ(Text(*fleet, "ApplySummary"), "0 applied, 20 unchanged, 0 failed, 0 skipped.");
  EXPECT_EQ(Column(*fleet, "Inventory", kOutcome)[5], "unchanged: 0 lines sent, 2 unchanged");

  // A printer's history: what it got, from which profile.
  table->clearSelection();
  table->selectRow(2);
  Press(*fleet, "History…");
  auto* history = fleet->findChild<QDialog*>("History");
  ASSERT_NE(history, nullptr);
  const std::string name = Column(*fleet, "Inventory", kName)[2];
  EXPECT_EQ(Column(*history, ("History of " + name).c_str(), 1),
            std::vector<std::string>(2, Path("shop.profile")));

  // A printer that would pass its NV-memory budget for the day is skipped
  // with the reason: each has had two NV writes today.
  fleet->ApplyOptions.nvLimit = 1;
  std::ofstream(Path("slow.profile")) << "print-speed 250\n";
  Type(*fleet, "Profile file", Path("slow.profile"));
  Press(*fleet, "Apply");
  ASSERT_TRUE(Until(printers, [&] { return !fleet->Running(); }));
  EXPECT_EQ(Text(*fleet, "ApplySummary"),
            "0 applied, 0 unchanged, 0 failed, 20 skipped. The printers to run again are selected: Apply to "
            "selected.");
  // It names a way past the budget that a person at the desk has.
  EXPECT_EQ(Column(*fleet, "Inventory", kOutcome)[4],
            "skipped: NV memory: 2 writes today and 1 more would pass the limit of 1 a day (a new day's "
            "budget tomorrow, or printset apply --force)");

  // The inventory saved from the window is one printset apply takes.
  Type(*fleet, "Inventory file", Path("desk.inventory"));
  Press(*fleet, "Save");
  PrinterProcess apply(
      {"apply", "--dry-run", "--no-state", Path("shop.profile"), "--inventory", Path("desk.inventory")}, {},
      PRINTSET_BINARY);
  const std::string out = apply.ReadToEnd();
  EXPECT_EQ(apply.Wait(), 0) << out;
  EXPECT_NE(out.find("20 dry run, 0 failed, 0 skipped"), std::string::npos) << out;
  EXPECT_TRUE(boxes.messages.empty()) << ::testing::PrintToString(boxes.messages);
  EXPECT_TRUE(boxes.errors.empty()) << ::testing::PrintToString(boxes.errors);
}

// Not a check: the picture of the desk road in docs/windows.md, drawn when
// scripts/screenshots names the file to write.
TEST(FleetWindowPicture, TheDeskRoad) {
  const char* out = std::getenv("PRINTSET_FLEET_SHOT");
  if (!out) GTEST_SKIP() << "drawn by scripts/screenshots";
  const std::vector<std::string> names = {"front-till", "back-till", "kitchen",  "bar",
                                          "terrace",    "office",    "drive-in", "hall"};
  std::vector<std::string> addresses;
  for (size_t i = 0; i < names.size(); ++i) addresses.push_back("127.0.3." + std::to_string(40 + i));
  const std::unique_ptr<PrinterProcess> listening = Listening(addresses);
  ASSERT_NE(listening, nullptr);
  PrinterProcess& printers = *listening;
  printers.Say(addresses[3] + ":9100 state paper-end");
  printers.Say(addresses[6] + ":9100 state cover-open");
  WaitStates(printers, 2);
  TempDir temp("printset-fleet-picture");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(temp.Path());
  {
    std::ofstream inventory("shop.inventory");
    for (size_t i = 0; i < names.size(); ++i) inventory << names[i] << " " << addresses[i] << "\n";
  }
  std::ofstream("shop.profile") << "density dark\nprint-speed 300\n";
  {
    RecordingDialogs boxes;
    Windows w{TestDevices()};
    w.Form1->ShowFleet();
    auto* fleet = w.Form1->findChild<FleetWindow*>("Fleet");
    ASSERT_NE(fleet, nullptr);
    fleet->resize(1180, 600);
    Type(*fleet, "Fleet store file", "fleet.db");
    fleet->OpenInventory("shop.inventory");
    EXPECT_TRUE(Until(printers, [&] {
      for (const std::string& c : Column(*fleet, "Inventory", kCondition))
        if (c.empty() || c == "not polled") return false;
      return true;
    }));
    Type(*fleet, "Profile file", "shop.profile");
    Press(*fleet, "Apply");
    EXPECT_TRUE(Until(printers, [&] { return !fleet->Running(); }));
    EXPECT_TRUE(fleet->grab().save(QString::fromUtf8(out)));
  }
  std::filesystem::current_path(before);
}
