// The Fleet window's table as an inventory file: read into rows, edited,
// checked as the command line reads it and written back, keeping what the
// opened file said around its printers.
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>

#include "core/dialogs.h"
#include "windows/fleet_window.h"
#include "windows/fleet_window_parts.h"

namespace printset {

using namespace fleet_parts;

namespace {
// A row's line as the opened file had it, with the comment and blank lines
// above it, and the cells it was read into: a row saved unchanged is
// written back as it was.
struct WrittenLines {
  std::string before;
  std::string line;
  std::array<std::string, 3> cells;
};

WrittenLines WrittenOf(const QTableWidget& table, int row) {
  const QTableWidgetItem* item = table.item(row, kNameColumn);
  return item ? item->data(kWrittenRole).value<WrittenLines>() : WrittenLines{};
}

// A name with white space or '#' in double quotes, as the inventory reads it.
std::string Quoted(const std::string& word) {
  return word.find_first_of(" \t#") == std::string::npos ? word : "\"" + word + "\"";
}
}  // namespace

std::array<std::string, 3> FleetWindow::RowCells(int row) const {
  const auto cell = [&](int column) {
    const QTableWidgetItem* item = table_->item(row, column);
    return item ? item->text().trimmed().toStdString() : std::string();
  };
  return {cell(kNameColumn), cell(kTargetColumn), cell(kBaudColumn)};
}

std::string FleetWindow::InventoryText() const {
  std::string text;
  for (int row = 0; row < table_->rowCount(); ++row) {
    const auto cells = RowCells(row);
    const auto& [name, target, baud] = cells;
    const auto written = WrittenOf(*table_, row);
    text += written.before;
    if (name.empty() && target.empty()) continue;
    if (!written.line.empty() && written.cells == cells)
      text += written.line + "\n";
    else
      text += Quoted(name) + " " + target + (baud.empty() ? "" : " --baud " + baud) + "\n";
  }
  return text + inventoryTail_;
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
    return ParseInventory(text, kTableName, HostLookup::Later);
  } catch (const EBadFleetInput& e) {
    inventoryStatus_->setText(QString::fromStdString(RowWords(e.what())));
    return std::nullopt;
  }
}

void FleetWindow::OpenInventory(const std::string& path) {
  // Host names are looked up by the run, off the interface thread.
  const std::vector<FleetPrinter> printers = ReadInventory(path, HostLookup::Later);
  // The file's own lines, so that a save keeps its comments, and a row left
  // as it was keeps its line as written.
  std::vector<std::string> lines;
  {
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  size_t next = 0;
  filling_ = true;
  table_->setRowCount(0);
  for (const FleetPrinter& p : printers) {
    const int row = table_->rowCount();
    table_->insertRow(row);
    SetCell(row, kNameColumn, p.name, true);
    SetCell(row, kTargetColumn, p.target, true);
    SetCell(row, kBaudColumn, p.port.rfind("COM", 0) == 0 ? p.baud : "", true);
    const size_t number = std::stoul(p.where.substr(p.where.rfind(':') + 1));
    if (number == 0 || number > lines.size()) continue;
    WrittenLines written;
    for (; next + 1 < number; ++next) written.before += lines[next] + "\n";
    written.line = lines[number - 1];
    written.cells = RowCells(row);
    next = number;
    table_->item(row, kNameColumn)->setData(kWrittenRole, QVariant::fromValue(written));
  }
  inventoryTail_.clear();
  for (; next < lines.size(); ++next) inventoryTail_ += lines[next] + "\n";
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
  for (int row : numbers) {
    // The comment lines above a removed printer stay in the file: they go
    // above the next printer, or to the end.
    const auto written = WrittenOf(*table_, row);
    table_->removeRow(row);
    if (written.before.empty()) continue;
    if (row < table_->rowCount()) {
      auto next = WrittenOf(*table_, row);
      next.before = written.before + next.before;
      if (!table_->item(row, kNameColumn)) SetCell(row, kNameColumn, "", true);
      table_->item(row, kNameColumn)->setData(kWrittenRole, QVariant::fromValue(next));
    } else {
      inventoryTail_ = written.before + inventoryTail_;
    }
  }
  InventoryChanged();
}

}  // namespace printset
