// The main window's Find printers dialog against virtual printers on
// addresses of 127.0.1.0/24, a port that listens and never answers, and a
// listener of the test's own. Every test that could scan runs only in the
// private network namespace of scripts/isolated, and only over loopback
// subnets it puts into the dialog itself.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "app/application.h"
#include "link/ports.h"
#include "tests/printer/printer_process.h"
#include "tests/printer/scan_support.h"
#include "tests/support/files.h"
#include "tests/support/named.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/tcp_listener.h"
#include "widgets/combobox.h"
#include "widgets/ipedit.h"
#include "windows/find_printers_dialog.h"

using namespace std::chrono_literals;
using vptest::Isolated;
using vptest::PrinterProcess;
using vptest::SilentPort;

namespace {
constexpr int kWait = 60000;  // ms; a scan of a /24 takes a second or two

std::string Cell(QTableWidget* table, int row, int column) {
  const QTableWidgetItem* item = table->item(row, column);
  return item ? item->text().toStdString() : "";
}

class FindPrinters : public ::testing::Test {
 protected:
  // The dialog as the context menu opens it, its subnet field filled with
  // `subnets` instead of this machine's.
  FindPrintersDialog& Open(const std::string& subnets) {
    w.Form1->LocalSubnets = [subnets] { return std::vector<std::string>{subnets}; };
    w.Form1->FindPrintersAction->trigger();
    auto* dialog = w.Form1->findChild<FindPrintersDialog*>("FindPrinters");
    if (!dialog) throw std::logic_error("no dialog");
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
    return *dialog;
  }
  static void Find(FindPrintersDialog& d) {
    QTest::mouseClick(Named<QPushButton>(d, "FindButton"), Qt::LeftButton);
  }
  static bool WaitDone(FindPrintersDialog& d) {
    return QTest::qWaitFor([&] { return !d.Scanning(); }, kWait);
  }

  RecordingDialogs boxes;
  Windows w{TestDevices()};
};

class FindPrintersScan : public FindPrinters {
 protected:
  void SetUp() override {
    if (!Isolated()) GTEST_SKIP() << "scans run only inside scripts/isolated";
  }
};
}  // namespace

// Both ways in open the one dialog; its field holds this machine's own
// subnets, never loopback, and nothing is scanned for opening it.
TEST_F(FindPrinters, OneDialogFromTheContextMenuAndTheServiceView) {
  w.Form1->show();
  EXPECT_TRUE(w.Form1->actions().contains(w.Form1->FindPrintersAction));
  EXPECT_EQ(w.Form1->FindPrintersAction->text().toStdString(), "Find printers…");
  w.Form1->FindPrintersAction->trigger();
  auto* dialog = w.Form1->findChild<FindPrintersDialog*>("FindPrinters");
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
  std::string machine;
  for (const std::string& subnet : MachineSubnets()) {
    EXPECT_NE(subnet.rfind("127.", 0), 0u) << subnet;
    machine += (machine.empty() ? "" : " ") + subnet;
  }
  EXPECT_EQ(Named<QLineEdit>(*dialog, "SubnetEdit")->text().toStdString(), machine);
  EXPECT_FALSE(dialog->Scanning());
  EXPECT_EQ(Named<QProgressBar>(*dialog, "ScanProgress")->value(), 0);
  EXPECT_EQ(Named<QTableWidget>(*dialog, "ResultsTable")->rowCount(), 0);

  // Cancel with no scan running closes it; the service view's button
  // brings the same one back.
  QTest::mouseClick(Named<QPushButton>(*dialog, "CancelButton"), Qt::LeftButton);
  EXPECT_FALSE(dialog->isVisible());
  w.Form1->ShowServiceView();
  auto* button = Named<QPushButton>(*w.Form1, "FindPrintersButton");
  ASSERT_TRUE(button->isVisible());
  EXPECT_EQ(button->text().toStdString(), "Find printers…");
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(w.Form1->findChildren<FindPrintersDialog*>().size(), 1);
}

