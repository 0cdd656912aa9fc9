// Status and real time: status queries, identity, automatic status back,
// recovery and the real-time requests of DLE DC4. The answers are built in
// realtime_status.cpp; automatic status back and recovery concern the
// connection and the printer as well (printer_state.cpp), as their rows'
// reach says.
#include <vector>

#include "printer/command_rows.h"
#include "printer/model.h"

namespace printset::vprinter {
namespace {
using namespace std::string_view_literals;

std::string DleEotWords(const Event& e) {
  const int n = e.Param(0);
  const char* what = n == 1   ? "printer status"
                     : n == 2 ? "offline cause"
                     : n == 3 ? "error cause"
                     : n == 4 ? "paper sensor"
                              : "unknown";
  return "status query DLE EOT " + std::to_string(n) + " (" + what + ")";
}

std::string AutoStatusBackWords(const Event& e) {
  const int n = e.Param(0);
  if ((n & 0x0F) == 0) return "automatic status back off";
  std::vector<const char*> parts;
  if (n & kAsbDrawer) parts.push_back("drawer");
  if (n & kAsbOnline) parts.push_back("online/offline");
  if (n & kAsbError) parts.push_back("errors");
  if (n & kAsbPaper) parts.push_back("paper sensor");
  std::string out = "automatic status back on: ";
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? ", " : "") + std::string(parts[i]);
  return out;
}

std::string RecoveryWords(const Event& e) {
  const int n = e.Param(0);
  if (n == 1) return "recovery request DLE ENQ 1 (recover from an error, go on printing)";
  if (n == 2) return "recovery request DLE ENQ 2 (recover from an error, clear the buffers)";
  return "real-time request DLE ENQ " + std::to_string(n) + " (ignored)";
}

std::string RealTimeWords(const Event& e) {
  auto p = [&](size_t i) { return e.Param(i); };
  switch (p(0)) {
    case 1:
      return std::string("real-time drawer pulse on pin ") + (p(1) & 1 ? "5" : "2") + ", " +
             std::to_string(p(2) * 100) + " ms";
    case 2:
      return "real-time power off (not done)";
    case 7:
      return "real-time status transmission " + std::to_string(p(1)) + " (no answer)";
    case 8:
      return "real-time clear of the buffers";
  }
  return "real-time command " + std::to_string(p(0)) + " (ignored)";
}

std::string TransmitStatusWords(const Event& e) {
  const int n = e.Param(0);
  if (n == 1 || n == 49) return "status query (GS r): paper sensors";
  if (n == 2 || n == 50) return "status query (GS r): drawer";
  return "status query (GS r): unknown value " + std::to_string(n) + " (no answer)";
}

// GS g 0 and GS g 2: m (0) and the counter's number nL nH.
std::string CounterWords(const Event& e, const char* what) {
  const int n = Word(e, 1);
  const char* name = MaintenanceName(n);
  std::string words = std::string(what) + " maintenance counter " + std::to_string(n);
  if (!name || e.Param(0) != 0) return words + " (no such counter, ignored)";
  return words + " (" + name + (n >= 128 ? ", cumulative)" : ", resettable)");
}
}  // namespace

std::span<const CommandEntry> CommandRows::StatusRows() {
  static constexpr CommandEntry kRows[] = {
      {"\x10\x04"sv, Layout::Fixed, 1, "DLE EOT", DleEotWords,
       [](Model& m, const Event& e, Effect& fx) {
         ++m.counters_.statusQueries;
         fx.reply = DleEotReply(m.state_, e.Param(0));
       },
       Reach::AtOnce},
      {"\x1Bv"sv, Layout::Fixed, 0, "ESC v",
       [](const Event&) -> std::string { return "status query (ESC v)"; },
       [](Model& m, const Event&, Effect& fx) {
         ++m.counters_.statusQueries;
         fx.reply = EscVReply(m.state_);
       },
       Reach::AtOnce},
      {"\x1DI"sv, Layout::Fixed, 1, "GS I",
       [](const Event& e) {
         const char* what = IdentityQueryName(e.Param(0));
         return "identity query GS I " + std::to_string(e.Param(0)) + " (" +
                (what ? what : "unknown, not answered") + ")";
       },
       [](Model& m, const Event& e, Effect& fx) {
         ++m.counters_.identityQueries;
         fx.reply = IdentityReply(m.identity_, m.state_, e.Param(0));
       },
       Reach::AtOnce},
      // The connection keeps what GS a asks for (printer_state.cpp).
      {"\x1D"
       "a"sv,
       Layout::Fixed, 1, "GS a", AutoStatusBackWords, nullptr, Reach::AutoStatusBack},
      // The printer recovers from an error (printer_state.cpp).
      {"\x10\x05"sv, Layout::Fixed, 1, "DLE ENQ", RecoveryWords, nullptr, Reach::Recovery},
      // GS r n: paper sensors (1, 49), as ESC v answers, or the drawer (2, 50).
      {"\x1Dr"sv, Layout::Fixed, 1, "GS r", TransmitStatusWords,
       [](Model& m, const Event& e, Effect& fx) {
         const int n = e.Param(0);
         ++m.counters_.statusQueries;
         if (n == 1 || n == 49) fx.reply = EscVReply(m.state_);
         // Bit 0: drawer connector pin 3, as DLE EOT 1 reports it in bit 2.
         const std::string printer = DleEotReply(m.state_, 1);
         if ((n == 2 || n == 50) && !printer.empty())
           fx.reply = std::string(1, static_cast<char>(printer[0] >> 2 & 1));
       }},
      // The maintenance counters, answered in turn: "_", the decimal digits, NUL.
      {"\x1Dg2"sv, Layout::Fixed, 3, "GS g 2", [](const Event& e) { return CounterWords(e, "transmit"); },
       [](Model& m, const Event& e, Effect& fx) {
         const auto value = e.Param(0) == 0 ? MaintenanceValue(m.maintenance_, Word(e, 1)) : std::nullopt;
         if (!value) return;
         fx.reply = "_" + std::to_string(*value) + std::string(1, '\0');
         fx.note = ": " + std::to_string(*value);
       }},
      {"\x1Dg0"sv, Layout::Fixed, 3, "GS g 0", [](const Event& e) { return CounterWords(e, "reset"); },
       [](Model& m, const Event& e, Effect& fx) {
         if (e.Param(0) != 0 || !ResetMaintenance(m.maintenance_, Word(e, 1)))
           fx.note = ": only a resettable counter resets";
       }},
      {"\x10\x14"sv, Layout::DleDc4, 0, "DLE DC4", RealTimeWords,
       [](Model& m, const Event& e, Effect&) {
         if (e.Param(0) == 1) {
           ++m.counters_.drawerPulses;
           m.counters_.lastDrawerPin = e.Param(1) & 1 ? 5 : 2;
         }
         if (e.Param(0) == 8) {
           // The print line goes, as on a printer.
           m.line_ = Bitmap(m.width_, Model::kLineRows);
           m.lineX_ = m.lineHeight_ = m.lineRight_ = 0;
         }
       }},
  };
  return kRows;
}

}  // namespace printset::vprinter
