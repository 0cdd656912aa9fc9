/*
 * A window that keeps an inventory table of printers, polls each one's status in the background,
 * and holds the controls for applying a profile to them. Rows come from the Find dialog in fleet
 * mode or from typing. Every edit of a name, target or baud cell runs InventoryChanged, which
 * hands the poller the new list, reads the store and refits the columns. The poller's reports
 * cross to the interface thread as queued calls to Polled, which finds the row by name and target.
 * filling_ is set whenever the window writes cells itself, so that those writes do not count as
 * inventory edits.
 */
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
#include <map>

#include "actions/picture_files.h"
#include "core/dialogs.h"
#include "core/guard.h"
#include "pictures/picture_reader.h"
#include "widgets/vcl.h"
#include "windows/fleet_window_parts.h"

namespace printset {

using namespace fleet_parts;

namespace {
// A line edit with its name, its name for the accessibility tree, and the
// label whose mnemonic reaches it.
QLineEdit* Edit(QWidget* parent, const QString& caption, const char* name, const QString& accessible,
                QLabel*& label) {
  // The label comes back through the reference so the caller can place it in its own layout.
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setAccessibleName(accessible);
  label = new QLabel(caption, parent);
  label->setBuddy(edit);
  return edit;
}

// A push button with its name for scripts and tests and its tooltip.
QPushButton* Button(QWidget* parent, const QString& text, const char* name, const QString& tip) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setToolTip(tip);
  return button;
}

// Each condition in a colour and its word, so that it reads without colour:
// green needs nothing, amber soon, red now, blue is another client's job.
QColor ConditionColour(const PolledPrinter& p) {
  // An invalid colour means not polled yet; Polled then clears the cell's background.
  if (!p.polled) return {};
  // Busy is checked before the status group, so a printer busy with another client's job shows
  // that whatever its last status was.
  if (p.busy) return QColor(0xc8, 0xdc, 0xf8);
  switch (GroupOf(p.last)) {
    case StatusGroup::Ready:
      return QColor(0xc8, 0xf0, 0xc8);
    case StatusGroup::NearEnd:
      return QColor(0xff, 0xe8, 0xa0);
    case StatusGroup::NoAnswer:
      return QColor(0xdc, 0xdc, 0xdc);
    // Every group not named above falls here.
    default:
      return QColor(0xf8, 0xc0, 0xc0);
  }
}

// The progress cell drawn as a bar: a widget a row would cost the table
// too much at 200 printers. Its text says the same for the accessibility tree.
class ProgressDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Cells without kLinesRole are painted as plain text. The bar's maximum is at least 1 so that a
  // zero line count does not give an empty range; for example 3 done of 12 lines fills a quarter.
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
    // When the option names no widget, the application's style draws the bar.
    const QWidget* widget = option.widget;
    (widget ? widget->style() : QApplication::style())
        ->drawControl(QStyle::CE_ProgressBar, &bar, painter, widget);
  }
};

// A selected condition cell keeps its colour, which the selection would
// paint over; the selection shows as a frame around it.
class ConditionDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Unselected cells and cells with no background brush paint as usual.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (!(option.state & QStyle::State_Selected) ||
        index.data(Qt::BackgroundRole).value<QBrush>().style() == Qt::NoBrush)
      return QStyledItemDelegate::paint(painter, option, index);
    QStyleOptionViewItem plain(option);
    // With the selected state cleared, the base paint shows the condition colour. A 2-pixel
    // highlight frame, inset by 1 so the pen stays inside the cell, then marks the selection.
    plain.state &= ~QStyle::State_Selected;
    QStyledItemDelegate::paint(painter, plain, index);
    painter->save();
    painter->setPen(QPen(option.palette.color(QPalette::Highlight), 2));
    painter->drawRect(QRectF(option.rect).adjusted(1, 1, -1, -1));
    painter->restore();
  }
};

}  // namespace

