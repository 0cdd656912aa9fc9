// The Fleet window's runs and what they leave: a dry run or an apply of the
// profile beside the window, each printer's progress and outcome as it
// ends, one Cancel; and what the fleet store says each printer got.
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <filesystem>
#include <thread>

#include "actions/picture_files.h"
#include "core/dialogs.h"
#include "pictures/picture_reader.h"
#include "widgets/vcl.h"
#include "windows/fleet_window.h"
#include "windows/fleet_window_parts.h"

namespace printset {

using namespace fleet_parts;

// Builds a Job on the interface thread from the table, the profile and the store path, moves it
// into job_ and runs it on worker_. The worker reaches the widgets only through queued calls to
// ShowProgress, ShowTold and, last, Finished, which joins it. A call while job_ is set returns at
// once.
void FleetWindow::Start(bool dryRun, bool selectedOnly) {
  if (Running()) return;
  const std::string profilePath = profilePath_->text().trimmed().toStdString();
  if (profilePath.empty()) {
    dialogs().ShowMessage("Choose the profile to apply first.");
    profilePath_->setFocus();
    return;
  }
  // Printers() reads the table as the command line reads a file and, on failure, has already put
  // the reason in inventoryStatus_, which the message repeats.
  auto printers = Printers();
  if (!printers) {
    dialogs().ShowMessage("The table is not an inventory yet: " + inventoryStatus_->text().toStdString());
    return;
  }
  auto job = std::make_unique<Job>();
  job->dryRun = dryRun;
  // Indexed by row. Every row starts chosen for a whole run and unchosen for Apply to selected,
  // and the selected rows are then switched on. For example, five rows with rows 1 and 3 selected
  // give {false, true, false, true, false}.
  std::vector<bool> chosen(static_cast<size_t>(table_->rowCount()), !selectedOnly);
  if (selectedOnly)
    for (const QModelIndex& index : table_->selectionModel()->selectedRows())
      chosen[static_cast<size_t>(index.row())] = true;
  // Each printer is matched back to its row by name, and a printer whose name finds no chosen row
  // is left out. job->rows and job->printers stay parallel: index i of one belongs to index i of
  // the other, which the hooks, ShowTold and Finished rely on.
  for (FleetPrinter& p : *printers) {
    const int row = RowNamed(p.name);
    if (row < 0 || !chosen[static_cast<size_t>(row)]) continue;
    job->rows.push_back(row);
    job->printers.push_back(std::move(p));
  }
  // This is empty when no row was selected, or when the table names no printer.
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
  // There is one slot per printer, empty until its finished hook reports. Finished counts an empty
  // slot as not started.
  job->told.resize(job->printers.size());

  // The cell writes below are not edits. Because filling_ is set, ShowProgress also leaves the
  // "waiting" outcome in place.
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
  // From here Running() is true. job_ owns the job, and the worker holds only its raw pointer,
  // which stays valid until Finished joins the worker and takes the job back.
  job_ = std::move(job);
  SetBusy(true);

  worker_ = std::thread([this, job = job_.get()] {
    FleetHooks hooks;
    hooks.progress = [this, job](const FleetPrinter& p, size_t done, size_t lines) {
      // The engine's printer reference is taken to lie inside job->printers, so its offset from
      // data() is the printer's index. The third printer gives 2, and its row is job->rows[2].
      const int row = job->rows[static_cast<size_t>(&p - job->printers.data())];
      // Widgets are touched only on the interface thread, so the update is queued to this window's
      // thread instead of being made here.
      QMetaObject::invokeMethod(
          this, [this, row, done, lines] { ShowProgress(row, done, lines); }, Qt::QueuedConnection);
    };
    hooks.finished = [this, job](const PrinterResult& r) {
      const size_t index = static_cast<size_t>(r.printer - job->printers.data());
      Told told;
      told.outcome = r.outcome;
      told.text = PrinterOutcomeWord(r.outcome);
      // With 10 lines of which 4 are unchanged, a dry run's text gets ": 6 lines to send, 4
      // unchanged", and an unchanged printer's text gets ": 6 lines sent, 4 unchanged".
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
      // The first results line is the printer's summary. A dry run adds one line per profile line,
      // giving its place, its action and whether it would send anything.
      told.lines = r.printer->name + " " + r.printer->target + ": " + told.text + "\n";
      if (job->dryRun) {
        for (const PrinterResult::Line& l : r.lines) {
          uint64_t bytes = 0;
          // The bytes a line would send are the sum of the sizes of all its writes.
          for (const ByteString& w : l.run.writes) bytes += w.size();
          told.lines += "  " + l.line->where + " " + l.line->action->id +
                        (l.unchanged ? ": unchanged" : ": to send, " + Plural(bytes, "byte", "bytes")) + "\n";
        }
      }
      // The Told is moved into the queued call, so the interface thread gets its own copy and
      // shares nothing with the worker.
      QMetaObject::invokeMethod(
          this, [this, index, told = std::move(told)] { ShowTold(static_cast<int>(index), told); },
          Qt::QueuedConnection);
    };
    // A store that cannot be opened sets refused, and the host lookup and the apply below are then
    // skipped.
    try {
      // Opened here, off the interface thread; one that cannot be used
      // stops the run before anything is sent.
      if (!job->storePath.empty()) job->store = std::make_unique<FleetStore>(job->storePath);
      job->options.store = job->store.get();
    } catch (const EFleetStore& e) {
      job->refused = std::string(e.what()) + "; nothing sent";
    }
    try {
      // Host names were left unresolved when the table was read. A name that cannot be looked up
      // here refuses the whole run before anything is sent.
      if (job->refused.empty()) LookUpHosts(job->printers);
    } catch (const EBadFleetInput& e) {
      job->refused = RowWords(e.what()) + "; nothing sent";
    }
    try {
      if (job->refused.empty())
        ApplyFleet(job->profile, job->printers, job->options, devices_, job->cancel, hooks);
    } catch (const std::exception& e) {
      // Any other failure of the apply is kept for the summary. The run still ends through
      // Finished.
      job->error = e.what();
    }
    // This is the worker's last act, queued after every hook call it made, so Finished runs after
    // them on the interface thread.
    QMetaObject::invokeMethod(
        this, [this] { Guarded([this] { Finished(); }); }, Qt::QueuedConnection);
  });
}

// Saves and restores the caller's filling_, so a call made during a fill leaves the flag as it
// was. The cell reads, for example, "3 of 10 lines", and the two numbers are also stored as item
// data. Only the engine's own first report, with done 0 and no fill going on, turns the outcome
// into "asking…" or "applying…".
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
  // index is the printer's index in the job, not a row. A call that arrives after the job is gone
  // is ignored.
  if (!job_ || index < 0 || static_cast<size_t>(index) >= job_->told.size()) return;
  const int row = job_->rows[static_cast<size_t>(index)];
  // An outcome that went through every line shows the progress as complete, for example "10 of 10
  // lines".
  if (told.outcome == PrinterOutcome::Applied || told.outcome == PrinterOutcome::Unchanged ||
      told.outcome == PrinterOutcome::DryRun)
    ShowProgress(row, job_->profile.lines.size(), job_->profile.lines.size());
  filling_ = true;
  SetCell(row, kOutcomeColumn, told.text);
  // This stamps the profile's file name and the local time now. ReadStore can later put the
  // store's own record in the same cell.
  if (told.outcome == PrinterOutcome::Applied)
    SetCell(row, kAppliedColumn, FileName(job_->profile.path) + ", " + TimeText(StoreClock::now()));
  filling_ = false;
  job_->told[static_cast<size_t>(index)] = told;
}

