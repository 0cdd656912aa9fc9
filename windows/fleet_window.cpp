#include "windows/fleet_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyleOptionProgressBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

#include "actions/picture_files.h"
#include "core/dialogs.h"
#include "core/guard.h"
#include "pictures/picture_reader.h"
#include "widgets/vcl.h"

namespace printset {

namespace {
// A push button with its name for scripts and tests and its tooltip.
QPushButton* Button(QWidget* parent, const QString& text, const char* name, const QString& tip) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setToolTip(tip);
  return button;
}

enum Column {
  kNameColumn,
  kTargetColumn,
  kBaudColumn,
  kModelColumn,
  kSerialColumn,
  kConditionColumn,
  kAppliedColumn,
  kProgressColumn,
  kOutcomeColumn,
  kColumns
};

// The table read as a file of this name, its line numbers the rows; its
// messages say "row 2" where the file's say "row:2".
constexpr const char* kTableName = "row";
std::string RowWords(const std::string& message) {
  return std::regex_replace(message, std::regex("\\brow:(\\d+)"), "row $1");
}

std::string Plural(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A name with white space or '#' in double quotes, as the inventory reads it.
std::string Quoted(const std::string& word) {
  return word.find_first_of(" \t#") == std::string::npos ? word : "\"" + word + "\"";
}

std::string TimeText(StoreClock::time_point at) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(at.time_since_epoch()).count();
  return QDateTime::fromSecsSinceEpoch(seconds).toString("yyyy-MM-dd HH:mm:ss").toStdString();
}

std::string FileName(const std::string& path) {
  return QFileInfo(QString::fromStdString(path)).fileName().toStdString();
}

// Each condition in a colour and its word, so that it reads without colour:
// green needs nothing, amber soon, red now, blue is another client's job.
QColor ConditionColour(const PolledPrinter& p) {
  if (!p.polled) return {};
  if (p.busy) return QColor(0xc8, 0xdc, 0xf8);
  switch (GroupOf(p.last)) {
    case StatusGroup::Ready:
      return QColor(0xc8, 0xf0, 0xc8);
    case StatusGroup::NearEnd:
      return QColor(0xff, 0xe8, 0xa0);
    case StatusGroup::NoAnswer:
      return QColor(0xdc, 0xdc, 0xdc);
    default:
      return QColor(0xf8, 0xc0, 0xc0);
  }
}

// A printer's lines done and to do, as the progress cell holds them.
constexpr int kDoneRole = Qt::UserRole + 1;
constexpr int kLinesRole = Qt::UserRole + 2;

// The progress cell drawn as a bar: a widget a row would cost the table
// too much at 200 printers. Its text says the same for the accessibility tree.
class ProgressDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (!index.data(kLinesRole).isValid()) return QStyledItemDelegate::paint(painter, option, index);
    QStyleOptionProgressBar bar;
    bar.rect = option.rect.adjusted(2, 2, -2, -2);
    bar.state = option.state | QStyle::State_Horizontal;
    bar.minimum = 0;
    bar.maximum = std::max(1, index.data(kLinesRole).toInt());
    bar.progress = index.data(kDoneRole).toInt();
    bar.text = index.data(Qt::DisplayRole).toString();
    bar.textVisible = true;
    bar.textAlignment = Qt::AlignCenter;
    const QWidget* widget = option.widget;
    (widget ? widget->style() : QApplication::style())
        ->drawControl(QStyle::CE_ProgressBar, &bar, painter, widget);
  }
};

bool NeedsRerun(PrinterOutcome o) {
  return o == PrinterOutcome::Failed || o == PrinterOutcome::Skipped || o == PrinterOutcome::Cancelled ||
         o == PrinterOutcome::NotStarted;
}
}  // namespace

// What the worker tells of a printer as it ends, copied off the results.
struct FleetWindow::Told {
  PrinterOutcome outcome = PrinterOutcome::NotStarted;
  std::string text;   // the outcome cell
  std::string lines;  // what a dry run would send, line by line
};

struct FleetWindow::Job {
  bool dryRun = false;
  Profile profile;
  std::vector<FleetPrinter> printers;
  std::vector<int> rows;  // each printer's row
  std::string storePath;
  std::unique_ptr<FleetStore> store;
  std::string storeError;
  FleetOptions options;
  Transfer cancel;
  std::vector<std::optional<Told>> told;
  std::string error;
};