FleetWindow::FleetWindow(QWidget* parent, DeviceMap devices, SubnetSource subnets)
    : QWidget(parent, Qt::Window), devices_(std::move(devices)), subnets_(std::move(subnets)) {
  setObjectName("Fleet");
  setWindowTitle(U("Fleet"));
  resize(980, 640);
  ApplyOptions.pastTheBudget = "a new day's budget tomorrow, or printset apply --force";

  QLabel* inventoryLabel = nullptr;
  inventoryPath_ = Edit(this, U("&Inventory:"), "InventoryPathEdit", U("Inventory file"), inventoryLabel);
  inventoryPath_->setPlaceholderText(U("the inventory file: one printer a line, NAME TARGET [--baud N]"));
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
  // PollOptions.interval's count is divided by 1000 and truncated. The range set above clamps the
  // result to 1..3600. valueChanged is connected only further down, so this does not restart
  // polling.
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
  // The delegates take the table as their parent, so the table owns them.
  table_->setItemDelegateForColumn(kProgressColumn, new ProgressDelegate(table_));
  table_->setItemDelegateForColumn(kConditionColumn, new ConditionDelegate(table_));
  inventoryStatus_ = new QLabel(U("No printers yet: open an inventory or add them from Find."), this);
  inventoryStatus_->setObjectName("InventoryStatus");
  inventoryStatus_->setWordWrap(true);

  QLabel* profileLabel = nullptr;
  profilePath_ = Edit(this, U("Pro&file:"), "ProfileEdit", U("Profile file"), profileLabel);
  profilePath_->setPlaceholderText(U("action lines as printset takes them after its name"));
  chooseProfile_ = Button(this, U("&Choose…"), "ChooseProfileButton", U("Choose the profile file"));
  QLabel* storeLabel = nullptr;
  storePath_ = Edit(this, U("Fleet s&tore:"), "StoreEdit", U("Fleet store file"), storeLabel);
  storePath_->setText(QString::fromStdString(DefaultFleetStorePath()));
  storePath_->setToolTip(U("What each printer got, shared with printset apply on this machine"));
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
  // Past this many lines, QPlainTextEdit drops the oldest ones, which bounds the memory of long
  // runs.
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
  // Polled starts the timer only when it is idle, so a burst of reports refits the columns once,
  // 300 ms after the first of them.
  fitTimer_->setSingleShot(true);
  fitTimer_->setInterval(300);
  connect(fitTimer_, &QTimer::timeout, table_, &QTableWidget::resizeColumnsToContents);

  OnClick(openButton_, [this] { OpenClicked(); });
  OnClick(saveButton_, [this] { Save(); });
  OnClick(findButton_, [this] { FindClicked(); });
  OnClick(addButton_, [this] { AddRow(); });
  OnClick(removeButton_, [this] { RemoveRows(); });
  OnClick(historyButton_, [this] { ShowHistory(); });
  // Refresh re-reads the store even when there is no poller, for instance with an empty inventory.
  OnClick(refreshButton_, [this] {
    if (poller_) poller_->PollAll();
    ReadStore();
  });
  OnClick(chooseProfile_, [this] { ChooseProfile(); });
  OnClick(dryRunButton_, [this] { Start(true, false); });
  OnClick(applyButton_, [this] { Start(false, false); });
  OnClick(applySelectedButton_, [this] { Start(false, true); });
  OnClick(cancelButton_, [this] { CancelJob(); });
  // A new interval replaces the poller outright.
  connect(interval_, &QSpinBox::valueChanged, this, [this] { Guarded([this] { RestartPolling(); }); });
  // Only the Name, Target and Baud columns are inventory; writes the window makes itself happen
  // with filling_ set and are ignored.
  connect(table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (filling_ || item->column() > kBaudColumn) return;
    Guarded([this] { InventoryChanged(); });
  });
  connect(table_, &QTableWidget::itemDoubleClicked, this, [this] { Guarded([this] { ShowHistory(); }); });
}

// The poller is dropped first, then the running job is cancelled and its worker joined before the
// members go.
FleetWindow::~FleetWindow() {
  poller_.reset();
  if (job_) job_->cancel.Cancel();
  if (worker_.joinable()) worker_.join();
}

// An item is created only once, so its editable flag is fixed by the first call for that cell.
// Callers set filling_ around their writes, because setText raises itemChanged.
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

// Returns the first row whose name matches exactly, or -1; it is a linear search.
int FleetWindow::RowNamed(const std::string& name) const {
  for (int row = 0; row < table_->rowCount(); ++row) {
    const QTableWidgetItem* item = table_->item(row, kNameColumn);
    if (item && item->text().toStdString() == name) return row;
  }
  return -1;
}

// One dialog is made and kept for later opens, without a use callback since it runs in fleet mode.
// FindOptions is copied in at every open, and the dialog is shown without blocking this window.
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

// filling_ keeps each inserted cell from running InventoryChanged; it runs once after all the rows
// are in.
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
    // A printer whose target text is already in the table is skipped.
    if (there) continue;
    // Named after its serial where it gave one, which follows it anywhere.
    std::string name = p.identity.serial && !p.identity.serial->empty() ? *p.identity.serial : address;
    // A taken name gets a numeric suffix that counts up from 2, so serial "A1" becomes "A1-2",
    // then "A1-3".
    for (int n = 2; RowNamed(name) >= 0; ++n)
      name = (p.identity.serial ? *p.identity.serial : address) + "-" + std::to_string(n);
    const int row = table_->rowCount();
    table_->insertRow(row);
    SetCell(row, kNameColumn, name, true);
    SetCell(row, kTargetColumn, target, true);
    // The baud cell starts empty but can be edited.
    SetCell(row, kBaudColumn, "", true);
    SetCell(row, kModelColumn, FoundValue(p.identity.model));
    SetCell(row, kSerialColumn, FoundValue(p.identity.serial));
  }
  filling_ = false;
  InventoryChanged();
}

// When Printers() gives no list, nothing is updated. An existing poller is handed the new list in
// place; when there is none, a non-empty inventory starts one.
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

// The old poller is dropped first; with no printers none is started. The poller's callback runs
// off the interface thread, so it only posts a copy of the new state to Polled.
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

// A report is dropped when its name has no row, or when that row's trimmed target differs, for
// example after the row was retargeted since the poll began. Model and serial are written only
// when the poll gave them, so earlier values survive an unanswered poll. The black text keeps the
// word readable on the light condition colours.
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
  // The conditions text goes into the tooltip only for a finished poll that was not busy;
  // otherwise the tooltip is cleared.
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

// Cancelling the file dialog leaves the profile field as it was.
void FleetWindow::ChooseProfile() {
  if (auto path = dialogs().OpenFileName("Profile (*.profile *.txt);;All files (*)"))
    profilePath_->setText(QString::fromStdString(*path));
}

}  // namespace printset
