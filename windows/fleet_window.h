#pragma once
// "Fleet…": the inventory at the desk. The printers of an inventory file
// (the command line's format) in a table with what the polling of
// `printset monitor` last saw of each and what the fleet store says each
// got; a profile dry run or applied to all of them, or to the selected ones,
// by the same apply as `printset apply`, beside the window.
#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/fleet.h"
#include "engine/fleet_poll.h"
#include "link/discover.h"
#include "windows/find_printers_dialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTimer;

namespace printset {

class FleetWindow : public QWidget {
  Q_OBJECT
 public:
  // Its printers' ports lead through `devices`; `subnets` fills the subnet
  // field of its Find printers dialog.
  FleetWindow(QWidget* parent, DeviceMap devices, SubnetSource subnets);
  ~FleetWindow() override;

  // The inventory file read into the table; raises EBadFleetInput.
  void OpenInventory(const std::string& path);
  // The table as an inventory file, one "NAME TARGET [--baud N]" a line,
  // with the comments of the file it was opened from.
  std::string InventoryText() const;
  // Found printers as new rows; one already in the table is left as it is.
  void AddPrinters(const std::vector<FoundPrinter>& found);

  // An apply or dry run is going on.
  bool Running() const { return job_ != nullptr; }
  // How its Find printers dialog scans, and how the polling asks.
  ScanOptions FindOptions;
  FleetPollOptions PollOptions;
  FleetOptions ApplyOptions;

 private:
  struct Job;
  struct Told;
  void OpenClicked();
  void Save();
  void FindClicked();
  void AddRow();
  void RemoveRows();
  void ChooseProfile();
  void Start(bool dryRun, bool selectedOnly);
  void CancelJob();
  void ShowProgress(int row, size_t done, size_t lines);
  void ShowTold(int row, const Told& told);
  void Finished();
  void ShowHistory();
  void Polled(const PolledPrinter& printer);
  void RestartPolling();
  // The table read as an inventory; none with the reason shown.
  std::optional<std::vector<FleetPrinter>> Printers();
  void InventoryChanged();
  void ReadStore();
  void SetBusy(bool busy);
  int RowNamed(const std::string& name) const;
  // A row's name, target and baud as typed, trimmed.
  std::array<std::string, 3> RowCells(int row) const;
  void SetCell(int row, int column, const std::string& text, bool editable = false);

  // Each control's objectName is its name for scripts and tests: Fleet,
  // InventoryPathEdit, OpenInventoryButton, SaveInventoryButton,
  // AddFromFindButton, AddPrinterButton, RemovePrinterButton, HistoryButton,
  // InventoryTable, InventoryStatus, IntervalSpin, RefreshButton,
  // ProfileEdit, ChooseProfileButton, StoreEdit, CheckStatusBox,
  // DryRunButton, ApplyButton, ApplySelectedButton, CancelApplyButton,
  // ApplySummary, ResultsText.
  QLineEdit* inventoryPath_;
  QPushButton* openButton_;
  QPushButton* saveButton_;
  QPushButton* findButton_;
  QPushButton* addButton_;
  QPushButton* removeButton_;
  QPushButton* historyButton_;
  QTableWidget* table_;
  QLabel* inventoryStatus_;
  QSpinBox* interval_;
  QPushButton* refreshButton_;
  QLineEdit* profilePath_;
  QPushButton* chooseProfile_;
  QLineEdit* storePath_;
  QCheckBox* checkStatus_;
  QPushButton* dryRunButton_;
  QPushButton* applyButton_;
  QPushButton* applySelectedButton_;
  QPushButton* cancelButton_;
  QLabel* summary_;
  QPlainTextEdit* results_;
  QTimer* fitTimer_;

  DeviceMap devices_;
  SubnetSource subnets_;
  FindPrintersDialog* find_ = nullptr;
  std::unique_ptr<FleetPoller> poller_;
  std::unique_ptr<Job> job_;
  std::thread worker_;
  bool filling_ = false;       // the table is being filled, not edited
  std::string inventoryTail_;  // the opened file's lines after its last printer
};

}  // namespace printset
