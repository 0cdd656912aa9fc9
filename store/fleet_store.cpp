#include "store/fleet_store.h"

#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <limits>
#include <thread>

#include "core/bytes.h"
#include "store/migrations.h"
#include "store/statements.h"

namespace printset {

using namespace store_detail;

namespace {
// "PrSt" in the file's header: a SQLite file of another program is never
// taken for a store and changed.
constexpr int kApplicationId = 0x50725374;

// How long a write waits for the others before it gives up. A record holds
// the lock for well under a millisecond, so twenty processes writing at
// once wait a few milliseconds; this is for a disk that stalls.
constexpr std::chrono::seconds kBusyLimit{30};

bool IsBusy(int code) {
  const int primary = code & 0xFF;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// Runs a step that SQLite may answer "busy" without calling its busy
// handler (a lock taken while another connection recovers the log), again
// until the busy limit.
template <class F>
int Retried(F step) {
  const auto deadline = std::chrono::steady_clock::now() + kBusyLimit;
  for (int attempt = 0;; ++attempt) {
    const int rc = step();
    if (!IsBusy(rc) || std::chrono::steady_clock::now() >= deadline) return rc;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(1 << std::min(attempt, 6), 50)));
  }
}

// Folders made for the store are the user's alone: the store names every
// printer and where it stands.
void MakeFolders(const std::string& path) {
  std::vector<std::filesystem::path> missing;
  std::error_code ec;
  for (auto p = std::filesystem::path(path).parent_path(); !p.empty() && !std::filesystem::exists(p, ec);
       p = p.parent_path()) {
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it)
    if (mkdir(it->c_str(), 0700) != 0 && errno != EEXIST)
      throw EFleetStore(EFleetStore::Fault::NotWritable, path,
                        "the fleet store cannot be written: cannot make the folder " + it->string() + ": " +
                            std::strerror(errno));
}
}  // namespace

const char* LineOutcomeWord(LineOutcome outcome) {
  switch (outcome) {
    case LineOutcome::Confirmed:
      return "confirmed";
    case LineOutcome::Sent:
      return "sent";
    case LineOutcome::Partial:
      break;
  }
  return "partial";
}

EFleetStore::EFleetStore(Fault fault, std::string path, const std::string& why)
    : std::runtime_error(path + ": " + why), fault_(fault), path_(std::move(path)) {}

std::string DefaultFleetStorePath() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // A relative XDG_STATE_HOME is invalid and to be ignored.
  if (state && state[0] == '/') return std::string(state) + "/printset/fleet.db";
  std::string home;
  if (const char* h = std::getenv("HOME"); h && h[0]) {
    home = h;
  } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
    home = pw->pw_dir;
  }
  if (home.empty())
    throw EFleetStore(EFleetStore::Fault::NotWritable, "~/.local/state/printset/fleet.db",
                      "no home folder for the fleet store; choose a file for it");
  return home + "/.local/state/printset/fleet.db";
}

std::chrono::year_month_day LocalDay(StoreClock::time_point at) {
  const std::time_t t = StoreClock::to_time_t(at);
  std::tm local{};
  localtime_r(&t, &local);
  return std::chrono::year_month_day{std::chrono::year(local.tm_year + 1900),
                                     std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
                                     std::chrono::day(static_cast<unsigned>(local.tm_mday))};
}

namespace {

static_assert(std::size(kMigrations) == FleetStore::kVersion);

// A file name as the path of a file: URI, its special characters escaped.
std::string UriPath(const std::string& path) {
  std::string uri;
  for (const unsigned char c : std::filesystem::absolute(path).string()) {
    if (std::isalnum(c) || std::strchr("/-._~", c)) {
      uri += static_cast<char>(c);
    } else {
      constexpr char kHex[] = "0123456789ABCDEF";
      uri += {'%', kHex[c >> 4], kHex[c & 15]};
    }
  }
  return uri;
}
}  // namespace

