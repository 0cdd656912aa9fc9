// Paper, cutter and drawer: cuts, the black mark (its offsets and the
// feed to it) and the cash drawer's pulse.
#include <algorithm>

#include "printer/command_rows.h"
#include "printer/model.h"

namespace printset::vprinter {
namespace {
using namespace std::string_view_literals;

// How far GS FF moves the paper to reach the next mark, before the offset.
constexpr int kMarkGap = 40;

// 0/48 and 1/49 cut at once, while 65/97 and 66/98 feed n units first. The effect feeds and cuts
// immediately for 103 and 104 too, since every mode from 65 up feeds.
std::string CutWords(const Event& e) {
  const int m = e.Param(0), n = e.Param(1);
  if (m == 0 || m == 48) return "cut paper (full)";
  if (m == 1 || m == 49) return "cut paper (partial)";
  if (m == 65 || m == 97) return "feed " + std::to_string(n) + " units, cut paper (full)";
  if (m == 66 || m == 98) return "feed " + std::to_string(n) + " units, cut paper (partial)";
  if (m == 103) return "reserve full cut after feeding " + std::to_string(n) + " units";
  if (m == 104) return "reserve partial cut after feeding " + std::to_string(n) + " units";
  return "cut paper: unknown mode 0x" + Hex2(m);
}

std::string BlackMarkWords(const Event& e) {
  const int len = Word(e, 0);
  // Only the four-byte form a m nL nH is read, and the effect ignores other lengths too.
  if (len != 4) return "GS ( F with " + std::to_string(len) + " parameter bytes (ignored)";
  const int a = e.Param(2), m = e.Param(3);
  // The unit count is little-endian in the last two bytes, and mm multiplies it by kMotionUnitMm.
  // Direction m = 1 means backward; any other m means forward.
  const int units = Word(e, 4);
  const char* where = a == 1 ? "print start" : a == 2 ? "cut/tear position" : "unknown position";
  char mm[32];
  std::snprintf(mm, sizeof mm, "%.2f", units * kMotionUnitMm);
  return std::string("black-mark ") + where + (m == 1 ? " -" : " +") + std::to_string(units) + " units " +
         (m == 1 ? "backward" : "forward") + " (" + mm + " mm)";
}
}  // namespace

std::span<const CommandEntry> CommandRows::PaperRows() {
  // ESC i and ESC m: a partial cut where the paper is.
  static constexpr auto cutHere = [](Model& m, const Event&, Effect& fx) {
    // The pending line is printed first so the cut falls below its text.
    m.PrintLine(false);
    m.paper_.Cut();
    ++m.counters_.partialCuts;
    fx.cut = true;
  };

  static constexpr CommandEntry kRows[] = {
      {"\x1DV"sv, Layout::Cut, 0, "GS V", CutWords,
       [](Model& m, const Event& e, Effect& fx) {
         const int mode = e.Param(0);
         const bool full = mode == 0 || mode == 48 || mode == 65 || mode == 97 || mode == 103;
         const bool partial = mode == 1 || mode == 49 || mode == 66 || mode == 98 || mode == 104;
         // Unknown modes return before printing, feeding or counting anything.
         if (!full && !partial) return;
         m.PrintLine(false);
         if (mode >= 65) m.paper_.Feed(e.Param(1));
         m.paper_.Cut();
         // The conditional picks which counter is incremented, since both branches are lvalues.
         ++(full ? m.counters_.fullCuts : m.counters_.partialCuts);
         fx.cut = true;
       }},
      {"\x1Bi"sv, Layout::Fixed, 0, "ESC i",
       [](const Event&) -> std::string { return "cut paper (partial, one point left)"; }, cutHere},
      // ESC m leaves three points on some cutters; a one-point cutter cuts as for ESC i.
      {"\x1Bm"sv, Layout::Fixed, 0, "ESC m",
       [](const Event&) -> std::string { return "cut paper (partial, ESC m)"; }, cutHere},
      {"\x1D(F"sv, Layout::LengthPrefixed, 0, "GS ( F", BlackMarkWords,
       [](Model& m, const Event& e, Effect&) {
         if (Word(e, 0) != 4) return;
         const int units = Word(e, 4);
         // A backward offset is stored as a negative number.
         const int value = e.Param(3) == 1 ? -units : units;
         // a = 1 sets the print start and a = 2 the cut/tear position; each write is counted. Any
         // other a changes nothing.
         if (e.Param(2) == 1) m.blackMark_.printStart = value, ++m.blackMark_.printStartSets;
         if (e.Param(2) == 2) m.blackMark_.cutTear = value, ++m.blackMark_.cutTearSets;
       }},
      {"\x1D\x0C"sv, Layout::Fixed, 0, "GS FF",
       [](const Event&) -> std::string { return "feed to the next black-mark print start"; },
       [](Model& m, const Event&, Effect&) {
         m.PrintLine(false);
         // Negative offsets are clamped to 0. A print start of 20 feeds 60 units, and a backward
         // offset feeds just kMarkGap.
         m.paper_.Feed(kMarkGap + std::max(m.blackMark_.printStart, 0));
         ++m.counters_.feedsToMark;
       }},
      // The vendor's black-mark commands follow this byte pair.
      {"\x1DT"sv, Layout::Fixed, 0, "GS T",
       [](const Event&) -> std::string { return "prefix 1D 54 (no parameter)"; }},
      {"\x1Bp"sv, Layout::Fixed, 3, "ESC p",
       [](const Event& e) {
         // Bit 0 of m chooses the pin, and t1 and t2 are doubled into milliseconds: t1 = 25 gives
         // 50 ms.
         return std::string("drawer pulse on pin ") + (e.Param(0) & 1 ? "5" : "2") + ", on " +
                std::to_string(e.Param(1) * 2) + " ms, off " + std::to_string(e.Param(2) * 2) + " ms";
       },
       [](Model& m, const Event& e, Effect&) {
         // Only the pulse count and the last pin are kept; the times reach the log alone.
         ++m.counters_.drawerPulses;
         m.counters_.lastDrawerPin = e.Param(0) & 1 ? 5 : 2;
       }},
  };
  // kRows is static, so the returned span outlives the call.
  return kRows;
}

}  // namespace printset::vprinter
