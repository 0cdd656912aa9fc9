/*
 * Scans the IPv4 subnets typed into the dialog for printers and lists what answered, then hands
 * one address to the `use` callback or the selected printers to the fleet callback. Find checks
 * the subnets, refuses more than kLargeScan addresses, clears the table and starts a worker
 * thread. The worker reports progress and its single result back through queued calls to
 * ShowProgress and Finished. A non-null cancel_ is the whole scanning state: Find creates it, and
 * Finished joins the worker and then resets it. Each printer row stores its index into found_
 * under kFoundRole, which is how Selected, Use and Add find the chosen printers again.
 */
#include "windows/find_printers_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/dialogs.h"
#include "core/guard.h"
#include "link/status_text.h"
#include "widgets/vcl.h"

namespace printset {

namespace {
// kColumns is the column count: it sizes the table and gives the width of a no-answer row's span.
enum Column { kAddressColumn, kModelColumn, kSerialColumn, kFirmwareColumn, kStatusColumn, kColumns };
// Stored only on rows of printers that answered, as the row's index into found_; Qt::UserRole
// holds every row's address text.
constexpr int kFoundRole = Qt::UserRole + 1;

// Items are enabled and selectable but never editable; rows for ports that answered nothing later
// clear these flags.
QTableWidgetItem* Cell(const std::string& text) {
  auto* item = new QTableWidgetItem(QString::fromStdString(text));
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

// For example Plural(1, "printer", "printers") gives "1 printer" and Plural(0, ...) gives "0
// printers".
std::string Plural(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}
}  // namespace

std::vector<std::string> MachineSubnets() {
  std::vector<std::string> subnets;
  for (const QNetworkInterface& face : QNetworkInterface::allInterfaces()) {
    const auto flags = face.flags();
    if (!flags.testFlag(QNetworkInterface::IsUp) || flags.testFlag(QNetworkInterface::IsLoopBack)) continue;
    for (const QNetworkAddressEntry& entry : face.addressEntries()) {
      const QHostAddress ip = entry.ip();
      if (ip.protocol() != QAbstractSocket::IPv4Protocol || ip.isLoopback()) continue;
      const int bits = entry.prefixLength();
      if (bits < 0 || bits > 32) continue;
      // A prefix of 0 is handled apart because shifting a 32-bit value by 32 is undefined in C++.
      const uint32_t mask = bits == 0 ? 0 : ~uint32_t{0} << (32 - bits);
      const std::string subnet = AddressText(ip.toIPv4Address() & mask) + "/" + std::to_string(bits);
      if (std::find(subnets.begin(), subnets.end(), subnet) == subnets.end()) subnets.push_back(subnet);
    }
  }
  return subnets;
}

FindPrintersDialog::FindPrintersDialog(QWidget* parent, const SubnetSource& subnets,
                                       std::function<void(const std::string&)> use)
    : QDialog(parent), use_(std::move(use)) {
  setObjectName("FindPrinters");
  setWindowTitle(U("Find printers"));
  resize(640, 420);

  auto* subnetLabel = new QLabel(U("Subnets:"), this);
  subnetEdit_ = new QLineEdit(this);
  subnetEdit_->setObjectName("SubnetEdit");
  subnetEdit_->setPlaceholderText(U("192.168.1.0/24, 10.0.0.0/24"));
  subnetEdit_->setToolTip(
      U("The subnets to scan as A.B.C.D/N, separated by spaces or commas; "
        "at most 4096 addresses together"));
  subnetLabel->setBuddy(subnetEdit_);
  std::string text;
  // With no subnet source the field starts empty; otherwise the subnets are joined with single
  // spaces.
  for (const std::string& subnet : subnets ? subnets() : std::vector<std::string>{})
    text += (text.empty() ? "" : " ") + subnet;
  subnetEdit_->setText(QString::fromStdString(text));
  findButton_ = new QPushButton(U("&Find"), this);
  findButton_->setObjectName("FindButton");
  findButton_->setDefault(true);
  findButton_->setToolTip(U("Ask every address of the subnets on the printer port which printer it is"));
  connect(findButton_, &QPushButton::clicked, this, [this] { Guarded([this] { Find(); }); });

  progressBar_ = new QProgressBar(this);
  progressBar_->setObjectName("ScanProgress");
  progressBar_->setRange(0, 1);
  progressBar_->setValue(0);
  progressBar_->setFormat(U("%v of %m addresses"));
  statusLabel_ = new QLabel(U("Nothing is scanned until you press Find."), this);
  statusLabel_->setObjectName("ScanStatus");

  resultsTable_ = new QTableWidget(0, kColumns, this);
  resultsTable_->setObjectName("ResultsTable");
  resultsTable_->setAccessibleName(U("Found printers"));
  resultsTable_->setHorizontalHeaderLabels(
      {U("Address"), U("Model"), U("Serial"), U("Firmware"), U("Status")});
  resultsTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
  resultsTable_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  resultsTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  resultsTable_->verticalHeader()->hide();
  resultsTable_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  resultsTable_->horizontalHeader()->setSectionResizeMode(kStatusColumn, QHeaderView::Stretch);
  // Use needs exactly one selected printer and Add at least one. Rows of ports that answered
  // nothing cannot be selected, so they never count. The buttons are created below, but this runs
  // only once rows exist.
  connect(resultsTable_, &QTableWidget::itemSelectionChanged, this, [this] {
    const size_t chosen = Selected().size();
    useButton_->setEnabled(chosen == 1);
    addButton_->setEnabled(chosen > 0);
  });
  // Double-clicking a greyed no-answer row does nothing; otherwise it acts as the visible button,
  // Add in fleet mode and Use otherwise.
  connect(resultsTable_, &QTableWidget::itemDoubleClicked, this, [this](QTableWidgetItem* item) {
    if (!item->flags().testFlag(Qt::ItemIsSelectable)) return;
    Guarded([this] { add_ ? Add() : Use(); });
  });

  useButton_ = new QPushButton(U("&Use"), this);
  useButton_->setObjectName("UseButton");
  useButton_->setEnabled(false);
  useButton_->setToolTip(U("Send to this printer over Ethernet from the main window"));
  connect(useButton_, &QPushButton::clicked, this, [this] { Guarded([this] { Use(); }); });
  addButton_ = new QPushButton(U("&Add to fleet"), this);
  addButton_->setObjectName("AddToFleetButton");
  addButton_->setEnabled(false);
  addButton_->setToolTip(U("Add every selected printer to the fleet window's inventory"));
  // Shown only once SetAddToFleet gives a callback.
  addButton_->hide();
  connect(addButton_, &QPushButton::clicked, this, [this] { Guarded([this] { Add(); }); });
  cancelButton_ = new QPushButton(U("Cancel"), this);
  cancelButton_->setObjectName("CancelButton");
  cancelButton_->setToolTip(U("Stop the scan; with none running, close"));
  connect(cancelButton_, &QPushButton::clicked, this, [this] { CancelOrClose(); });

  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(subnetLabel);
  top->addWidget(subnetEdit_, 1);
  top->addWidget(findButton_);
  layout->addLayout(top);
  layout->addWidget(progressBar_);
  layout->addWidget(statusLabel_);
  layout->addWidget(resultsTable_, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(useButton_);
  bottom->addWidget(addButton_);
  bottom->addWidget(cancelButton_);
  layout->addLayout(bottom);
}

// Passing an empty function brings back Use and hides Add to fleet.
void FindPrintersDialog::SetAddToFleet(AddToFleet add) {
  add_ = std::move(add);
  useButton_->setVisible(!add_);
  addButton_->setVisible(static_cast<bool>(add_));
}

// The worker holds this dialog and a reference to *cancel_, so it is cancelled and joined before
// any member is destroyed.
FindPrintersDialog::~FindPrintersDialog() {
  if (cancel_) cancel_->Cancel();
  if (worker_.joinable()) worker_.join();
}

void FindPrintersDialog::Find() {
  // Pressing Find again during a scan is ignored.
  if (Scanning()) return;
  const std::vector<std::string> subnets = SubnetWords(subnetEdit_->text().toStdString());
  if (subnets.empty()) {
    dialogs().ShowMessage("Give the subnets to scan as A.B.C.D/N, for example 192.168.1.0/24.");
    return;
  }
  std::string error;
  // When SubnetsSize fails it gives no value and writes its reason into error.
  const auto size = SubnetsSize(subnets, error);
  if (!size) {
    dialogs().ShowMessage(error + ".\nGive the subnets to scan as A.B.C.D/N, for example 192.168.1.0/24.");
    return;
  }
  // A whole network is the command line's business, and only when asked for.
  if (*size > kLargeScan) {
    dialogs().ShowMessage("The subnets hold " + std::to_string(*size) + " addresses, more than a /20 (" +
                          std::to_string(kLargeScan) + ").\nFind scans at most " +
                          std::to_string(kLargeScan) + " addresses at a time: give smaller subnets.");
    return;
  }
  auto targets = SubnetsAddresses(subnets, error);
  if (!targets) return;

  // The table and found_ are cleared together so that every kFoundRole index keeps pointing at its
  // own printer.
  resultsTable_->setRowCount(0);
  found_.clear();
  total_ = targets->addresses.size();
  // The maximum is at least 1 because a 0..0 range would make QProgressBar show a busy indicator.
  progressBar_->setRange(0, static_cast<int>(std::max<size_t>(total_, 1)));
  progressBar_->setValue(0);
  statusLabel_->setText(QString::fromStdString("Scanning " + Plural(total_, "address", "addresses") +
                                               " on port " + std::to_string(Options.tcpPort) + "…"));
  // Created before the thread starts, so Scanning() is already true and the worker's reference
  // stays valid until Finished has joined it.
  cancel_ = std::make_unique<Transfer>();
  SetScanning(true);
  ScanOptions options = Options;
  std::string note;
  // Only this copy is fitted; the dialog's Options keep what the caller set.
  options.parallel = FitParallel(options.parallel, note);
  // The addresses are moved in, the options copied, and the cancel token taken by reference.
  // Everything that touches widgets goes back to the dialog's thread as a queued call.
  worker_ = std::thread([this, addresses = std::move(targets->addresses), options, &cancel = *cancel_] {
    std::vector<FoundPrinter> found;
    std::optional<std::string> failure;
    try {
      // The callback runs on the scanning side and only posts the counts; ShowProgress does the
      // work on the interface thread.
      ScanResult scan = ScanForPrinters(addresses, options, cancel, [this](size_t done, size_t total) {
        QMetaObject::invokeMethod(
            this, [this, done, total] { ShowProgress(done, total); }, Qt::QueuedConnection);
      });
      found = std::move(scan.found);
      // A scan this machine could not finish must not read as "none there".
      if (!scan.localError.empty())
        failure = "The scan stopped after " + std::to_string(scan.scanned) + " of " +
                  std::to_string(addresses.size()) + " addresses: " + scan.localError;
    } catch (const std::exception& e) {
      // A thrown error becomes the failure text, so Finished still runs and the dialog leaves its
      // scanning state.
      failure = e.what();
    }
    // Posted exactly once, on success, failure or cancel, and as the worker's last step.
    QMetaObject::invokeMethod(
        this, [this, found = std::move(found), failure] { Finished(found, failure); }, Qt::QueuedConnection);
  });
}

// During a scan this only asks the scan to stop and disables Cancel; SetScanning(false) in
// Finished enables it again.
void FindPrintersDialog::CancelOrClose() {
  if (cancel_) {
    cancel_->Cancel();
    cancelButton_->setEnabled(false);
    statusLabel_->setText(U("Cancelling…"));
  } else {
    reject();
  }
}

// The scan is asked to stop but not waited for; Finished or the destructor joins the worker.
void FindPrintersDialog::reject() {
  if (cancel_) cancel_->Cancel();
  QDialog::reject();
}

void FindPrintersDialog::ShowProgress(size_t done, size_t total) {
  // Reports that arrive when no scan is running are dropped. Taking the larger value keeps the bar
  // from moving back if a report carries a smaller count.
  if (!Scanning()) return;
  progressBar_->setMaximum(static_cast<int>(std::max<size_t>(total, 1)));
  progressBar_->setValue(std::max(progressBar_->value(), static_cast<int>(done)));
}

void FindPrintersDialog::Finished(const std::vector<FoundPrinter>& found,
                                  const std::optional<std::string>& error) {
  // The worker posted this call as its last act, so the join returns promptly.
  if (worker_.joinable()) worker_.join();
  // Read before cancel_ is reset, which also ends Scanning().
  const bool cancelled = cancel_ && cancel_->Cancelled();
  cancel_.reset();
  SetScanning(false);

  // The printers first, in address order; open ports that answered nothing
  // after them, greyed and not to be chosen.
  size_t printers = 0;
  // Two passes over found: those that answered first, then open ports with no answer, each in
  // found's own order.
  for (const bool answered : {true, false}) {
    for (const FoundPrinter& p : found) {
      if (p.answered != answered) continue;
      const int row = resultsTable_->rowCount();
      resultsTable_->insertRow(row);
      auto* address = Cell(AddressText(p.address));
      address->setData(Qt::UserRole, QString::fromStdString(AddressText(p.address)));
      resultsTable_->setItem(row, kAddressColumn, address);
      if (answered) {
        ++printers;
        // found_.size() before the push_back is the index the new printer will have.
        address->setData(kFoundRole, static_cast<qulonglong>(found_.size()));
        found_.push_back(p);
        resultsTable_->setItem(row, kModelColumn, Cell(FoundValue(p.identity.model)));
        resultsTable_->setItem(row, kSerialColumn, Cell(FoundValue(p.identity.serial)));
        resultsTable_->setItem(row, kFirmwareColumn, Cell(FoundValue(p.identity.firmware)));
        resultsTable_->setItem(row, kStatusColumn, Cell(StatusWord(p.status)));
      } else {
        // With no flags the cell is greyed and cannot be selected, so selection, double-click and
        // Selected all pass it by.
        address->setFlags(Qt::NoItemFlags);
        auto* note = Cell(NoPrinterAnswerText(p.tcpPort));
        note->setFlags(Qt::NoItemFlags);
        resultsTable_->setItem(row, kModelColumn, note);
        // The note covers every column from Model to Status.
        resultsTable_->setSpan(row, kModelColumn, 1, kColumns - kModelColumn);
      }
    }
  }

  // For example, 256 addresses, 3 printers and 1 silent port with no error or cancel give "256
  // addresses scanned: 3 printers found, 1 open port that answered nothing.".
  std::string text = Plural(printers, "printer", "printers") + " found";
  if (found.size() > printers)
    text += ", " + Plural(found.size() - printers, "open port", "open ports") + " that answered nothing";
  if (error)
    text = "The scan stopped (" + *error + "): " + text;
  else if (cancelled)
    text = "Cancelled after " + std::to_string(progressBar_->value()) + " of " + std::to_string(total_) +
           " addresses: " + text;
  else
    text = Plural(total_, "address", "addresses") + " scanned: " + text;
  statusLabel_->setText(QString::fromStdString(text + "."));
  // Focus goes to the table only when there is a printer to pick with the keyboard.
  if (printers > 0) resultsTable_->setFocus();
}

// Walks the rows in table order and uses the address cell's selection, which whole-row selection
// keeps in step with the row. Rows without kFoundRole are skipped, and an index beyond found_ is
// ignored.
std::vector<FoundPrinter> FindPrintersDialog::Selected() const {
  std::vector<FoundPrinter> chosen;
  for (int row = 0; row < resultsTable_->rowCount(); ++row) {
    const QTableWidgetItem* address = resultsTable_->item(row, kAddressColumn);
    if (!address || !address->isSelected() || !address->data(kFoundRole).isValid()) continue;
    const auto index = static_cast<size_t>(address->data(kFoundRole).toULongLong());
    if (index < found_.size()) chosen.push_back(found_[index]);
  }
  return chosen;
}

// Does nothing unless exactly one printer is selected and a use callback exists; after handing
// over the address, the dialog closes as accepted.
void FindPrintersDialog::Use() {
  const std::vector<FoundPrinter> chosen = Selected();
  if (chosen.size() != 1 || !use_) return;
  use_(AddressText(chosen.front().address));
  accept();
}

// Hands over every selected printer in table order, then closes as accepted.
void FindPrintersDialog::Add() {
  const std::vector<FoundPrinter> chosen = Selected();
  if (chosen.empty() || !add_) return;
  add_(chosen);
  accept();
}

// Cancel is enabled in both states because CancelOrClose disables it. Use and Add are disabled
// when a scan starts, since its rows are cleared; afterwards they wait for a selection change.
void FindPrintersDialog::SetScanning(bool scanning) {
  subnetEdit_->setEnabled(!scanning);
  findButton_->setEnabled(!scanning);
  cancelButton_->setEnabled(true);
  if (scanning) {
    useButton_->setEnabled(false);
    addButton_->setEnabled(false);
  }
}

}  // namespace printset
