// Devices: the beeper, the panel buttons, the paper sensors, the
// peripheral device, the settings a printer takes without printing, and
// the customer display (LED) of the vendor's printers.
#include "printer/command_rows.h"
#include "printer/model.h"

namespace printset::vprinter {
namespace {
using namespace std::string_view_literals;

// ESC B and DLE NAK share these words. The first parameter is the count and the second the time,
// shown as raw bytes with no unit conversion.
std::string BeeperWords(const Event& e) {
  return "beeper: " + std::to_string(e.Param(0)) + " beeps, time " + std::to_string(e.Param(1));
}

// Each lamp value is accepted both as a binary byte (0-2) and as an ASCII digit ('0'-'2'). The ESC
// s effect tests the same pairs, so the log and the lamp state agree. Any other byte is shown in
// hex.
std::string LampWords(const Event& e) {
  switch (e.Param(0)) {
    case '1':
    case 1:
      return "LED: light the unit-price lamp";
    case '2':
    case 2:
      return "LED: light the total lamp";
    case '0':
    case 0:
      return "LED: lamps off";
    default:
      return "LED: unknown lamp 0x" + Hex2(e.Param(0));
  }
}

// The amount of ESC Q A, without its CR.
std::string_view Amount(const Event& e) {
  // UntilCr events may end without a CR. So the CR is dropped only when it is really the last
  // byte, after skipping the three prefix bytes: "\x1BQA12.50\r" gives "12.50".
  const bool cr = !e.bytes.empty() && e.bytes.back() == '\r';
  return e.bytes.substr(3, e.bytes.size() - 3 - (cr ? 1 : 0));
}
}  // namespace

std::span<const CommandEntry> CommandRows::DeviceRows() {
  // FF and CAN: in page mode they print or drop the page; else they clear the display.
  static constexpr auto clearOrEndPage = [](Model& m, const Event& e, Effect& fx) {
    // FF and CAN share this effect and are told apart by their first byte alone.
    const bool formFeed = e.bytes[0] == '\x0C';
    // In page mode, FF calls EndPage(true, false), which prints the page and returns to standard
    // mode. CAN calls EndPage(false, true), which drops the page and opens a fresh one in page
    // mode. The display is left untouched.
    if (m.std_.page.on) {
      fx.note = formFeed ? " (in page mode: the page printed)" : " (in page mode: the page dropped)";
      m.EndPage(formFeed, !formFeed);
      return;
    }
    // Outside page mode both commands clear the whole display text, CAN included.
    m.display_.text.clear();
  };
  // beep adds one per command, whatever pattern ESC ( A asks for. beeps adds the first parameter,
  // so ESC B 3 t adds 3.
  static constexpr auto beep = [](Model& m, const Event&, Effect&) { ++m.counters_.beeps; };
  static constexpr auto beeps = [](Model& m, const Event& e, Effect&) { m.counters_.beeps += e.Param(0); };

  // Prefixes such as "\x1B" "c5" are split into two literals because c, 5 and B are hex digits:
  // "\x1Bc5" would be read as one hex escape.
  static constexpr CommandEntry kRows[] = {
      // The beeper.
      {"\x07"sv, Layout::Fixed, 0, "BEL", [](const Event&) -> std::string { return "beep"; }, beep},
      {"\x1B(A"sv, Layout::LengthPrefixed, 0, "ESC ( A",
       [](const Event& e) {
         // The fifth and sixth parameter bytes are shown as the pattern and the repeat count. They
         // only reach the log.
         return "beep pattern " + std::to_string(e.Param(4)) + ", " + std::to_string(e.Param(5)) + " times";
       },
       beep},
      {"\x1B"
       "B"sv,
       Layout::Fixed, 2, "ESC B", BeeperWords, beeps},
      {"\x10\x15"sv, Layout::Fixed, 2, "DLE NAK", BeeperWords, beeps},

      // Panel, sensors, peripheral device and settings that print nothing.
      {"\x1B"
       "c5"sv,
       Layout::Fixed, 1, "ESC c 5",
       [](const Event& e) { return std::string("panel buttons ") + (e.Param(0) & 1 ? "off" : "on"); },
       [](Model& m, const Event& e, Effect&) { m.counters_.panelButtonsOff = e.Param(0) & 1; }},
      {"\x1B"
       "c4"sv,
       Layout::Fixed, 1, "ESC c 4",
       [](const Event& e) {
         // Only bits 0 and 1 are tested: n = 2 gives "near end (2)", while n = 4 gives "none (4)".
         return std::string("paper sensors that stop printing: ") + (e.Param(0) & 3 ? "near end" : "none") +
                " (" + std::to_string(e.Param(0)) + ")";
       },
       // Bit 0 or bit 1 selects the near-end sensor; the paper end always stops.
       [](Model& m, const Event& e, Effect&) { m.counters_.nearEndStop = (e.Param(0) & 3) != 0; }},
      {"\x1B"
       "c3"sv,
       Layout::Fixed, 1, "ESC c 3",
       [](const Event& e) { return "paper sensors that signal paper end: " + std::to_string(e.Param(0)); }},
      {"\x1B="sv, Layout::Fixed, 1, "ESC =",
       [](const Event& e) {
         // Only bit 0 is read. The row has no effect, so ESC = changes no model state.
         return std::string("peripheral device ") + (e.Param(0) & 1 ? "printer on" : "printer off");
       }},
      {"\x1D(A"sv, Layout::LengthPrefixed, 0, "GS ( A",
       [](const Event&) -> std::string { return "test print (not printed)"; },
       [](Model& m, const Event&, Effect& fx) {
         // The test page is counted as not drawn, and the note is appended to the log line.
         ++m.counters_.notDrawn;
         fx.note = ": the test page is not drawn";
       }},
      {"\x1D(K"sv, Layout::LengthPrefixed, 0, "GS ( K",
       [](const Event& e) { return "print control function " + std::to_string(e.Param(2)); }},
      {"\x1D(E"sv, Layout::LengthPrefixed, 0, "GS ( E",
       [](const Event& e) { return "user setup function " + std::to_string(e.Param(2)) + " (ignored)"; }},
      {"\x1D(N"sv, Layout::LengthPrefixed, 0, "GS ( N",
       [](const Event& e) { return "character colour function " + std::to_string(e.Param(2)); }},
      // GS x n: a one-byte setting of some 80 mm printers that prints nothing.
      {"\x1Dx"sv, Layout::Fixed, 1, "GS x",
       [](const Event& e) {
         // Words only: the byte is logged and the model is unchanged.
         return "GS x " + std::to_string(e.Param(0)) + " (a setting that prints nothing)";
       }},

      // The customer display.
      {"\x1Bs"sv, Layout::Fixed, 1, "ESC s", LampWords,
       [](Model& m, const Event& e, Effect&) {
         // The comma operator sets both lamps in one statement. The lit lamp always turns the
         // other off, and unknown values leave both lamps as they were.
         const int n = e.Param(0);
         CustomerDisplay& d = m.display_;
         if (n == '1' || n == 1) d.unitPriceLamp = true, d.totalLamp = false;
         if (n == '2' || n == 2) d.totalLamp = true, d.unitPriceLamp = false;
         if (n == '0' || n == 0) d.totalLamp = d.unitPriceLamp = false;
       }},
      {"\x1BQA"sv, Layout::UntilCr, 0, "ESC Q A",
       [](const Event& e) {
         // A command cut off before its CR still shows its amount, marked "(no CR)".
         const bool cr = !e.bytes.empty() && e.bytes.back() == '\r';
         // The amount bytes are GBK and are converted to UTF-8. The effect stores the same text,
         // replacing whatever the display held.
         return "LED: show amount " + GbkToUtf8(Amount(e)) + (cr ? "" : " (no CR)");
       },
       [](Model& m, const Event& e, Effect&) { m.display_.text = GbkToUtf8(Amount(e)); }},
      {"\x0C"sv, Layout::Fixed, 0, "FF", [](const Event&) -> std::string { return "LED: clear screen"; },
       clearOrEndPage},
      {"\x18"sv, Layout::Fixed, 0, "CAN",
       [](const Event&) -> std::string { return "LED: clear cursor line"; }, clearOrEndPage},
  };
  // The table is static, so the span stays valid after the call returns.
  return kRows;
}

}  // namespace printset::vprinter
