#pragma once
// What the fleet store's two halves share: its prepared statements and the
// words and times its columns hold. Inside store/ only.
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "store/fleet_store.h"

namespace printset {
namespace store_detail {

inline std::string KindWord(KeyKind kind) { return kind == KeyKind::Serial ? "serial" : "target"; }
inline KeyKind KindOf(const std::string& word) {
  return word == "serial" ? KeyKind::Serial : KeyKind::Target;
}

inline const char* OutcomeWord(LineOutcome outcome) { return LineOutcomeWord(outcome); }
inline LineOutcome OutcomeOf(const std::string& word) {
  if (word == "confirmed") return LineOutcome::Confirmed;
  if (word == "sent") return LineOutcome::Sent;
  return LineOutcome::Partial;
}

inline int64_t Millis(StoreClock::time_point at) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
}
inline StoreClock::time_point FromMillis(int64_t ms) {
  return StoreClock::time_point(
      std::chrono::duration_cast<StoreClock::duration>(std::chrono::milliseconds(ms)));
}

// Midnight of the local day and of the next, as mktime sees them on this
// machine (a day of a clock change is 23 or 25 hours long).
inline std::pair<int64_t, int64_t> DayBounds(std::chrono::year_month_day day) {
  const auto midnight = [&](int offset) {
    std::tm t{};
    t.tm_year = static_cast<int>(day.year()) - 1900;
    t.tm_mon = static_cast<int>(static_cast<unsigned>(day.month())) - 1;
    t.tm_mday = static_cast<int>(static_cast<unsigned>(day.day())) + offset;
    t.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&t)) * 1000;
  };
  return {midnight(0), midnight(1)};
}

inline std::string Column(sqlite3_stmt* s, int i) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
  return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(s, i))) : std::string();
}

}  // namespace store_detail

// A prepared statement, reset for its next use when a use ends.
class Statement {
 public:
  Statement() = default;
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  sqlite3_stmt** Slot() { return &stmt_; }

  // One use: bindings from 1 on, each row to `row`; the SQLite code of
  // the end (SQLITE_DONE when all went well).
  template <class... Args>
  int Run(const std::function<void(sqlite3_stmt*)>& row, const Args&... args) {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    int i = 0;
    (Bind(++i, args), ...);
    int rc;
    while ((rc = sqlite3_step(stmt_)) == SQLITE_ROW)
      if (row) row(stmt_);
    sqlite3_reset(stmt_);
    return rc;
  }

 private:
  void Bind(int i, const std::string& text) {
    sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  void Bind(int i, const std::optional<std::string>& text) {
    if (text)
      Bind(i, *text);
    else
      sqlite3_bind_null(stmt_, i);
  }
  void Bind(int i, int64_t value) { sqlite3_bind_int64(stmt_, i, value); }
  void Bind(int i, int value) { sqlite3_bind_int64(stmt_, i, value); }

  sqlite3_stmt* stmt_ = nullptr;
};

struct FleetStore::Statements {
  Statement begin, commit, rollback;
  Statement upsertPrinter, printerId, insertLine, seen, sighting;
  Statement forgetLines, forgetSightings, forgetPrinter;
  Statement lastOfSetting, lastOfBytes, nvWrites, history, printers, lastSerial;
};

}  // namespace printset