FleetWindow::FleetWindow(QWidget* parent, DeviceMap devices, SubnetSource subnets)
    : QWidget(parent, Qt::Window), devices_(std::move(devices)), subnets_(std::move(subnets)) {
  setObjectName("Fleet");
  setWindowTitle(U("Fleet"));
  resize(980, 640);

  auto* inventoryLabel = new QLabel(U("&Inventory:"), this);
  inventoryPath_ = new QLineEdit(this);
  inventoryPath_->setObjectName("InventoryPathEdit");
  inventoryPath_->setAccessibleName(U("Inventory file"));
  inventoryPath_->setPlaceholderText(U("the inventory file: one printer a line, NAME TARGET [--baud N]"));
  inventoryLabel->setBuddy(inventoryPath_);
  openButton_ = Button(this, U("&Open…"), "OpenInventoryButton", U("Read an inventory file into the table"));
  saveButton_ = Button(this, U("&Save"), "SaveInventoryButton",
                       U("Write the table to the inventory file named beside, as printset apply reads it"));

  findButton_ = Button(this, U("Add from &Find…"), "AddFromFindButton",
                       U("Find the printers on the network and add the ones you select"));
  addButton_ = Button(this, U("A&dd printer"), "AddPrinterButton",
                      U("A new row to type a printer's name and target into"));
  removeButton_ =
      Button(this, U("&Remove"), "RemovePrinterButton", U("Remove the selected printers from the inventory"));
  historyButton_ = Button(this, U("&History…"), "HistoryButton",
                          U("What the selected printer got, when, from which profile (or double-click it)"));
  auto* intervalLabel = new QLabel(U("&Poll every"), this);
  interval_ = new QSpinBox(this);
  interval_->setObjectName("IntervalSpin");
  interval_->setAccessibleName(U("Poll interval"));
  interval_->setRange(1, 3600);
  interval_->setSuffix(U(" s"));
  interval_->setValue(static_cast<int>(PollOptions.interval.count() / 1000));
  interval_->setToolTip(U("How often each printer is asked for its status"));
  intervalLabel->setBuddy(interval_);
  refreshButton_ = Button(this, U("Re&fresh"), "RefreshButton", U("Ask every printer for its status now"));

  table_ = new QTableWidget(0, kColumns, this);
  table_->setObjectName("InventoryTable");
  table_->setAccessibleName(U("Inventory"));
  table_->setHorizontalHeaderLabels({U("Name"), U("Target"), U("Baud"), U("Model"), U("Serial"),
                                     U("Condition"), U("Last applied"), U("Progress"), U("Outcome")});
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // A double-click is the history; F2 or typing edits a name, target or rate.
  table_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  table_->verticalHeader()->hide();
  table_->setWordWrap(false);
  // Fitted to the contents when rows come and when a run ends, not at every
  // cell a run changes: with 200 rows that would hold the interface up.
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setItemDelegateForColumn(kProgressColumn, new ProgressDelegate(table_));
  inventoryStatus_ = new QLabel(U("No printers yet: open an inventory or add them from Find."), this);
  inventoryStatus_->setObjectName("InventoryStatus");
  inventoryStatus_->setWordWrap(true);

  auto* profileLabel = new QLabel(U("Pro&file:"), this);
  profilePath_ = new QLineEdit(this);
  profilePath_->setObjectName("ProfileEdit");
  profilePath_->setAccessibleName(U("Profile file"));
  profilePath_->setPlaceholderText(U("action lines as printset takes them after its name"));
  profileLabel->setBuddy(profilePath_);
  chooseProfile_ = Button(this, U("&Choose…"), "ChooseProfileButton", U("Choose the profile file"));
  auto* storeLabel = new QLabel(U("Fleet s&tore:"), this);
  storePath_ = new QLineEdit(QString::fromStdString(DefaultFleetStorePath()), this);
  storePath_->setObjectName("StoreEdit");
  storePath_->setAccessibleName(U("Fleet store file"));
  storePath_->setToolTip(U("What each printer got, shared with printset apply on this machine"));
  storeLabel->setBuddy(storePath_);
  checkStatus_ = new QCheckBox(U("Check &status first"), this);
  checkStatus_->setObjectName("CheckStatusBox");
  checkStatus_->setChecked(true);
  checkStatus_->setToolTip(U("Skip a printer that cannot print now (paper end, cover open, offline)"));
  dryRunButton_ = Button(this, U("Dr&y run"), "DryRunButton",
                         U("Show each printer's lines to send and those it has, and send nothing"));
  applyButton_ = Button(this, U("&Apply"), "ApplyButton",
                        U("Send each printer the lines of the profile it does not have"));
  applySelectedButton_ =
      Button(this, U("Apply to s&elected"), "ApplySelectedButton",
             U("Apply to the selected printers only: after an apply, the failed and skipped"));
  cancelButton_ = Button(this, U("Cancel"), "CancelApplyButton", U("Stop every printer's apply"));
  cancelButton_->setEnabled(false);
  summary_ = new QLabel(this);
  summary_->setObjectName("ApplySummary");
  summary_->setWordWrap(true);
  results_ = new QPlainTextEdit(this);
  results_->setObjectName("ResultsText");
  results_->setAccessibleName(U("Results"));
  results_->setReadOnly(true);
  results_->setMaximumBlockCount(100000);

  auto* layout = new QVBoxLayout(this);
  auto* file = new QHBoxLayout;
  file->addWidget(inventoryLabel);
  file->addWidget(inventoryPath_, 1);
  file->addWidget(openButton_);
  file->addWidget(saveButton_);
  layout->addLayout(file);
  auto* edit = new QHBoxLayout;
  for (QWidget* w : {findButton_, addButton_, removeButton_, historyButton_}) edit->addWidget(w);
  edit->addStretch();
  edit->addWidget(intervalLabel);
  edit->addWidget(interval_);
  edit->addWidget(refreshButton_);
  layout->addLayout(edit);
  layout->addWidget(table_, 3);
  layout->addWidget(inventoryStatus_);
  auto* profileBox = new QGroupBox(U("Profile"), this);
  auto* grid = new QGridLayout(profileBox);
  grid->addWidget(profileLabel, 0, 0);
  grid->addWidget(profilePath_, 0, 1);
  grid->addWidget(chooseProfile_, 0, 2);
  grid->addWidget(storeLabel, 1, 0);
  grid->addWidget(storePath_, 1, 1, 1, 2);
  auto* run = new QHBoxLayout;
  run->addWidget(checkStatus_);
  run->addStretch();
  for (QWidget* w : {dryRunButton_, applyButton_, applySelectedButton_, cancelButton_}) run->addWidget(w);
  grid->addLayout(run, 2, 0, 1, 3);
  layout->addWidget(profileBox);
  layout->addWidget(summary_);
  layout->addWidget(results_, 1);

  // Polls come one printer at a time: the columns are fitted once they settle.
  fitTimer_ = new QTimer(this);
  fitTimer_->setSingleShot(true);
  fitTimer_->setInterval(300);
  connect(fitTimer_, &QTimer::timeout, table_, &QTableWidget::resizeColumnsToContents);

  OnClick(openButton_, [this] { OpenClicked(); });
  OnClick(saveButton_, [this] { Save(); });
  OnClick(findButton_, [this] { FindClicked(); });
  OnClick(addButton_, [this] { AddRow(); });
  OnClick(removeButton_, [this] { RemoveRows(); });
  OnClick(historyButton_, [this] { ShowHistory(); });
  OnClick(refreshButton_, [this] {
    if (poller_) poller_->PollAll();
    ReadStore();
  });
  OnClick(chooseProfile_, [this] { ChooseProfile(); });
  OnClick(dryRunButton_, [this] { Start(true, false); });
  OnClick(applyButton_, [this] { Start(false, false); });
  OnClick(applySelectedButton_, [this] { Start(false, true); });
  OnClick(cancelButton_, [this] { CancelJob(); });
  connect(interval_, &QSpinBox::valueChanged, this, [this] { Guarded([this] { RestartPolling(); }); });
  connect(table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (filling_ || item->column() > kBaudColumn) return;
    Guarded([this] { InventoryChanged(); });
  });
  connect(table_, &QTableWidget::itemDoubleClicked, this, [this] { Guarded([this] { ShowHistory(); }); });
}