TEST_F(FindPrintersScan, ListsThePrintersAndTheChosenOneBecomesTheEthernetChannel) {
  // A subnet of its own: the command line's discover test scans 127.0.0.0/24
  // for port 9100 in the same namespace, maybe at the same time.
  std::vector<std::string> args = {"--headless", "--model-name", "VP 80"};
  for (int i = 10; i < 14; ++i)
    args.insert(args.end(), {"--listen", "127.0.1." + std::to_string(i) + ":9100"});
  PrinterProcess printers(args);
  for (int i = 10; i < 14; ++i)
    ASSERT_FALSE(
        printers.ReadUntil(std::regex("listening on 127\\.0\\.1\\." + std::to_string(i) + ":9100\\n"))
            .empty())
        << printers.Text();
  SilentPort silent("127.0.1.40");
  ASSERT_TRUE(silent.Ok());
  auto* ip = Named<TIPEdit>(*w.Form1, "IPE");
  auto* port = Named<TComboBox>(*w.Form1, "dk");
  ASSERT_NE(port->ItemIndex(), port_list::kEthernet);
  const std::string before = ip->IPString();

  FindPrintersDialog& d = Open("127.0.1.0/24");
  auto* table = Named<QTableWidget>(d, "ResultsTable");
  Find(d);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !d.Scanning() && table->rowCount() == 5; }, kWait))
      << Named<QLabel>(d, "ScanStatus")->text().toStdString();

  for (int row = 0; row < 4; ++row) {
    SCOPED_TRACE(row);
    char serial[32];
    std::snprintf(serial, sizeof serial, "VP7F0001%02X238C", 10 + row);
    EXPECT_EQ(Cell(table, row, 0), "127.0.1." + std::to_string(10 + row));
    EXPECT_EQ(Cell(table, row, 1), "VP 80");
    EXPECT_EQ(Cell(table, row, 2), serial);
    EXPECT_EQ(Cell(table, row, 3), "1.00");
    EXPECT_EQ(Cell(table, row, 4), "ready");
  }
  // The silent port is shown apart and cannot be chosen.
  EXPECT_EQ(Cell(table, 4, 0), "127.0.1.40");
  EXPECT_EQ(Cell(table, 4, 1), "port 9100 open, no printer answer");
  auto* progress = Named<QProgressBar>(d, "ScanProgress");
  EXPECT_EQ(progress->maximum(), 254);
  EXPECT_EQ(progress->value(), 254);
  EXPECT_EQ(Named<QLabel>(d, "ScanStatus")->text().toStdString(),
            "254 addresses scanned: 4 printers found, 1 open port that answered nothing.");
  const QRect silentRow = table->visualItemRect(table->item(4, 0));
  // A view takes a double-click only where the button went down first.
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, silentRow.center());
  QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, silentRow.center());
  EXPECT_TRUE(d.isVisible());
  EXPECT_FALSE(Named<QPushButton>(d, "UseButton")->isEnabled());
  EXPECT_EQ(ip->IPString(), before);

  // A double-click takes the printer and closes the dialog.
  const QPoint third = table->visualItemRect(table->item(2, 1)).center();
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, third);
  QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, third);
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(ip->IPString(), "127.0.1.12");
  EXPECT_EQ(port->ItemIndex(), port_list::kEthernet);
  EXPECT_EQ(port->Text(), "Ethernet");

  // Opened again, the results are still there; Use takes the selected one.
  Open("127.0.1.0/24");
  table->selectRow(0);
  QTest::mouseClick(Named<QPushButton>(d, "UseButton"), Qt::LeftButton);
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(ip->IPString(), "127.0.1.10");
  EXPECT_TRUE(boxes.messages.empty());
  EXPECT_TRUE(boxes.errors.empty());
}

// Opening the dialog connects nowhere; Find does.
TEST_F(FindPrintersScan, NothingIsScannedBeforeFind) {
  TcpListener listener;
  FindPrintersDialog& d = Open("127.0.0.1/32");
  d.Options.tcpPort = listener.Port();
  EXPECT_FALSE(listener.WaitForAccepted(1, 500ms));
  EXPECT_EQ(Named<QLabel>(d, "ScanStatus")->text().toStdString(), "Nothing is scanned until you press Find.");
  Find(d);
  EXPECT_TRUE(listener.WaitForAccepted(1, 20s));
  ASSERT_TRUE(WaitDone(d));
  auto* table = Named<QTableWidget>(d, "ResultsTable");
  ASSERT_EQ(table->rowCount(), 1);
  EXPECT_EQ(Cell(table, 0, 1), "port " + std::to_string(listener.Port()) + " open, no printer answer");
}