// This only asks the transfer to stop. The job stays in job_ until the worker queues Finished, and
// Cancel is disabled so that it is asked only once.
void FleetWindow::CancelJob() {
  if (!job_) return;
  job_->cancel.Cancel();
  cancelButton_->setEnabled(false);
  summary_->setText(U("Cancelling…"));
}

void FleetWindow::Finished() {
  // The worker has already queued this call as its last step, so the join waits only for its
  // thread to return.
  if (worker_.joinable()) worker_.join();
  // Once the job is taken out of job_, Running() is false before the controls are enabled again.
  std::unique_ptr<Job> job = std::move(job_);
  SetBusy(false);
  if (!job) return;
  // Missing keys read as 0, so every outcome named in the summary has a count.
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
  // For example: "3 applied, 1 unchanged, 1 failed, 0 skipped, 2 cancelled, 0 not started.". The
  // last two counts appear only when their sum is above 0.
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
  // A refused run sent nothing, so the reason is both shown in a dialog and added to the summary.
  if (!job->refused.empty()) {
    text += " " + job->refused + ".";
    dialogs().ShowMessage(job->refused + ".");
  }
  // The selection was cleared above and rebuilt only from outcomes that need a rerun, so any
  // selected row here is one to run again.
  if (!job->dryRun && !table_->selectionModel()->selectedRows().isEmpty())
    text += " The printers to run again are selected: Apply to selected.";
  summary_->setText(QString::fromStdString(text));
  results_->setPlainText(QString::fromStdString(lines));
  for (int column : {kConditionColumn, kAppliedColumn, kProgressColumn})
    table_->resizeColumnToContents(column);
}

