#pragma once
// The fleet store: which printer got which line, when and from where, in
// one SQLite file that every apply on the machine shares. Each line's
// record is its own transaction, written right after the send, so a run
// killed at any moment leaves every line it recorded and nothing half
// written; many processes write at once and wait their turn.
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct sqlite3;

namespace printset {

using StoreClock = std::chrono::system_clock;

// A store that cannot be used; what() names the file first.
class EFleetStore : public std::runtime_error {
 public:
  enum class Fault {
    Damaged,      // not a database, corrupt, or another program's
    Newer,        // written by a later printset
    NotWritable,  // the file or its folder cannot be written
    Busy,         // other writers held it past the busy limit
    Failed,       // anything else the disk or SQLite reports (full, I/O)
  };
  EFleetStore(Fault fault, std::string path, const std::string& why);
  Fault Kind() const { return fault_; }
  const std::string& Path() const { return path_; }

 private:
  Fault fault_;
  std::string path_;
};

// $XDG_STATE_HOME/printset/fleet.db, or ~/.local/state/printset/fleet.db
// where XDG_STATE_HOME is unset, empty or relative.
std::string DefaultFleetStorePath();

// Who a printer is: the serial it answered, or its target where it gave
// none. A serial follows the printer from address to address; one that
// two makers could both have wants the maker and model before it.
enum class KeyKind { Serial, Target };
struct PrinterKey {
  KeyKind kind = KeyKind::Target;
  std::string value;
  friend bool operator==(const PrinterKey&, const PrinterKey&) = default;
};

// Confirmed: the printer answered after the line. Sent: written whole on a
// channel that cannot tell. Partial: cut short; the printer may hold some
// of it, so it counts as an NV write but never as applied.
enum class LineOutcome { Confirmed, Sent, Partial };
// "confirmed", "sent" or "partial", as the store and the reports say it.
const char* LineOutcomeWord(LineOutcome outcome);

struct AppliedLine {
  PrinterKey printer;
  std::string name;    // the inventory's name for it
  std::string target;  // where it was reached: "10.0.0.5:9100", "/dev/ttyUSB0"
  std::string digest;  // Sha256Hex of the exact bytes sent
  // What the line sets in the printer ("density"); a later line of the
  // same setting replaces it. Empty: the line stands for its bytes alone.
  std::string setting;
  std::string action;
  std::string profile;  // the profile file
  int line = 0;         // its line in the file
  StoreClock::time_point at = StoreClock::now();
  LineOutcome outcome = LineOutcome::Sent;
  bool nvWrite = false;
};

struct StoredPrinter {
  PrinterKey key;
  std::string name, target;                           // as last recorded
  std::optional<StoreClock::time_point> lastApplied;  // its last line
  std::optional<StoreClock::time_point> lastSeen;     // its last identity reading
};

// The printer that answered with a serial at a target.
struct Sighting {
  std::string serial;
  std::string name;
  StoreClock::time_point at;
};

// A reader (history, the monitor) opens the store read-only: it needs no
// right to write the file, and makes nothing.
enum class StoreAccess { ReadWrite, ReadOnly };

class FleetStore {
 public:
  static constexpr int kVersion = 2;

  // Opens the store, making it and its missing folders (0700) if need be
  // and bringing an older one up to date. Raises EFleetStore when it is
  // damaged, newer than this program or cannot be written. ":memory:" is a
  // store of this object's own, for measurements. The threads of a run
  // share one store; its calls take turns. A call the disk fails raises
  // EFleetStore too. Read-only, the file must be there and of this
  // version; a call that writes raises EFleetStore.
  explicit FleetStore(std::string path, StoreAccess access = StoreAccess::ReadWrite);
  ~FleetStore();
  FleetStore(const FleetStore&) = delete;
  FleetStore& operator=(const FleetStore&) = delete;

  const std::string& Path() const { return path_; }

  // One transaction per line; when it returns, the line is in the file.
  // A line without a printer or a digest is a caller's slip
  // (std::invalid_argument).
  void Record(const AppliedLine& line);
  // The printer's identity was read at `target`: its name and the time go
  // with it, and a serial is what LastSerialAt(target) answers from now.
  void NoteSeen(const PrinterKey& printer, const std::string& name, const std::string& target,
                StoreClock::time_point at = StoreClock::now());
  // Drops all the store holds of the printer (after a factory reset): the
  // number of its lines, none when it knew no such printer.
  std::optional<int> Forget(const PrinterKey& printer);

  // The printer holds these exact bytes: its last line of `setting` has
  // this digest and was confirmed or sent. Without a setting, its last
  // line with these bytes and no setting was.
  bool Has(const PrinterKey& printer, const std::string& digest, const std::string& setting = "") const;
  // Its lines that wrote NV memory (cut-short ones too) on a local day.
  int NvWritesOn(const PrinterKey& printer, std::chrono::year_month_day day) const;
  // What it got since `since` (everything without), oldest first.
  std::vector<AppliedLine> History(const PrinterKey& printer,
                                   std::optional<StoreClock::time_point> since = std::nullopt) const;
  // Every printer the store knows, in the order it first met them.
  std::vector<StoredPrinter> Printers() const;
  // The serial that last answered at the target, to tell a printer that
  // was swapped for another.
  std::optional<Sighting> LastSerialAt(const std::string& target) const;

 private:
  struct Statements;
  void Open();
  void SetUpLog();
  void Migrate();
  void PrepareStatements();
  template <class F>
  void Write(F body);
  int64_t PrinterId(const PrinterKey& printer, const std::string& name, const std::string& target);
  [[noreturn]] void Fail(int code, const std::string& what) const;

  std::string path_;
  StoreAccess access_;
  sqlite3* db_ = nullptr;
  std::unique_ptr<Statements> statements_;
  mutable std::mutex mutex_;
};

// The local day a time falls on, as NvWritesOn counts days.
std::chrono::year_month_day LocalDay(StoreClock::time_point at);

// The store at `path`, or none where the file does not exist yet: looking
// must not leave an empty store behind. Read-only, it is still opened for
// writing where the user may (an older store is brought up to date), and
// read as it stands where not. Raises EFleetStore as FleetStore does.
std::unique_ptr<FleetStore> OpenExistingStore(const std::string& path, StoreAccess access);

}  // namespace printset