FleetWindow::~FleetWindow() {
  poller_.reset();
  if (job_) job_->cancel.Cancel();
  if (worker_.joinable()) worker_.join();
}

void FleetWindow::SetCell(int row, int column, const std::string& text, bool editable) {
  auto* item = table_->item(row, column);
  if (!item) {
    item = new QTableWidgetItem;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (editable) flags |= Qt::ItemIsEditable;
    item->setFlags(flags);
    table_->setItem(row, column, item);
  }
  item->setText(QString::fromStdString(text));
}

int FleetWindow::RowNamed(const std::string& name) const {
  for (int row = 0; row < table_->rowCount(); ++row) {
    const QTableWidgetItem* item = table_->item(row, kNameColumn);
    if (item && item->text().toStdString() == name) return row;
  }
  return -1;
}

std::string FleetWindow::InventoryText() const {
  std::string text;
  for (int row = 0; row < table_->rowCount(); ++row) {
    const auto cell = [&](int column) {
      const QTableWidgetItem* item = table_->item(row, column);
      return item ? item->text().trimmed().toStdString() : std::string();
    };
    const std::string name = cell(kNameColumn), target = cell(kTargetColumn), baud = cell(kBaudColumn);
    if (name.empty() && target.empty()) continue;
    text += Quoted(name) + " " + target + (baud.empty() ? "" : " --baud " + baud) + "\n";
  }
  return text;
}