FleetStore::FleetStore(std::string path, StoreAccess access) : path_(std::move(path)), access_(access) {
  try {
    Open();
  } catch (...) {
    statements_.reset();
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
}

FleetStore::~FleetStore() {
  statements_.reset();
  sqlite3_close(db_);
}

void FleetStore::Fail(int code, const std::string& what) const {
  using Fault = EFleetStore::Fault;
  std::string detail = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
  if (const int error = db_ ? sqlite3_system_errno(db_) : 0)
    detail += std::string(": ") + std::strerror(error);
  switch (code & 0xFF) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      throw EFleetStore(Fault::Damaged, path_, "the fleet store is damaged (" + detail + ")");
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH: {
      if (access_ == StoreAccess::ReadOnly)
        throw EFleetStore(Fault::NotWritable, path_, "the fleet store cannot be read (" + detail + ")");
      // Which of the two it is, where the system can tell.
      const std::string folder = std::filesystem::path(path_).parent_path().string();
      if (access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) != 0)
        detail = "its folder " + (folder.empty() ? std::string(".") : folder) + " cannot be written";
      else if (access(path_.c_str(), F_OK) == 0 && access(path_.c_str(), W_OK) != 0)
        detail = "the file is read-only";
      throw EFleetStore(Fault::NotWritable, path_, "the fleet store cannot be written (" + detail + ")");
    }
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      throw EFleetStore(Fault::Busy, path_,
                        "the fleet store stayed locked by other processes for " +
                            std::to_string(kBusyLimit.count()) + " s (" + detail + ")");
    default:
      throw EFleetStore(Fault::Failed, path_, "the fleet store failed to " + what + " (" + detail + ")");
  }
}

void FleetStore::Open() {
  using Fault = EFleetStore::Fault;
  const bool memory = path_ == ":memory:";
  const bool readOnly = access_ == StoreAccess::ReadOnly;
  if (!memory) {
    if (!readOnly) MakeFolders(path_);
    struct stat st {};
    if (stat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
      throw EFleetStore(Fault::Damaged, path_, "not a fleet store: not a regular file");
  }
  const auto openAs = [&](const std::string& name, int flags) {
    sqlite3_close(db_);
    db_ = nullptr;
    const int rc = sqlite3_open_v2(name.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) Fail(rc, "open");
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, static_cast<int>(std::chrono::milliseconds(kBusyLimit).count()));
  };
  openAs(path_, readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (!readOnly && sqlite3_db_readonly(db_, "main") == 1)
    throw EFleetStore(Fault::NotWritable, path_, "the fleet store cannot be written (the file is read-only)");

  // Everything that would refuse the file is read before anything is
  // written to it, in one statement: one snapshot, which another process
  // making the store at this moment cannot change halfway.
  int64_t version = 0, application = 0, tables = 0;
  const auto readHeader = [&] {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db_,
                                "SELECT (SELECT user_version FROM pragma_user_version),"
                                " (SELECT application_id FROM pragma_application_id),"
                                " (SELECT count(*) FROM sqlite_master)",
                                -1, &s, nullptr);
    if (rc == SQLITE_OK) {
      rc = Retried([&] {
        sqlite3_reset(s);
        return sqlite3_step(s);
      });
      if (rc == SQLITE_ROW) {
        version = sqlite3_column_int64(s, 0);
        application = sqlite3_column_int64(s, 1);
        tables = sqlite3_column_int64(s, 2);
      }
    }
    sqlite3_finalize(s);
    return rc;
  };
  int rc = readHeader();
  // A reader that cannot write the folder cannot make the log's index
  // beside the store. With no log there, every commit is in the file itself,
  // which is then read as it stands.
  if (readOnly && ((rc & 0xFF) == SQLITE_CANTOPEN || (rc & 0xFF) == SQLITE_READONLY) &&
      !std::filesystem::exists(path_ + "-wal")) {
    openAs("file:" + UriPath(path_) + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    rc = readHeader();
  }
  if (rc != SQLITE_ROW) Fail(rc, "read its header");
  if (application != kApplicationId && (application != 0 || version != 0 || tables != 0))
    throw EFleetStore(Fault::Damaged, path_, "not a fleet store: another program's SQLite database");
  if (version > kVersion)
    throw EFleetStore(Fault::Newer, path_,
                      "the fleet store is of a newer printset (store version " + std::to_string(version) +
                          "; this one reads up to " + std::to_string(kVersion) + ")");
  // Every page is read, about a millisecond a thousand lines
  // (bench/fleet_store.cpp): damage is found here, before any printer is
  // sent a line, not by the record after a send.
  std::string check;
  {
    sqlite3_stmt* s = nullptr;
    rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check(1)", -1, &s, nullptr);
    if (rc == SQLITE_OK && (rc = sqlite3_step(s)) == SQLITE_ROW) check = Column(s, 0);
    sqlite3_finalize(s);
    if (rc != SQLITE_ROW) Fail(rc, "check it");
  }
  if (check != "ok") throw EFleetStore(Fault::Damaged, path_, "the fleet store is damaged (" + check + ")");
  if (readOnly && version < kVersion)
    throw EFleetStore(Fault::Failed, path_,
                      "the fleet store is of an older printset (store version " + std::to_string(version) +
                          "); the next printset apply brings it up to date");
  if (!readOnly) SetUpLog();
  PrepareStatements();
}

void FleetStore::SetUpLog() {
  // Readers never wait for the writer, and a writer's commit appends to
  // the log without waiting for the disk: a killed process loses nothing it
  // committed, a power cut at worst the last records (the lines are sent
  // again), and the file stays whole either way.
  int rc = Retried([&] { return sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr); });
  if (rc != SQLITE_OK) Fail(rc, "set up its log");
  rc = sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) Fail(rc, "set up its log");
  Migrate();
}

