// The fleet store's reads: what a printer has, its NV writes of a day, its
// history, the printers and who answered at a target.
#include <limits>

#include "store/fleet_store.h"
#include "store/statements.h"

namespace printset {

using namespace store_detail;

// Either statement may return rows; each row replaces `last`, so only the final one is compared.
// Example: a partial line recorded after a confirmed one with the same digest leaves `last`
// partial, and the answer is false. An end code other than SQLITE_DONE goes to Fail, which does
// not return.
bool FleetStore::Has(const PrinterKey& printer, const std::string& digest, const std::string& setting) const {
  std::lock_guard lock(mutex_);
  std::optional<std::pair<std::string, LineOutcome>> last;
  const auto row = [&](sqlite3_stmt* s) { last.emplace(Column(s, 0), OutcomeOf(Column(s, 1))); };
  const std::string kind = KindWord(printer.kind);
  const int rc = setting.empty() ? statements_->lastOfBytes.Run(row, kind, printer.value, digest)
                                 : statements_->lastOfSetting.Run(row, kind, printer.value, setting);
  if (rc != SQLITE_DONE) Fail(rc, "read");
  // A line cut short after the same one went whole may have left the
  // printer with neither.
  return last && last->first == digest && last->second != LineOutcome::Partial;
}

int FleetStore::NvWritesOn(const PrinterKey& printer, std::chrono::year_month_day day) const {
  std::lock_guard lock(mutex_);
  // DayBounds gives the millisecond times of that local midnight and the next, so a day of a clock
  // change covers 23 or 25 hours. The count is read from column 0 and stays 0 if no row comes
  // back.
  const auto [from, to] = DayBounds(day);
  int count = 0;
  const int rc = statements_->nvWrites.Run([&](sqlite3_stmt* s) { count = sqlite3_column_int(s, 0); },
                                           KindWord(printer.kind), printer.value, from, to);
  if (rc != SQLITE_DONE) Fail(rc, "read");
  return count;
}

std::vector<AppliedLine> FleetStore::History(const PrinterKey& printer,
                                             std::optional<StoreClock::time_point> since) const {
  std::lock_guard lock(mutex_);
  std::vector<AppliedLine> lines;
  const int rc = statements_->history.Run(
      [&](sqlite3_stmt* s) {
        // The printer key is copied from the argument, not read back. Columns 0 to 9 follow the
        // history statement's select order, and setting is column 9. Column turns a NULL setting,
        // as lines from before schema version 2 have, into an empty string.
        AppliedLine l;
        l.printer = printer;
        l.name = Column(s, 0);
        l.target = Column(s, 1);
        l.digest = Column(s, 2);
        l.action = Column(s, 3);
        l.profile = Column(s, 4);
        l.line = sqlite3_column_int(s, 5);
        l.at = FromMillis(sqlite3_column_int64(s, 6));
        l.outcome = OutcomeOf(Column(s, 7));
        l.nvWrite = sqlite3_column_int(s, 8) != 0;
        l.setting = Column(s, 9);
        lines.push_back(std::move(l));
      },
      KindWord(printer.kind), printer.value, since ? Millis(*since) : std::numeric_limits<int64_t>::min());
  if (rc != SQLITE_DONE) Fail(rc, "read");
  return lines;
}

std::vector<StoredPrinter> FleetStore::Printers() const {
  std::lock_guard lock(mutex_);
  std::vector<StoredPrinter> printers;
  const int rc = statements_->printers.Run([&](sqlite3_stmt* s) {
    StoredPrinter p;
    // KindOf reads any word other than "serial" as Target.
    p.key = {KindOf(Column(s, 0)), Column(s, 1)};
    p.name = Column(s, 2);
    p.target = Column(s, 3);
    // lastApplied and lastSeen stay unset where their column is NULL.
    if (sqlite3_column_type(s, 4) != SQLITE_NULL) p.lastApplied = FromMillis(sqlite3_column_int64(s, 4));
    if (sqlite3_column_type(s, 5) != SQLITE_NULL) p.lastSeen = FromMillis(sqlite3_column_int64(s, 5));
    printers.push_back(std::move(p));
  });
  if (rc != SQLITE_DONE) Fail(rc, "read");
  return printers;
}

std::optional<Sighting> FleetStore::LastSerialAt(const std::string& target) const {
  std::lock_guard lock(mutex_);
  std::optional<Sighting> sighting;
  const int rc = statements_->lastSerial.Run(
      [&](sqlite3_stmt* s) {
        // Each row replaces the sighting; with no row, it stays empty and the caller gets nullopt.
        sighting = Sighting{Column(s, 0), Column(s, 1), FromMillis(sqlite3_column_int64(s, 2))};
      },
      target);
  if (rc != SQLITE_DONE) Fail(rc, "read");
  return sighting;
}

}  // namespace printset