std::optional<std::vector<FleetPrinter>> FleetWindow::Printers() {
  // The rows as lines, an empty row an empty line, so that a message's line
  // number is the row's.
  std::string text;
  for (int row = 0; row < table_->rowCount(); ++row) {
    const auto cell = [&](int column) {
      const QTableWidgetItem* item = table_->item(row, column);
      return item ? item->text().trimmed().toStdString() : std::string();
    };
    const std::string name = cell(kNameColumn), target = cell(kTargetColumn), baud = cell(kBaudColumn);
    if (name.find('"') != std::string::npos) {
      inventoryStatus_->setText(QString::fromStdString(
          std::string(kTableName) + " " + std::to_string(row + 1) + ": a name cannot hold a double quote"));
      return std::nullopt;
    }
    if (!name.empty() || !target.empty())
      text += Quoted(name) + " " + target + (baud.empty() ? "" : " --baud " + baud);
    text += "\n";
  }
  try {
    return ParseInventory(text, kTableName);
  } catch (const EBadFleetInput& e) {
    inventoryStatus_->setText(QString::fromStdString(RowWords(e.what())));
    return std::nullopt;
  }
}

void FleetWindow::OpenInventory(const std::string& path) {
  const std::vector<FleetPrinter> printers = ReadInventory(path);
  filling_ = true;
  table_->setRowCount(0);
  for (const FleetPrinter& p : printers) {
    const int row = table_->rowCount();
    table_->insertRow(row);
    SetCell(row, kNameColumn, p.name, true);
    SetCell(row, kTargetColumn, p.target, true);
    SetCell(row, kBaudColumn, p.port.rfind("COM", 0) == 0 ? p.baud : "", true);
  }
  filling_ = false;
  inventoryPath_->setText(QString::fromStdString(path));
  InventoryChanged();
}

void FleetWindow::OpenClicked() {
  const std::string typed = inventoryPath_->text().trimmed().toStdString();
  std::optional<std::string> path =
      typed.empty() || !std::filesystem::is_regular_file(typed)
          ? dialogs().OpenFileName("Inventory (*.inventory *.txt);;All files (*)")
          : std::optional(typed);
  if (!path) return;
  try {
    OpenInventory(*path);
  } catch (const EBadFleetInput& e) {
    dialogs().ShowMessage(e.what());
  }
}

void FleetWindow::Save() {
  const std::string path = inventoryPath_->text().trimmed().toStdString();
  if (path.empty()) {
    dialogs().ShowMessage("Type the inventory file to save to beside Save.");
    inventoryPath_->setFocus();
    return;
  }
  if (!Printers()) {
    dialogs().ShowMessage("The table is not an inventory yet: " + inventoryStatus_->text().toStdString());
    return;
  }
  // Written beside and renamed over, so that a full disk never leaves half
  // an inventory in place of the whole one.
  const std::string temporary = path + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << InventoryText();
    out.close();
    if (!out) {
      std::filesystem::remove(temporary);
      dialogs().ShowMessage("Cannot write " + path + ".");
      return;
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) {
    std::filesystem::remove(temporary);
    dialogs().ShowMessage("Cannot write " + path + ": " + error.message() + ".");
    return;
  }
  inventoryStatus_->setText(QString::fromStdString(
      "Saved " + Plural(table_->rowCount(), "printer", "printers") + " to " + path + "."));
}

void FleetWindow::FindClicked() {
  if (!find_) {
    find_ = new FindPrintersDialog(this, subnets_, nullptr);
    find_->SetAddToFleet([this](const std::vector<FoundPrinter>& found) { AddPrinters(found); });
  }
  find_->Options = FindOptions;
  find_->show();
  find_->raise();
  find_->activateWindow();
}

