#pragma once
// Fleets: one profile of action lines applied to every printer of an
// inventory, each line one send exactly as "printset ACTION" makes it,
// printers in parallel.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/run.h"
#include "link/devices.h"
#include "link/targets.h"
#include "store/fleet_store.h"

namespace printset {

// A profile or inventory that cannot be used: the text names file:line.
class EBadFleetInput : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ProfileLine {
  std::string where;  // "shop.profile:3"
  int number = 0;
  const Action* action = nullptr;
  Values values;
  ByteString built;  // the builder's bytes, made once for every printer
};

struct Profile {
  std::string path;
  std::vector<ProfileLine> lines;
};

// Every line checked and built before anything is sent: action lines as the
// command line takes them after "printset", "#" comments, blank lines;
// files relative to the profile's folder; no channel options, no window
// and no reading. Raises EBadFleetInput for the first bad line.
// `pictures` reads the lines' pictures (none: bitmaps alone).
Profile ParseProfile(const std::string& text, const std::string& path,
                     std::shared_ptr<const PictureSource> pictures = nullptr);
Profile ReadProfile(const std::string& path, std::shared_ptr<const PictureSource> pictures = nullptr);

// A printer of the fleet: its name and its channel as its target names it
// (link/targets.h).
struct FleetPrinter : PrinterTarget {
  std::string name;
  std::string where;   // the inventory's file:line, or "--ip"
  std::string target;  // as given: "10.0.0.5:9100", "till-3.shop", "COM3", "/dev/ttyUSB0"

  // Printers on one serial or parallel device take their turns.
  std::string DeviceKey() const;
  // The machine's devices with the printer's own TCP port and device path.
  DeviceMap Devices(const DeviceMap& base) const;
};

// The printers' positions by the device they share: the printers of a group
// take their turns on it, the groups run at once.
std::vector<std::vector<size_t>> DeviceGroups(const std::vector<FleetPrinter>& printers);

// "NAME TARGET [--baud N]" a line: TARGET an IPv4 address or a host name
// with an optional :TCPPORT, a port name (COM3, LPT1) or a device path.
// Host names are looked up here, once, or with HostLookup::Later by
// LookUpHosts where waiting suits (a window's worker). Raises
// EBadFleetInput for a bad target, a host name without an address, a name
// or printer given twice, or a regular file as the target (a printer is
// never one; the file would be overwritten).
enum class HostLookup { Now, Later };
std::vector<FleetPrinter> ParseInventory(const std::string& text, const std::string& path,
                                         HostLookup lookup = HostLookup::Now);
std::vector<FleetPrinter> ReadInventory(const std::string& path, HostLookup lookup = HostLookup::Now);
// The addresses of the printers named by host, looked up many at a time,
// and a printer reached under two names refused. Raises EBadFleetInput.
void LookUpHosts(std::vector<FleetPrinter>& printers);
// The printer of "--ip ADDRESS[:PORT]" (a host name looked up now), named
// after it; none with `error` saying what is wrong.
std::optional<FleetPrinter> PrinterAtAddress(const std::string& address, std::string& error);
// The printers of an inventory file, or of "--ip ADDRESS" given for each
// address where there is no file. Raises EBadFleetInput for a bad one, or
// one printer given twice.
std::vector<FleetPrinter> FleetPrinters(const std::string& inventory,
                                        const std::vector<std::string>& addresses);

struct FleetOptions {
  int parallel = 16;
  bool dryRun = false;
  bool checkStatus = false;
  // Each printer's last line, and every line that writes its non-volatile
  // memory, is confirmed: the printer answers a status query after it.
  bool confirm = true;
  std::chrono::milliseconds stallLimit = timeouts::kStallLimit;
  // 0: the network library's own.
  std::chrono::milliseconds connectTimeout{0};
  AnswerWindows answers;
  // What each printer already has. With one, each printer is asked who it
  // is first, gets only the lines it does not have, every line is
  // confirmed and recorded as it goes, and its NV writes are counted.
  FleetStore* store = nullptr;
  bool force = false;  // every line, over the NV budget too
  int nvLimit = 10;    // NV writes a printer may take in a day
  // How the front end goes past the budget, told with a skip.
  std::string pastTheBudget = "--nv-limit N, or --force";
};

// The line changes what the printer keeps through a power cycle: the NV
// logo, a vendor setting, the black-mark offsets (the row says).
bool WritesNvMemory(const ProfileLine& line);

enum class PrinterOutcome { Applied, Unchanged, DryRun, Failed, Skipped, Cancelled, NotStarted };
inline constexpr PrinterOutcome kPrinterOutcomes[] = {
    PrinterOutcome::Applied, PrinterOutcome::Unchanged, PrinterOutcome::DryRun,    PrinterOutcome::Failed,
    PrinterOutcome::Skipped, PrinterOutcome::Cancelled, PrinterOutcome::NotStarted};
// The word of the printer record and of the summary's count: "applied",
// "unchanged", "dry run", "failed", "skipped", "cancelled", "not started".
const char* PrinterOutcomeWord(PrinterOutcome outcome);

struct PrinterResult {
  const FleetPrinter* printer = nullptr;
  RecordPlace place;  // where its sends go, as their records name it
  PrinterOutcome outcome = PrinterOutcome::NotStarted;
  const ProfileLine* line = nullptr;  // where it failed or was interrupted
  std::string reason;
  // Applied: whether the printer confirmed its last line; the reason says
  // why not. Worth a look though applied: paper near its end.
  bool confirmed = false;
  std::string warning;
  uint64_t bytes = 0;  // what went out to this printer
  double seconds = 0;
  // With a store: who the printer is (its serial, or its target where it
  // gave none), and the serial that answered at its target before, where
  // another did.
  std::optional<PrinterKey> key;
  std::string formerSerial;
  struct Line {
    const ProfileLine* line = nullptr;
    bool unchanged = false;  // the printer has these bytes: not sent
    ActionRun run;           // the send, where there was one
  };
  std::vector<Line> lines;  // the lines it came to, in order
  int Unchanged() const;
  // Bytes went out to it (a line cut short too), or in a dry run would.
  bool Changed() const;
};

struct FleetHooks {
  // As each printer ends, one at a time.
  std::function<void(const PrinterResult&)> finished;
  // As a printer begins (0 lines done) and as each of its lines ends, on
  // the printer's own thread: several printers may call at once.
  std::function<void(const FleetPrinter&, size_t done, size_t lines)> progress;
};

// Applies the profile to every printer; a printer stops at its first line
// that fails, the others go on. Cancelling `cancel` (a signal) cancels every
// send in flight: those printers end Cancelled, the ones not begun
// NotStarted. Results in the inventory's order.
std::vector<PrinterResult> ApplyFleet(const Profile& profile, const std::vector<FleetPrinter>& printers,
                                      const FleetOptions& options, const DeviceMap& devices, Transfer& cancel,
                                      const FleetHooks& hooks = {});

}  // namespace printset
