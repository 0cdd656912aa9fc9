#pragma once
// The store's files read and changed behind its back, with SQLite itself.
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "core/sha256.h"
#include "store/fleet_store.h"

using namespace printset;

// The first column of the first row, as text ("" for none).
inline std::string QueryText(const std::filesystem::path& path, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_stmt* s = nullptr;
  std::string text;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
  if (rc == SQLITE_OK && (rc = sqlite3_step(s)) == SQLITE_ROW && sqlite3_column_text(s, 0))
    text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
  const std::string error = sqlite3_errmsg(db);
  sqlite3_finalize(s);
  sqlite3_close(db);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE)
    throw std::runtime_error(path.string() + ": " + sql + ": " + error);
  return text;
}

inline void Execute(const std::filesystem::path& path, const std::string& sql) {
  sqlite3* db = nullptr;
  char* message = nullptr;
  const bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                  sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK;
  const std::string error = message ? message : sqlite3_errmsg(db);
  sqlite3_free(message);
  sqlite3_close(db);
  if (!ok) throw std::runtime_error(path.string() + ": " + sql + ": " + error);
}

// A store file made from one of tests/store/data's SQL texts (a store as
// an older version left it).
inline void LoadFixture(const std::filesystem::path& path, const std::string& name) {
  std::ifstream in(std::filesystem::path(PRINTSET_SOURCE_DIR) / "tests" / "store" / "data" / name);
  if (!in) throw std::runtime_error("no fixture " + name);
  Execute(path, std::string(std::istreambuf_iterator<char>(in), {}));
}

// A store whose printer "FILL" got `lines` lines.
inline void FillStore(const std::filesystem::path& path, int lines) {
  FleetStore store(path.string());
  for (int n = 1; n <= lines; ++n) {
    AppliedLine l;
    l.printer = {KeyKind::Serial, "FILL"};
    l.name = "till";
    l.target = "127.0.0.1:9100";
    l.digest = Sha256Hex(std::to_string(n));
    l.action = "print-speed";
    l.profile = "fill.profile";
    l.line = n;
    store.Record(l);
  }
}