void FleetWindow::AddPrinters(const std::vector<FoundPrinter>& found) {
  filling_ = true;
  for (const FoundPrinter& p : found) {
    const std::string address = AddressText(p.address);
    const std::string target =
        p.tcpPort == kDefaultNetPort ? address : address + ":" + std::to_string(p.tcpPort);
    bool there = false;
    for (int row = 0; row < table_->rowCount() && !there; ++row) {
      const QTableWidgetItem* item = table_->item(row, kTargetColumn);
      there = item && item->text().toStdString() == target;
    }
    if (there) continue;
    // Named after its serial where it gave one, which follows it anywhere.
    std::string name = p.identity.serial && !p.identity.serial->empty() ? *p.identity.serial : address;
    for (int n = 2; RowNamed(name) >= 0; ++n)
      name = (p.identity.serial ? *p.identity.serial : address) + "-" + std::to_string(n);
    const int row = table_->rowCount();
    table_->insertRow(row);
    SetCell(row, kNameColumn, name, true);
    SetCell(row, kTargetColumn, target, true);
    SetCell(row, kBaudColumn, "", true);
    SetCell(row, kModelColumn, FoundValue(p.identity.model));
    SetCell(row, kSerialColumn, FoundValue(p.identity.serial));
  }
  filling_ = false;
  InventoryChanged();
}

void FleetWindow::AddRow() {
  const int row = table_->rowCount();
  filling_ = true;
  table_->insertRow(row);
  for (int column = kNameColumn; column <= kBaudColumn; ++column) SetCell(row, column, "", true);
  filling_ = false;
  table_->setCurrentCell(row, kNameColumn);
  table_->setFocus();
  table_->editItem(table_->item(row, kNameColumn));
}

void FleetWindow::RemoveRows() {
  const QModelIndexList rows = table_->selectionModel()->selectedRows();
  if (rows.isEmpty()) return;
  std::vector<int> numbers;
  for (const QModelIndex& index : rows) numbers.push_back(index.row());
  std::sort(numbers.rbegin(), numbers.rend());
  for (int row : numbers) table_->removeRow(row);
  InventoryChanged();
}

void FleetWindow::InventoryChanged() {
  const auto printers = Printers();
  if (!printers) return;
  inventoryStatus_->setText(QString::fromStdString(Plural(printers->size(), "printer", "printers") + "."));
  if (poller_)
    poller_->Replace(*printers);
  else if (!printers->empty())
    RestartPolling();
  ReadStore();
  table_->resizeColumnsToContents();
}

void FleetWindow::RestartPolling() {
  poller_.reset();
  const auto printers = Printers();
  if (!printers || printers->empty()) return;
  FleetPollOptions options = PollOptions;
  options.interval = std::chrono::seconds(interval_->value());
  // The window reads the store itself, for the profile as well as the time.
  options.storePath.clear();
  poller_ = std::make_unique<FleetPoller>(*printers, options, devices_,
                                          [this](const PolledPrinter&, const PolledPrinter& after) {
                                            QMetaObject::invokeMethod(
                                                this, [this, after] { Polled(after); }, Qt::QueuedConnection);
                                          });
}

void FleetWindow::Polled(const PolledPrinter& p) {
  const int row = RowNamed(p.printer.name);
  if (row < 0) return;
  const QTableWidgetItem* target = table_->item(row, kTargetColumn);
  if (!target || target->text().trimmed().toStdString() != p.printer.target) return;
  filling_ = true;
  if (p.identity) {
    if (p.identity->model) SetCell(row, kModelColumn, *p.identity->model);
    if (const auto serial = p.Serial()) SetCell(row, kSerialColumn, *serial);
  }
  std::string condition = p.Condition();
  const std::string why = p.polled && !p.busy ? ConditionsText(p.last) : "";
  SetCell(row, kConditionColumn, condition);
  QTableWidgetItem* cell = table_->item(row, kConditionColumn);
  const QColor colour = ConditionColour(p);
  cell->setBackground(colour.isValid() ? QBrush(colour) : QBrush());
  if (colour.isValid()) cell->setForeground(QBrush(Qt::black));
  cell->setToolTip(QString::fromStdString(why));
  filling_ = false;
  if (!fitTimer_->isActive()) fitTimer_->start();
}

void FleetWindow::ReadStore() {
  const std::string path = storePath_->text().trimmed().toStdString();
  // Looking never makes a store.
  if (path.empty() || !std::filesystem::exists(path)) return;
  try {
    FleetStore store(path);
    std::map<std::string, StoredPrinter> bySerial, byTarget;
    for (const StoredPrinter& p : store.Printers()) {
      if (p.key.kind == KeyKind::Serial) bySerial[p.key.value] = p;
      byTarget[p.target] = p;
    }
    filling_ = true;
    for (int row = 0; row < table_->rowCount(); ++row) {
      const auto cell = [&](int column) {
        const QTableWidgetItem* item = table_->item(row, column);
        return item ? item->text().trimmed().toStdString() : std::string();
      };
      const auto serial = bySerial.find(cell(kSerialColumn));
      const auto target = byTarget.find(cell(kTargetColumn));
      const StoredPrinter* p = serial != bySerial.end()   ? &serial->second
                               : target != byTarget.end() ? &target->second
                                                          : nullptr;
      if (!p || !p->lastApplied) continue;
      const std::vector<AppliedLine> lines = store.History(p->key, p->lastApplied);
      const std::string profile = lines.empty() ? "" : FileName(lines.back().profile) + ", ";
      SetCell(row, kAppliedColumn, profile + TimeText(*p->lastApplied));
    }
    filling_ = false;
  } catch (const EFleetStore& e) {
    filling_ = false;
    inventoryStatus_->setText(QString::fromStdString(e.what()));
  }
}

