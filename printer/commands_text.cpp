// Text and format: the lines and feeds, text styles, sizes, fonts,
// spacing, positions and Chinese character mode. One row a command: its
// bytes, name, words and effect.
#include <vector>

#include "printer/command_rows.h"
#include "printer/font.h"
#include "printer/model.h"

namespace printset::vprinter {
namespace {
using namespace std::string_view_literals;

// 0/48 off, 1/49 one dot, 2/50 two dots.
int UnderlineDots(int n) {
  // Folds the ASCII-digit forms onto the binary ones: 50 becomes 2 dots. Any other result, such as
  // 51 becoming 3, or 200, gives 0, meaning off.
  if (n >= 48) n -= 48;
  return n == 1 || n == 2 ? n : 0;
}

// Only bit 0 decides, so 1, 49 and 3 all read as on, and 0, 48 and 2 as off. The effects that test
// & 1 follow the same rule.
std::string On(int n, const char* what) { return std::string(what) + (n & 1 ? " on" : " off"); }

// Uses the same mapping as the ESC - and FS - effects, so the log agrees with the thickness the
// model keeps. For example, 50 reads "2 dots" and 51 reads "off".
std::string UnderlineWords(int n, const std::string& what) {
  const int dots = UnderlineDots(n);
  return dots ? what + " " + std::to_string(dots) + (dots == 1 ? " dot" : " dots") : what + " off";
}

// The modes of ESC ! n, or FS ! n (`chinese`), in words.
std::string PrintModeText(int n, bool chinese) {
  // The two commands place their bits differently. FS ! has double width in bit 2 and double
  // height in bit 3. ESC ! has font B in bit 0, emphasis in bit 3, double height in bit 4 and
  // double width in bit 5. Bit 7 is underline in both, and other bits are not shown. ESC ! 0x38
  // reads "emphasised, double height, double width".
  std::vector<std::string> parts;
  if (chinese) {
    if (n & 0x04) parts.push_back("double width");
    if (n & 0x08) parts.push_back("double height");
    if (n & 0x80) parts.push_back("underline");
  } else {
    if (n & 0x01) parts.push_back("font B");
    if (n & 0x08) parts.push_back("emphasised");
    if (n & 0x10) parts.push_back("double height");
    if (n & 0x20) parts.push_back("double width");
    if (n & 0x80) parts.push_back("underline");
  }
  if (parts.empty()) return "normal";
  std::string out;
  // The first part gets no separator because out is still empty.
  for (const auto& p : parts) out += (out.empty() ? "" : ", ") + p;
  return out;
}

// Font B for 1/49 and 2/50 (font C prints as B); the same for 90° rotation.
bool OneOrTwo(int n) { return n == 1 || n == 49 || n == 2 || n == 50; }

// The stops of ESC D: each beyond the one before it, or the list ends.
std::string TabStopWords(const Event& e) {
  // The loop stops one byte short of the end, so the NUL that ends the command is not listed. An
  // ESC D with only its NUL reads as cleared.
  std::string stops;
  for (size_t i = e.PrefixLength(); i + 1 < e.bytes.size(); ++i)
    stops += (stops.empty() ? "" : ", ") + std::to_string(static_cast<uint8_t>(e.bytes[i]));
  return stops.empty() ? "tab stops cleared" : "tab stops at columns " + stops;
}

std::string FontWords(int n) {
  // ASCII-digit forms are folded too, so 50 reads "font 2".
  if (n == 0 || n == 48) return "font A (12 × 24)";
  if (n == 1 || n == 49) return "font B (9 × 17)";
  return "font " + std::to_string(n >= 48 ? n - 48 : n) + " (printed as font B)";
}

std::string JustifyWords(int n) {
  switch (n) {
    case 0:
    case 48:
      return "justification left";
    case 1:
    case 49:
      return "justification centre";
    case 2:
    case 50:
      return "justification right";
    default:
      // A value outside both forms is shown in hex. The ESC a effect then leaves the justification
      // as it was.
      return "justification: unknown value 0x" + Hex2(n);
  }
}
}  // namespace

// The longer effects are named lambdas kept outside the table. The table is a static array, so the
// returned span stays valid for the life of the program.
std::span<const CommandEntry> CommandRows::TextRows() {
  // Effects too long for their rows.
  static constexpr auto printMode = [](Model& m, const Event& e, Effect&) {
    const int n = e.Param(0);
    // Every mode here is set from its bit, so a mode whose bit is clear is turned off, not left as
    // it was.
    m.modes_.fontB = n & 0x01;
    m.modes_.emphasised = n & 0x08;
    m.modes_.doubleHeight = n & 0x10;
    m.modes_.doubleWidth = n & 0x20;
    m.modes_.underline = n & 0x80;
    // The multipliers are rewritten as well. After GS ! 0x33, an ESC ! 0x20 leaves width 2 and
    // height 1. A 2-dot underline from ESC - becomes 1 dot, or 0 if bit 7 is clear.
    m.std_.widthMul = m.modes_.doubleWidth ? 2 : 1;
    m.std_.heightMul = m.modes_.doubleHeight ? 2 : 1;
    m.std_.underline = m.modes_.underline ? 1 : 0;
  };
  static constexpr auto tab = [](Model& m, const Event&, Effect&) {
    // A column is the glyph width plus the character spacing, times the width multiplier. Font B
    // counts if either the mode or the small-font setting chose it. Taking a 12-dot font A with
    // spacing 0 and double width, a column is 24 dots, so stop 8 lies at x 192.
    const bool fontB = m.modes_.fontB || m.settings_.smallFont == 1;
    const int column = ((fontB ? kFontBWidth : kFontAWidth) + m.std_.charSpacing) * m.std_.widthMul;
    // tabStops keeps the stops ascending, so the first stop right of lineX_ is the nearest one. If
    // no stop lies right of the current position, HT does nothing.
    for (int stop : m.std_.tabs)
      if (stop * column > m.lineX_) {
        m.MoveTo(stop * column);
        break;
      }
  };
  static constexpr auto tabStops = [](Model& m, const Event& e, Effect&) {
    // The stops are cleared before any byte is read, so an ESC D with only its NUL leaves no
    // stops. As in TabStopWords, the last byte is never read as a stop.
    m.std_.tabs.clear();
    for (size_t i = e.PrefixLength(); i + 1 < e.bytes.size(); ++i) {
      // The byte is read as unsigned, so stops above 127 stay positive.
      const int stop = static_cast<uint8_t>(e.bytes[i]);
      // Each stop lies beyond the one before it, or the list ends.
      if (!m.std_.tabs.empty() && stop <= m.std_.tabs.back()) break;
      m.std_.tabs.push_back(stop);
    }
  };
  static constexpr auto chineseMode = [](Model& m, const Event& e, Effect&) {
    const int n = e.Param(0);
    // As with ESC !, each mode is set from its bit and the multipliers follow it. FS ! only gives
    // ×1 or ×2, and it changes neither the non-Chinese sizes nor the hanzi underline thickness.
    m.modes_.hanziDoubleWidth = n & 0x04;
    m.modes_.hanziDoubleHeight = n & 0x08;
    m.std_.hanziWidthMul = m.modes_.hanziDoubleWidth ? 2 : 1;
    m.std_.hanziHeightMul = m.modes_.hanziDoubleHeight ? 2 : 1;
    m.modes_.hanziUnderline = n & 0x80;
  };
  static constexpr auto size = [](Model& m, const Event& e, Effect&) {
    const int n = e.Param(0);
    // Bits 4–6 hold the width minus 1 and bits 0–2 the height minus 1; bits 3 and 7 are dropped.
    // 0x11 gives 2 × 2 and 0x70 gives 8 × 1. GS ! sets the Chinese multipliers too.
    m.std_.widthMul = m.std_.hanziWidthMul = (n >> 4 & 7) + 1;
    m.std_.heightMul = m.std_.hanziHeightMul = (n & 7) + 1;
    // Any multiplier above 1 sets the double flag, so a later ESC ! rewrites the sizes from its
    // own bits.
    m.modes_.doubleWidth = m.std_.widthMul > 1;
    m.modes_.doubleHeight = m.std_.heightMul > 1;
  };

  static constexpr CommandEntry kRows[] = {
      // Lines and feeds.
      {"\x01"sv, Layout::Fixed, 0, "SOH", [](const Event&) -> std::string { return "SOH (ignored)"; }},
      {"\x0A"sv, Layout::Fixed, 0, "LF", [](const Event&) -> std::string { return "print and line feed"; },
       [](Model& m, const Event&, Effect&) { m.PrintLine(); }},
      {"\x0D"sv, Layout::Fixed, 0, "CR", [](const Event&) -> std::string { return "carriage return"; },
       [](Model& m, const Event&, Effect&) {
         // CR prints the line only when the automatic line feed setting (vendor 1F 1B 1F 58) is 1;
         // otherwise it changes nothing.
         if (m.settings_.autoLineFeed == 1) m.PrintLine();
       }},
      {"\x1B"
       "d"sv,
       Layout::Fixed, 1, "ESC d",
       [](const Event& e) { return "print and feed " + std::to_string(e.Param(0)) + " lines"; },
       [](Model& m, const Event& e, Effect&) {
         m.PrintLine(false);
         // The feed is n times the current line spacing, so ESC d 3 with a spacing of 30 feeds 90
         // units.
         m.paper_.Feed(e.Param(0) * m.modes_.lineSpacing);
       }},
      {"\x1BJ"sv, Layout::Fixed, 1, "ESC J",
       [](const Event& e) { return "print and feed " + std::to_string(e.Param(0)) + " units"; },
       [](Model& m, const Event& e, Effect&) { m.PrintLine(true, e.Param(0)); }},
      {"\x1B"
       "e"sv,
       Layout::Fixed, 1, "ESC e",
       [](const Event& e) {
         return "print and feed back " + std::to_string(e.Param(0)) + " lines (the roll does not go back)";
       },
       [](Model& m, const Event&, Effect& fx) {
         // The line still prints, but no backward motion is made. The count in notDrawn records
         // this, and the note is added to the command's words.
         m.PrintLine(false);
         ++m.counters_.notDrawn;
         fx.note = ": feeding back is not drawn";
       }},
      {"\x1B"
       "3"sv,
       Layout::Fixed, 1, "ESC 3",
       [](const Event& e) { return "line spacing " + std::to_string(e.Param(0)) + " units"; },
       [](Model& m, const Event& e, Effect&) { m.modes_.lineSpacing = e.Param(0); }},
      {"\x1B"
       "2"sv,
       Layout::Fixed, 0, "ESC 2",
       [](const Event&) -> std::string { return "line spacing default (30 dots)"; },
       [](Model& m, const Event&, Effect&) { m.modes_.lineSpacing = 30; }},
      {"\x1B@"sv, Layout::Fixed, 0, "ESC @", [](const Event&) -> std::string { return "initialise printer"; },
       [](Model& m, const Event&, Effect&) {
         m.Initialise();
         // The text display state is emptied after the model's own reset.
         m.display_ = {};
       }},

      // Styles and sizes.
      {"\x1B!"sv, Layout::Fixed, 1, "ESC !",
       [](const Event& e) { return "print mode: " + PrintModeText(e.Param(0), false); }, printMode},
      {"\x1D!"sv, Layout::Fixed, 1, "GS !",
       [](const Event& e) {
         const int n = e.Param(0);
         return "character size " + std::to_string((n >> 4 & 7) + 1) + " × " + std::to_string((n & 7) + 1);
       },
       size},
      {"\x1B-"sv, Layout::Fixed, 1, "ESC -",
       [](const Event& e) { return UnderlineWords(e.Param(0), "underline"); },
       [](Model& m, const Event& e, Effect&) {
         // The thickness and the flag are set together, so the flag is true for 1 or 2 dots and
         // false otherwise.
         m.std_.underline = UnderlineDots(e.Param(0));
         m.modes_.underline = m.std_.underline > 0;
       }},
      {"\x1B"
       "E"sv,
       Layout::Fixed, 1, "ESC E", [](const Event& e) { return On(e.Param(0), "emphasised"); },
       [](Model& m, const Event& e, Effect&) { m.modes_.emphasised = e.Param(0) & 1; }},
      {"\x1BG"sv, Layout::Fixed, 1, "ESC G", [](const Event& e) { return On(e.Param(0), "double-strike"); },
       [](Model& m, const Event& e, Effect&) { m.std_.doubleStrike = e.Param(0) & 1; }},
      {"\x1B"
       "4"sv,
       Layout::Fixed, 1, "ESC 4", [](const Event& e) { return On(e.Param(0), "italic"); },
       [](Model& m, const Event& e, Effect&) { m.std_.italic = e.Param(0) & 1; }},
      {"\x1D"
       "B"sv,
       Layout::Fixed, 1, "GS B", [](const Event& e) { return On(e.Param(0), "reverse printing"); },
       [](Model& m, const Event& e, Effect&) { m.std_.reverse = e.Param(0) & 1; }},
      {"\x1BM"sv, Layout::Fixed, 1, "ESC M", [](const Event& e) { return FontWords(e.Param(0)); },
       [](Model& m, const Event& e, Effect&) { m.modes_.fontB = OneOrTwo(e.Param(0)); }},
      {"\x1BV"sv, Layout::Fixed, 1, "ESC V",
       [](const Event& e) { return std::string("90° rotation ") + (OneOrTwo(e.Param(0)) ? "on" : "off"); },
       [](Model& m, const Event& e, Effect&) { m.std_.rotate90 = OneOrTwo(e.Param(0)); }},
      {"\x1B{"sv, Layout::Fixed, 1, "ESC {",
       [](const Event& e) { return std::string("upside-down printing ") + (e.Param(0) & 1 ? "on" : "off"); },
       [](Model& m, const Event& e, Effect&) { m.modes_.upsideDown = e.Param(0) & 1; }},
      {"\x1Br"sv, Layout::Fixed, 1, "ESC r",
       [](const Event& e) { return std::string("print colour ") + (e.Param(0) & 1 ? "2" : "1"); },
       [](Model& m, const Event& e, Effect&) { m.modes_.colour = e.Param(0) & 1 ? 2 : 1; }},
      {"\x1BU"sv, Layout::Fixed, 1, "ESC U",
       [](const Event& e) {
         return std::string("unidirectional printing ") + (e.Param(0) & 1 ? "on" : "off");
       },
       [](Model& m, const Event& e, Effect&) { m.modes_.unidirectional = e.Param(0) & 1; }},
      {"\x1D"
       "b"sv,
       Layout::Fixed, 1, "GS b", [](const Event& e) { return On(e.Param(0), "smoothing"); }},
      {"\x1B%"sv, Layout::Fixed, 1, "ESC %",
       [](const Event& e) {
         return On(e.Param(0), "user-defined characters") + " (the built-in set prints)";
       }},
      {"\x1B?"sv, Layout::Fixed, 1, "ESC ?",
       [](const Event& e) { return "cancel user-defined character " + std::to_string(e.Param(0)); }},

      // Spacing, positions and the print area.
      {"\x1B "sv, Layout::Fixed, 1, "ESC SP",
       [](const Event& e) { return "character spacing " + std::to_string(e.Param(0)) + " dots"; },
       [](Model& m, const Event& e, Effect&) { m.std_.charSpacing = e.Param(0); }},
      {"\x1B"
       "a"sv,
       Layout::Fixed, 1, "ESC a", [](const Event& e) { return JustifyWords(e.Param(0)); },
       [](Model& m, const Event& e, Effect&) {
         // ASCII digits are folded first, so 49 centres. Any value outside 0–2 after folding, such
         // as 3 or 51, leaves the justification unchanged.
         const int n = e.Param(0) >= 48 ? e.Param(0) - 48 : e.Param(0);
         if (n >= 0 && n <= 2) m.modes_.justification = n;
       }},
      {"\x09"sv, Layout::Fixed, 0, "HT", [](const Event&) -> std::string { return "horizontal tab"; }, tab},
      {"\x1B"
       "D"sv,
       Layout::UntilNul, 0, "ESC D", TabStopWords, tabStops},
      {"\x1B$"sv, Layout::Fixed, 2, "ESC $",
       [](const Event& e) { return "absolute print position " + std::to_string(Word(e)) + " dots"; },
       [](Model& m, const Event& e, Effect&) { m.MoveTo(Word(e)); }},
      {"\x1B\\"sv, Layout::Fixed, 2, "ESC \\",
       [](const Event& e) {
         // The word is read as a signed 16-bit value, so values of 0x8000 and above move left:
         // 65526 becomes −10. The effect adds the same value to lineX_.
         const int v = static_cast<int16_t>(Word(e));
         return "relative print position " + std::string(v >= 0 ? "+" : "") + std::to_string(v) + " dots";
       },
       [](Model& m, const Event& e, Effect&) { m.MoveTo(m.lineX_ + static_cast<int16_t>(Word(e))); }},
      {"\x1DL"sv, Layout::Fixed, 2, "GS L",
       [](const Event& e) { return "left margin " + std::to_string(Word(e)) + " dots"; },
       [](Model& m, const Event& e, Effect&) { m.std_.leftMargin = Word(e); }},
      {"\x1DW"sv, Layout::Fixed, 2, "GS W",
       [](const Event& e) { return "print area width " + std::to_string(Word(e)) + " dots"; },
       [](Model& m, const Event& e, Effect&) { m.std_.areaWidth = Word(e); }},
      {"\x1DP"sv, Layout::Fixed, 2, "GS P",
       [](const Event&
              e) { return "motion units " + std::to_string(e.Param(0)) + " × " + std::to_string(e.Param(1)); }},

      // Chinese characters.
      {"\x1C&"sv, Layout::Fixed, 0, "FS &",
       [](const Event&) -> std::string { return "Chinese character mode on"; },
       [](Model& m, const Event&, Effect&) { m.modes_.chinese = true; }},
      {"\x1C."sv, Layout::Fixed, 0, "FS .",
       [](const Event&) -> std::string { return "Chinese character mode off"; },
       [](Model& m, const Event&, Effect&) { m.modes_.chinese = false; }},
      {"\x1C!"sv, Layout::Fixed, 1, "FS !",
       [](const Event& e) { return "Chinese print mode: " + PrintModeText(e.Param(0), true); }, chineseMode},
      {"\x1CS"sv, Layout::Fixed, 2, "FS S",
       [](const Event& e) {
         return "Chinese character spacing: left " + std::to_string(e.Param(0)) + ", right " +
                std::to_string(e.Param(1));
       },
       [](Model& m, const Event& e, Effect&) {
         // The two bytes are stored as they are, with no range check here.
         m.modes_.hanziLeft = e.Param(0);
         m.modes_.hanziRight = e.Param(1);
       }},
      {"\x1C-"sv, Layout::Fixed, 1, "FS -",
       [](const Event& e) { return UnderlineWords(e.Param(0), "Chinese character underline"); },
       [](Model& m, const Event& e, Effect&) { m.std_.hanziUnderline = UnderlineDots(e.Param(0)); }},
      {"\x1CW"sv, Layout::Fixed, 1, "FS W",
       [](const Event& e) { return On(e.Param(0), "Chinese character quadruple size"); },
       [](Model& m, const Event& e, Effect&) {
         const int n = e.Param(0);
         // Bit 0 sets double width and double height together. It overrides what FS ! or GS ! set,
         // but only for the Chinese multipliers.
         m.modes_.hanziDoubleWidth = m.modes_.hanziDoubleHeight = n & 1;
         m.std_.hanziWidthMul = m.std_.hanziHeightMul = n & 1 ? 2 : 1;
       }},
  };
  return kRows;
}

}  // namespace printset::vprinter
