#pragma once
// "Find printers…": which printers answer on the subnets a person gives,
// and one of them taken as the main window's Ethernet printer, or several
// added to the fleet window's inventory. The subnet
// field starts with the machine's own subnets; nothing is scanned until
// Find is pressed.
#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "link/discover.h"
#include "link/transfer.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace printset {

// The IPv4 subnets of every interface of this machine that is up and not
// loopback, as "192.168.1.0/24".
std::vector<std::string> MachineSubnets();

using SubnetSource = std::function<std::vector<std::string>()>;

class FindPrintersDialog : public QDialog {
  Q_OBJECT
 public:
  // `subnets` fills the subnet field once; `use` takes the address chosen.
  FindPrintersDialog(QWidget* parent, const SubnetSource& subnets,
                     std::function<void(const std::string&)> use);
  ~FindPrintersDialog() override;

  // How the scan connects and how long it waits for answers.
  ScanOptions Options;

  bool Scanning() const { return cancel_ != nullptr; }

  using AddToFleet = std::function<void(const std::vector<FoundPrinter>&)>;
  // Opened from the fleet window: "Add to fleet" takes every selected
  // printer in place of Use.
  void SetAddToFleet(AddToFleet add);

 protected:
  // Escape and the close box: a scan still running is cancelled.
  void reject() override;

 private:
  void Find();
  void CancelOrClose();
  void ShowProgress(size_t done, size_t total);
  void Finished(const std::vector<FoundPrinter>& found, const std::optional<std::string>& error);
  void Use();
  void Add();
  std::vector<FoundPrinter> Selected() const;
  void SetScanning(bool scanning);

  // Each control's objectName is its name for scripts and tests:
  // FindPrinters, SubnetEdit, FindButton, ScanProgress, ScanStatus,
  // ResultsTable, UseButton, AddToFleetButton, CancelButton.
  QLineEdit* subnetEdit_;
  QPushButton* findButton_;
  QProgressBar* progressBar_;
  QLabel* statusLabel_;
  QTableWidget* resultsTable_;
  QPushButton* useButton_;
  QPushButton* addButton_;
  QPushButton* cancelButton_;

  std::function<void(const std::string&)> use_;
  AddToFleet add_;
  std::vector<FoundPrinter> found_;  // the printers listed, by their rows' kFoundRole
  // The running scan's cancel, none when idle; the worker scans off the
  // interface thread and reports back through queued calls.
  std::unique_ptr<Transfer> cancel_;
  std::thread worker_;
  size_t total_ = 0;
};

}  // namespace printset
