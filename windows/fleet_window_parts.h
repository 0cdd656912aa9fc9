#pragma once
// What the Fleet window's two files share: the table's columns, the words
// of its cells, and what a run beside the window carries.
#include <QDateTime>
#include <QFileInfo>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "engine/fleet.h"
#include "windows/fleet_window.h"

namespace printset {
namespace fleet_parts {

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

// A printer's lines done and to do, as the progress cell holds them.
constexpr int kDoneRole = Qt::UserRole + 1;
constexpr int kLinesRole = Qt::UserRole + 2;
constexpr int kWrittenRole = Qt::UserRole + 3;  // on the name cell

// The table read as a file of this name, its line numbers the rows; its
// messages say "row 2" where the file's say "row:2".
constexpr const char* kTableName = "row";
inline std::string RowWords(const std::string& message) {
  return std::regex_replace(message, std::regex("\\brow:(\\d+)"), "row $1");
}

inline std::string Plural(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

inline std::string TimeText(StoreClock::time_point at) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(at.time_since_epoch()).count();
  return QDateTime::fromSecsSinceEpoch(seconds).toString("yyyy-MM-dd HH:mm:ss").toStdString();
}

inline std::string FileName(const std::string& path) {
  return QFileInfo(QString::fromStdString(path)).fileName().toStdString();
}

inline bool NeedsRerun(PrinterOutcome o) {
  return o == PrinterOutcome::Failed || o == PrinterOutcome::Skipped || o == PrinterOutcome::Cancelled ||
         o == PrinterOutcome::NotStarted;
}

}  // namespace fleet_parts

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
  std::string refused;  // why the run sent nothing: the store, a host name
  FleetOptions options;
  Transfer cancel;
  std::vector<std::optional<Told>> told;
  std::string error;
};

}  // namespace printset