void FleetWindow::ChooseProfile() {
  if (auto path = dialogs().OpenFileName("Profile (*.profile *.txt);;All files (*)"))
    profilePath_->setText(QString::fromStdString(*path));
}

void FleetWindow::Start(bool dryRun, bool selectedOnly) {
  if (Running()) return;
  const std::string profilePath = profilePath_->text().trimmed().toStdString();
  if (profilePath.empty()) {
    dialogs().ShowMessage("Choose the profile to apply first.");
    profilePath_->setFocus();
    return;
  }
  auto printers = Printers();
  if (!printers) {
    dialogs().ShowMessage("The table is not an inventory yet: " + inventoryStatus_->text().toStdString());
    return;
  }
  auto job = std::make_unique<Job>();
  job->dryRun = dryRun;
  std::vector<bool> chosen(static_cast<size_t>(table_->rowCount()), !selectedOnly);
  if (selectedOnly)
    for (const QModelIndex& index : table_->selectionModel()->selectedRows())
      chosen[static_cast<size_t>(index.row())] = true;
  for (FleetPrinter& p : *printers) {
    const int row = RowNamed(p.name);
    if (row < 0 || !chosen[static_cast<size_t>(row)]) continue;
    job->rows.push_back(row);
    job->printers.push_back(std::move(p));
  }
  if (job->printers.empty()) {
    dialogs().ShowMessage(selectedOnly ? "Select the printers to apply to first."
                                       : "The inventory names no printer.");
    return;
  }
  try {
    // Pictures of every format the machine reads, as printset apply.
    job->profile = ReadProfile(profilePath, PictureFiles(&LoadPictureFile));
  } catch (const EBadFleetInput& e) {
    dialogs().ShowMessage(e.what());
    return;
  }
  job->storePath = storePath_->text().trimmed().toStdString();
  job->options = ApplyOptions;
  job->options.dryRun = dryRun;
  job->options.checkStatus = checkStatus_->isChecked();
  job->told.resize(job->printers.size());

  filling_ = true;
  for (int row : job->rows) {
    ShowProgress(row, 0, job->profile.lines.size());
    SetCell(row, kOutcomeColumn, "waiting");
  }
  filling_ = false;
  results_->clear();
  summary_->setText(QString::fromStdString((dryRun ? "Dry run of " : "Applying ") + FileName(profilePath) +
                                           " to " + Plural(job->printers.size(), "printer", "printers") +
                                           "…"));
  job_ = std::move(job);
  SetBusy(true);

  worker_ = std::thread([this, job = job_.get()] {
    FleetHooks hooks;
    hooks.progress = [this, job](const FleetPrinter& p, size_t done, size_t lines) {
      const int row = job->rows[static_cast<size_t>(&p - job->printers.data())];
      QMetaObject::invokeMethod(
          this, [this, row, done, lines] { ShowProgress(row, done, lines); }, Qt::QueuedConnection);
    };
    hooks.finished = [this, job](const PrinterResult& r) {
      const size_t index = static_cast<size_t>(r.printer - job->printers.data());
      Told told;
      told.outcome = r.outcome;
      told.text = PrinterOutcomeWord(r.outcome);
      if (r.outcome == PrinterOutcome::DryRun || r.outcome == PrinterOutcome::Unchanged) {
        const int same = r.Unchanged();
        told.text += ": " + Plural(r.lines.size() - static_cast<size_t>(same), "line", "lines") +
                     (r.outcome == PrinterOutcome::DryRun ? " to send, " : " sent, ") + std::to_string(same) +
                     " unchanged";
      } else if (r.outcome == PrinterOutcome::Applied) {
        told.text += r.confirmed ? ", confirmed" : "";
      }
      if (!r.reason.empty()) told.text += ": " + r.reason;
      if (!r.warning.empty()) told.text += " (" + r.warning + ")";
      told.lines = r.printer->name + " " + r.printer->target + ": " + told.text + "\n";
      if (job->dryRun) {
        for (const PrinterResult::Line& l : r.lines) {
          uint64_t bytes = 0;
          for (const ByteString& w : l.run.writes) bytes += w.size();
          told.lines += "  " + l.line->where + " " + l.line->action->id +
                        (l.unchanged ? ": unchanged" : ": to send, " + Plural(bytes, "byte", "bytes")) + "\n";
        }
      }
      QMetaObject::invokeMethod(
          this, [this, index, told = std::move(told)] { ShowTold(static_cast<int>(index), told); },
          Qt::QueuedConnection);
    };
    try {
      // Opened here, off the interface thread; one that cannot be used
      // stops the run before anything is sent.
      if (!job->storePath.empty()) job->store = std::make_unique<FleetStore>(job->storePath);
      job->options.store = job->store.get();
    } catch (const EFleetStore& e) {
      job->storeError = std::string(e.what()) + "; nothing sent";
    }
    try {
      if (job->storeError.empty())
        ApplyFleet(job->profile, job->printers, job->options, devices_, job->cancel, hooks);
    } catch (const std::exception& e) {
      job->error = e.what();
    }
    QMetaObject::invokeMethod(
        this, [this] { Guarded([this] { Finished(); }); }, Qt::QueuedConnection);
  });
}