void FleetStore::PrepareStatements() {
  statements_ = std::make_unique<Statements>();
  const auto prepare = [&](Statement& s, const char* sql) {
    const int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, s.Slot(), nullptr);
    if (rc != SQLITE_OK) Fail(rc, "prepare its queries");
  };
  Statements& st = *statements_;
  prepare(st.begin, "BEGIN IMMEDIATE");
  prepare(st.commit, "COMMIT");
  prepare(st.rollback, "ROLLBACK");
  prepare(st.upsertPrinter,
          "INSERT INTO printers(kind, key, name, target) VALUES (?1, ?2, ?3, ?4) "
          "ON CONFLICT (kind, key) DO UPDATE SET name = excluded.name, target = excluded.target");
  prepare(st.printerId, "SELECT id FROM printers WHERE kind = ?1 AND key = ?2");
  prepare(st.insertLine,
          "INSERT INTO lines(printer, at, name, target, digest, action, profile, line, outcome, nv, setting) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
  prepare(st.seen, "UPDATE printers SET seen = ?2 WHERE id = ?1");
  prepare(st.sighting,
          "INSERT INTO sightings(target, printer, at) VALUES (?1, ?2, ?3) "
          "ON CONFLICT (target) DO UPDATE SET printer = excluded.printer, at = excluded.at");
  prepare(st.forgetLines, "DELETE FROM lines WHERE printer = ?1");
  prepare(st.forgetSightings, "DELETE FROM sightings WHERE printer = ?1");
  prepare(st.forgetPrinter, "DELETE FROM printers WHERE id = ?1");
  // The last line in commit order, which is the order of the sends.
  prepare(st.lastOfSetting,
          "SELECT digest, outcome FROM lines "
          "WHERE printer = (SELECT id FROM printers WHERE kind = ?1 AND key = ?2) AND setting = ?3 "
          "ORDER BY id DESC LIMIT 1");
  prepare(st.lastOfBytes,
          "SELECT digest, outcome FROM lines "
          "WHERE printer = (SELECT id FROM printers WHERE kind = ?1 AND key = ?2) AND digest = ?3 "
          "AND setting IS NULL ORDER BY id DESC LIMIT 1");
  prepare(st.nvWrites,
          "SELECT count(*) FROM lines JOIN printers p ON p.id = lines.printer "
          "WHERE p.kind = ?1 AND p.key = ?2 AND nv = 1 AND at >= ?3 AND at < ?4");
  prepare(st.history,
          "SELECT lines.name, lines.target, digest, action, profile, line, at, outcome, nv, setting "
          "FROM lines JOIN printers p ON p.id = lines.printer "
          "WHERE p.kind = ?1 AND p.key = ?2 AND at >= ?3 ORDER BY at, lines.id");
  prepare(st.printers,
          "SELECT kind, key, name, target, (SELECT max(at) FROM lines WHERE printer = p.id), seen "
          "FROM printers p ORDER BY id");
  prepare(st.lastSerial,
          "SELECT p.key, p.name, s.at FROM sightings s JOIN printers p ON p.id = s.printer "
          "WHERE s.target = ?1 AND p.kind = 'serial'");
}

