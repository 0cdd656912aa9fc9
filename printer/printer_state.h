#pragma once
// What state the printer is in: the conditions an operator or the paper
// brings about (taken offline, cover open, paper out, a jammed cutter, …),
// their names on the command line and the control line, and which of them
// stop printing.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace printset::vprinter {

// The named states of --state; every one but Online is also a condition
// that may hold beside others.
enum class PrinterState : uint8_t {
  Online,
  Offline,           // taken offline with its button
  Silent,            // prints, but answers no query (no return channel)
  CoverOpen,         // stops printing
  PaperNearEnd,      // still prints
  PaperEnd,          // stops printing
  CutterError,       // stops printing; waits for DLE ENQ or the operator
  RecoverableError,  // stops printing; recovers by itself (a head too hot)
};

class Conditions {
 public:
  Conditions() = default;
  // The one named state: Online is no condition at all.
  Conditions(PrinterState s) { Set(s, true); }  // NOLINT: a state is its conditions

  bool Has(PrinterState c) const { return c != PrinterState::Online && (bits_ & Bit(c)); }
  void Set(PrinterState c, bool on) {
    if (c == PrinterState::Online) return;
    bits_ = on ? bits_ | Bit(c) : bits_ & ~Bit(c);
  }
  bool None() const { return bits_ == 0; }
  // Nothing stops the mechanism: silence does not, nor a near end unless
  // ESC c 4 has its sensor stop printing.
  bool Ready() const;
  bool Silent() const { return Has(PrinterState::Silent); }
  // ESC c 4's choice, which the printer keeps beside its conditions.
  bool NearEndStops() const { return nearEndStops_; }
  void SetNearEndStops(bool on) { nearEndStops_ = on; }
  // Printing stopped by a paper sensor: the end, or the near end where it stops.
  bool PaperStopped() const;
  bool operator==(const Conditions&) const = default;

 private:
  static uint8_t Bit(PrinterState c) { return static_cast<uint8_t>(1u << static_cast<unsigned>(c)); }
  uint8_t bits_ = 0;
  bool nearEndStops_ = false;
};

// Every named state in order, Online first.
inline constexpr PrinterState kAllStates[] = {
    PrinterState::Online,      PrinterState::Offline,          PrinterState::Silent,
    PrinterState::CoverOpen,   PrinterState::PaperNearEnd,     PrinterState::PaperEnd,
    PrinterState::CutterError, PrinterState::RecoverableError,
};

// "cover-open": the name on the command line and the control line.
const char* StateName(PrinterState s);
// "cover open": the words in the log and the window.
const char* StateWords(PrinterState s);
std::optional<PrinterState> ParseStateName(std::string_view name);
// "online|offline|…" for usage texts.
std::string StateNameList();
// "online", or the conditions that hold: "cover open, paper near its end".
std::string Words(const Conditions& c);
// The conditions that stop printing, in words ("" when ready).
std::string StopReason(const Conditions& c);

// Calls `ring` on a thread of its own when the time set has come; the
// thread starts with the first Set.
class Alarm {
 public:
  explicit Alarm(std::function<void()> ring) : ring_(std::move(ring)) {}
  ~Alarm();
  Alarm(const Alarm&) = delete;
  Alarm& operator=(const Alarm&) = delete;

  // Rings once after `after`, instead of any time set before.
  void Set(std::chrono::milliseconds after);
  void Cancel();

 private:
  void Run();

  std::function<void()> ring_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<std::chrono::steady_clock::time_point> at_;
  bool stop_ = false;
  std::thread thread_;
};

class VirtualPrinter;

// One line of the headless control input: "state NAME…" (exactly these
// conditions; "state online" clears all), "set NAME" and "clear NAME"
// (one condition on or off, the others kept), empty lines and "#"
// comments. Returns the problem with the line, or nothing when it was done.
std::optional<std::string> RunControlLine(VirtualPrinter& printer, std::string_view line);

// A printer that control lines may name, by the address and port it
// listens on ("127.0.0.10:9100").
struct NamedPrinter {
  std::string name;
  VirtualPrinter* printer;
};

// A control line for one of several printers: "ADDR:PORT state NAME…"
// goes to the printer of that name, a line without a name to all of them.
std::optional<std::string> RunControlLine(const std::vector<NamedPrinter>& printers, std::string_view line);

// The syntax of the control lines, for --help.
extern const char* const kControlLineHelp;

}  // namespace printset::vprinter