void FleetWindow::ShowProgress(int row, size_t done, size_t lines) {
  const bool filling = filling_;
  filling_ = true;
  SetCell(row, kProgressColumn, std::to_string(done) + " of " + Plural(lines, "line", "lines"));
  QTableWidgetItem* cell = table_->item(row, kProgressColumn);
  cell->setData(kDoneRole, static_cast<int>(done));
  cell->setData(kLinesRole, static_cast<int>(lines));
  if (done == 0 && job_ && !filling) SetCell(row, kOutcomeColumn, job_->dryRun ? "asking…" : "applying…");
  filling_ = filling;
}

void FleetWindow::ShowTold(int index, const Told& told) {
  if (!job_ || index < 0 || static_cast<size_t>(index) >= job_->told.size()) return;
  const int row = job_->rows[static_cast<size_t>(index)];
  if (told.outcome == PrinterOutcome::Applied || told.outcome == PrinterOutcome::Unchanged ||
      told.outcome == PrinterOutcome::DryRun)
    ShowProgress(row, job_->profile.lines.size(), job_->profile.lines.size());
  filling_ = true;
  SetCell(row, kOutcomeColumn, told.text);
  if (told.outcome == PrinterOutcome::Applied)
    SetCell(row, kAppliedColumn, FileName(job_->profile.path) + ", " + TimeText(StoreClock::now()));
  filling_ = false;
  job_->told[static_cast<size_t>(index)] = told;
}

void FleetWindow::CancelJob() {
  if (!job_) return;
  job_->cancel.Cancel();
  cancelButton_->setEnabled(false);
  summary_->setText(U("Cancelling…"));
}