void FleetStore::Migrate() {
  const auto exec = [&](const char* sql, const char* what) {
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) Fail(rc, what);
  };
  const auto version = [&] {
    int64_t v = 0;
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &s, nullptr);
    if (rc == SQLITE_OK && (rc = sqlite3_step(s)) == SQLITE_ROW) v = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    if (rc != SQLITE_ROW) Fail(rc, "read its version");
    return v;
  };
  if (version() == kVersion) return;
  const int rc = Retried([&] { return sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr); });
  if (rc != SQLITE_OK) Fail(rc, "begin a write");
  try {
    // Another process may have brought it up while this one waited.
    const int64_t from = version();
    if (from > kVersion)
      throw EFleetStore(EFleetStore::Fault::Newer, path_,
                        "the fleet store is of a newer printset (store version " + std::to_string(from) +
                            "; this one reads up to " + std::to_string(kVersion) + ")");
    for (int64_t v = from; v < kVersion; ++v) exec(kMigrations[v], "bring it up to date");
    const std::string stamp = "PRAGMA application_id = " + std::to_string(kApplicationId) +
                              "; PRAGMA user_version = " + std::to_string(kVersion);
    exec(stamp.c_str(), "bring it up to date");
    exec("COMMIT", "bring it up to date");
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

// Runs `body` in a write transaction of its own; rolled back if it raises.
template <class F>
void FleetStore::Write(F body) {
  Statements& st = *statements_;
  const int rc = Retried([&] { return st.begin.Run(nullptr); });
  if (rc != SQLITE_DONE) Fail(rc, "begin a write");
  try {
    body(st);
    const int done = st.commit.Run(nullptr);
    if (done != SQLITE_DONE) Fail(done, "commit a write");
  } catch (...) {
    st.rollback.Run(nullptr);
    throw;
  }
}

int64_t FleetStore::PrinterId(const PrinterKey& printer, const std::string& name, const std::string& target) {
  Statements& st = *statements_;
  const std::string kind = KindWord(printer.kind);
  int rc = st.upsertPrinter.Run(nullptr, kind, printer.value, name, target);
  if (rc != SQLITE_DONE) Fail(rc, "record a printer");
  int64_t id = 0;
  rc = st.printerId.Run([&](sqlite3_stmt* s) { id = sqlite3_column_int64(s, 0); }, kind, printer.value);
  if (rc != SQLITE_DONE) Fail(rc, "record a printer");
  return id;
}

void FleetStore::Record(const AppliedLine& line) {
  if (line.printer.value.empty()) throw std::invalid_argument("a fleet store line without a printer");
  if (line.digest.size() != 64 || line.digest.find_first_not_of(kHexDigits) != std::string::npos)
    throw std::invalid_argument("a fleet store line without the digest of its bytes: '" + line.digest + "'");
  std::lock_guard lock(mutex_);
  Write([&](Statements& st) {
    const int64_t id = PrinterId(line.printer, line.name, line.target);
    const int rc = st.insertLine.Run(
        nullptr, id, Millis(line.at), line.name, line.target, line.digest, line.action, line.profile,
        line.line, std::string(OutcomeWord(line.outcome)), int64_t{line.nvWrite ? 1 : 0},
        line.setting.empty() ? std::nullopt : std::optional<std::string>(line.setting));
    if (rc != SQLITE_DONE) Fail(rc, "record a line");
  });
}

void FleetStore::NoteSeen(const PrinterKey& printer, const std::string& name, const std::string& target,
                          StoreClock::time_point at) {
  std::lock_guard lock(mutex_);
  Write([&](Statements& st) {
    const int64_t id = PrinterId(printer, name, target);
    int rc = st.seen.Run(nullptr, id, Millis(at));
    if (rc != SQLITE_DONE) Fail(rc, "record a reading");
    // A printer that gave no serial leaves the last one that did: the
    // next answer is told against it.
    if (printer.kind != KeyKind::Serial) return;
    rc = st.sighting.Run(nullptr, target, id, Millis(at));
    if (rc != SQLITE_DONE) Fail(rc, "record a reading");
  });
}

std::optional<int> FleetStore::Forget(const PrinterKey& printer) {
  std::lock_guard lock(mutex_);
  std::optional<int> lines;
  Write([&](Statements& st) {
    std::optional<int64_t> id;
    int rc = st.printerId.Run([&](sqlite3_stmt* s) { id = sqlite3_column_int64(s, 0); },
                              KindWord(printer.kind), printer.value);
    if (rc != SQLITE_DONE) Fail(rc, "forget a printer");
    if (!id) return;
    rc = st.forgetLines.Run(nullptr, *id);
    if (rc != SQLITE_DONE) Fail(rc, "forget a printer");
    lines = sqlite3_changes(db_);
    for (Statement* s : {&st.forgetSightings, &st.forgetPrinter})
      if ((rc = s->Run(nullptr, *id)) != SQLITE_DONE) Fail(rc, "forget a printer");
  });
  return lines;
}

std::unique_ptr<FleetStore> OpenExistingStore(const std::string& path, StoreAccess access) {
  std::error_code ec;
  // A link to a missing file counts as missing: opening it would make the file.
  if (!std::filesystem::exists(path, ec)) return nullptr;
  if (access == StoreAccess::ReadWrite) return std::make_unique<FleetStore>(path);
  try {
    return std::make_unique<FleetStore>(path);
  } catch (const EFleetStore& e) {
    if (e.Kind() != EFleetStore::Fault::NotWritable) throw;
  }
  return std::make_unique<FleetStore>(path, StoreAccess::ReadOnly);
}

}  // namespace printset