// While busy, the listed controls are disabled and the table cannot be edited, and Cancel is the
// one button enabled.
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

// Fills the applied column from the store, if the store exists. A row is matched by its serial
// cell first and by its target otherwise. Rows with no stored printer, or with no last apply, keep
// what they show.
void FleetWindow::ReadStore() {
  const std::string path = storePath_->text().trimmed().toStdString();
  try {
    // Looking never makes a store.
    const auto store = path.empty() ? nullptr : OpenExistingStore(path, StoreAccess::ReadOnly);
    if (!store) return;
    std::map<std::string, StoredPrinter> bySerial, byTarget;
    for (const StoredPrinter& p : store->Printers()) {
      if (p.key.kind == KeyKind::Serial) bySerial[p.key.value] = p;
      // Every stored printer is indexed by target. When two share a target, the later one wins.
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
      const std::vector<AppliedLine> lines = store->History(p->key, p->lastApplied);
      // The profile named is the one of the last line recorded at that last apply. Without lines,
      // only the time is shown.
      const std::string profile = lines.empty() ? "" : FileName(lines.back().profile) + ", ";
      SetCell(row, kAppliedColumn, profile + TimeText(*p->lastApplied));
    }
    filling_ = false;
  } catch (const EFleetStore& e) {
    // The flag must be reset here too, or later edits would be taken for fills.
    filling_ = false;
    inventoryStatus_->setText(QString::fromStdString(e.what()));
  }
}

// Shows the stored history of the single selected row, or of the current row when zero or several
// rows are selected. With no store or no match, the dialog shows an empty table and says so.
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
  if (const auto store = path.empty() ? nullptr : OpenExistingStore(path, StoreAccess::ReadOnly)) {
    std::optional<PrinterKey> key;
    for (const StoredPrinter& p : store->Printers()) {
      // A serial match replaces any key found before it, while a target match is taken only while
      // no key is set. So the serial wins, and otherwise the first target match does.
      if (p.key.kind == KeyKind::Serial && p.key.value == serial) key = p.key;
      if (!key && p.target == target) key = p.key;
    }
    if (key) lines = store->History(*key);
  }
  auto* dialog = new QDialog(this);
  dialog->setObjectName("History");
  // The dialog is parented to the window and deletes itself when closed, so repeated opens do not
  // pile up.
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
    // Row i shows lines[size-1-i]; with 5 lines, row 0 holds lines[4].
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