void FleetWindow::Finished() {
  if (worker_.joinable()) worker_.join();
  std::unique_ptr<Job> job = std::move(job_);
  SetBusy(false);
  if (!job) return;
  std::map<PrinterOutcome, int> counts;
  std::string lines;
  table_->clearSelection();
  for (size_t i = 0; i < job->told.size(); ++i) {
    const PrinterOutcome outcome = job->told[i] ? job->told[i]->outcome : PrinterOutcome::NotStarted;
    ++counts[outcome];
    if (job->told[i]) lines += job->told[i]->lines;
    const int row = job->rows[i];
    if (!job->told[i]) SetCell(row, kOutcomeColumn, PrinterOutcomeWord(outcome));
    // The ones to run again are selected, for Apply to selected.
    if (!job->dryRun && NeedsRerun(outcome))
      table_->selectionModel()->select(table_->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  std::string text = job->dryRun ? std::to_string(counts[PrinterOutcome::DryRun]) + " dry run"
                                 : std::to_string(counts[PrinterOutcome::Applied]) + " applied";
  text += ", " + std::to_string(counts[PrinterOutcome::Unchanged]) + " unchanged, " +
          std::to_string(counts[PrinterOutcome::Failed]) + " failed, " +
          std::to_string(counts[PrinterOutcome::Skipped]) + " skipped";
  if (const int cut = counts[PrinterOutcome::Cancelled] + counts[PrinterOutcome::NotStarted]; cut > 0)
    text += ", " + std::to_string(counts[PrinterOutcome::Cancelled]) + " cancelled, " +
            std::to_string(counts[PrinterOutcome::NotStarted]) + " not started";
  text += ".";
  if (!job->error.empty()) text += " The apply stopped: " + job->error + ".";
  if (!job->storeError.empty()) {
    text += " " + job->storeError + ".";
    dialogs().ShowMessage(job->storeError + ".");
  }
  if (!job->dryRun && !table_->selectionModel()->selectedRows().isEmpty())
    text += " The printers to run again are selected: Apply to selected.";
  summary_->setText(QString::fromStdString(text));
  results_->setPlainText(QString::fromStdString(lines));
  for (int column : {kConditionColumn, kAppliedColumn, kProgressColumn})
    table_->resizeColumnToContents(column);
}

void FleetWindow::SetBusy(bool busy) {
  for (QWidget* w : {static_cast<QWidget*>(openButton_), static_cast<QWidget*>(findButton_),
                     static_cast<QWidget*>(addButton_), static_cast<QWidget*>(removeButton_),
                     static_cast<QWidget*>(dryRunButton_), static_cast<QWidget*>(applyButton_),
                     static_cast<QWidget*>(applySelectedButton_), static_cast<QWidget*>(profilePath_),
                     static_cast<QWidget*>(chooseProfile_), static_cast<QWidget*>(storePath_),
                     static_cast<QWidget*>(checkStatus_)})
    w->setEnabled(!busy);
  // The rows are the job's while it runs.
  table_->setEditTriggers(busy ? QAbstractItemView::NoEditTriggers
                               : QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  cancelButton_->setEnabled(busy);
  if (busy) cancelButton_->setFocus();
}

void FleetWindow::ShowHistory() {
  const QModelIndexList selected = table_->selectionModel()->selectedRows();
  const int row = selected.size() == 1 ? selected.front().row() : table_->currentRow();
  if (row < 0) return;
  const auto cell = [&](int column) {
    const QTableWidgetItem* item = table_->item(row, column);
    return item ? item->text().trimmed().toStdString() : std::string();
  };
  const std::string name = cell(kNameColumn), serial = cell(kSerialColumn), target = cell(kTargetColumn);
  const std::string path = storePath_->text().trimmed().toStdString();
  std::vector<AppliedLine> lines;
  if (!path.empty() && std::filesystem::exists(path)) {
    FleetStore store(path);
    std::optional<PrinterKey> key;
    for (const StoredPrinter& p : store.Printers()) {
      if (p.key.kind == KeyKind::Serial && p.key.value == serial) key = p.key;
      if (!key && p.target == target) key = p.key;
    }
    if (key) lines = store.History(*key);
  }
  auto* dialog = new QDialog(this);
  dialog->setObjectName("History");
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(QString::fromStdString("History of " + name));
  dialog->resize(720, 360);
  auto* history = new QTableWidget(static_cast<int>(lines.size()), 6, dialog);
  history->setObjectName("HistoryTable");
  history->setAccessibleName(QString::fromStdString("History of " + name));
  history->setHorizontalHeaderLabels(
      {U("When"), U("Profile"), U("Line"), U("Action"), U("Outcome"), U("NV write")});
  history->setEditTriggers(QAbstractItemView::NoEditTriggers);
  history->setSelectionBehavior(QAbstractItemView::SelectRows);
  history->verticalHeader()->hide();
  history->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  history->horizontalHeader()->setStretchLastSection(true);
  // The newest first.
  for (size_t i = 0; i < lines.size(); ++i) {
    const AppliedLine& l = lines[lines.size() - 1 - i];
    const std::string texts[] = {
        TimeText(l.at),          l.profile, std::to_string(l.line), l.action, LineOutcomeWord(l.outcome),
        l.nvWrite ? "yes" : "no"};
    for (int column = 0; column < 6; ++column)
      history->setItem(static_cast<int>(i), column,
                       new QTableWidgetItem(QString::fromStdString(texts[column])));
  }
  auto* note = new QLabel(dialog);
  note->setObjectName("HistoryStatus");
  note->setText(QString::fromStdString(
      lines.empty() ? "The fleet store holds nothing applied to " + name + "."
                    : Plural(lines.size(), "line", "lines") + " applied to " + name + ", the newest first."));
  auto* close = new QPushButton(U("Close"), dialog);
  close->setObjectName("CloseHistoryButton");
  connect(close, &QPushButton::clicked, dialog, &QDialog::close);
  auto* layout = new QVBoxLayout(dialog);
  layout->addWidget(note);
  layout->addWidget(history, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(close);
  layout->addLayout(bottom);
  dialog->show();
  history->setFocus();
}

}  // namespace printset