// A text that is no list of subnets, or subnets larger than a /20
// together, is refused with a message and scans nothing; a /20 itself is
// scanned.
TEST_F(FindPrintersScan, RefusesBadAndLargeSubnetsBeforeScanning) {
  TcpListener listener;  // on 127.0.0.1, inside every subnet below
  FindPrintersDialog& d = Open("");
  d.Options.tcpPort = listener.Port();
  auto* field = Named<QLineEdit>(d, "SubnetEdit");
  const struct {
    const char* text;
    const char* message;
  } refused[] = {
      {"", "Give the subnets to scan as A.B.C.D/N, for example 192.168.1.0/24."},
      {" , ", "Give the subnets to scan as A.B.C.D/N, for example 192.168.1.0/24."},
      {"127.0.0/24",
       "'127.0.0/24' is not a subnet (A.B.C.D/N, N from 0 to 32).\n"
       "Give the subnets to scan as A.B.C.D/N, for example 192.168.1.0/24."},
      {"127.0.0.0/24,127.0.0.0/33",
       "'127.0.0.0/33' is not a subnet (A.B.C.D/N, N from 0 to 32).\n"
       "Give the subnets to scan as A.B.C.D/N, for example 192.168.1.0/24."},
      {"127.0.0.0/16",
       "The subnets hold 65536 addresses, more than a /20 (4096).\n"
       "Find scans at most 4096 addresses at a time: give smaller subnets."},
      {"127.0.0.0/20, 127.0.16.0/24", "The subnets hold 4352 addresses, more than a /20 (4096)."},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.text);
    boxes.messages.clear();
    field->setText(QString::fromUtf8(c.text));
    Find(d);
    ASSERT_EQ(boxes.messages.size(), 1u);
    EXPECT_EQ(boxes.messages[0].substr(0, std::string(c.message).size()), c.message);
    EXPECT_FALSE(d.Scanning());
  }
  EXPECT_FALSE(listener.WaitForAccepted(1, 300ms));
  EXPECT_EQ(Named<QProgressBar>(d, "ScanProgress")->value(), 0);

  boxes.messages.clear();
  field->setText("127.0.0.0/20");
  Find(d);
  EXPECT_TRUE(boxes.messages.empty());
  ASSERT_TRUE(WaitDone(d));
  EXPECT_TRUE(listener.WaitForAccepted(1, 1s));
  EXPECT_EQ(Named<QProgressBar>(d, "ScanProgress")->value(), 4094);
}

// Cancel stops a scan that would otherwise wait a minute for its answer;
// the window handles the click while the scan runs.
TEST_F(FindPrintersScan, CancelEndsAScan) {
  TcpListener listener;
  FindPrintersDialog& d = Open("127.0.0.1/32");
  d.Options.tcpPort = listener.Port();
  d.Options.answers = AnswerWindows{60s};
  Find(d);
  ASSERT_TRUE(listener.WaitForAccepted(1, 20s));
  ASSERT_TRUE(d.Scanning());
  auto* cancel = Named<QPushButton>(d, "CancelButton");
  QTest::mouseClick(cancel, Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !d.Scanning(); }, 20000));
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(Named<QLabel>(d, "ScanStatus")->text().toStdString().rfind("Cancelled after ", 0), 0u)
      << Named<QLabel>(d, "ScanStatus")->text().toStdString();
  EXPECT_TRUE(Named<QPushButton>(d, "FindButton")->isEnabled());
  EXPECT_TRUE(listener.WaitForClosed(1, 5s));
  // Closing the dialog during a scan cancels it too.
  Find(d);
  ASSERT_TRUE(listener.WaitForAccepted(2, 20s));
  d.close();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !d.Scanning(); }, 20000));
}
