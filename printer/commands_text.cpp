// Text commands: styles, sizes, fonts, spacing, positions and feeds.
#include <algorithm>

#include "printer/font.h"
#include "printer/model.h"

namespace printset::vprinter {
namespace {
using namespace std::string_view_literals;

enum Code : uint8_t {
  kTab,
  kCharSpacing,
  kUnderline,
  kDefaultSpacing,
  kItalic,
  kTabStops,
  kEmphasised,
  kDoubleStrike,
  kFeedUnits,
  kFont,
  kRotate,
  kAbsolute,
  kRelative,
  kReverseFeed,
  kSize,
  kReverse,
  kLeftMargin,
  kAreaWidth,
  kMotionUnits,
  kSmoothing,
  kHanziUnderline,
  kHanziQuad,
  kUserSet,
  kCancelUser,
};

std::string Describe(const Event& e);

constexpr CommandEntry kCommands[] = {
    {"\x09"sv, Layout::Fixed, 0, Op::Standard, "HT", Group::Text, kTab, Describe},
    {"\x1B "sv, Layout::Fixed, 1, Op::Standard, "ESC SP", Group::Text, kCharSpacing, Describe},
    {"\x1B-"sv, Layout::Fixed, 1, Op::Standard, "ESC -", Group::Text, kUnderline, Describe},
    {"\x1B"
     "2"sv,
     Layout::Fixed, 0, Op::Standard, "ESC 2", Group::Text, kDefaultSpacing, Describe},
    {"\x1B"
     "4"sv,
     Layout::Fixed, 1, Op::Standard, "ESC 4", Group::Text, kItalic, Describe},
    {"\x1B"
     "D"sv,
     Layout::UntilNul, 0, Op::Standard, "ESC D", Group::Text, kTabStops, Describe},
    {"\x1B"
     "E"sv,
     Layout::Fixed, 1, Op::Standard, "ESC E", Group::Text, kEmphasised, Describe},
    {"\x1BG"sv, Layout::Fixed, 1, Op::Standard, "ESC G", Group::Text, kDoubleStrike, Describe},
    {"\x1BJ"sv, Layout::Fixed, 1, Op::Standard, "ESC J", Group::Text, kFeedUnits, Describe},
    {"\x1BM"sv, Layout::Fixed, 1, Op::Standard, "ESC M", Group::Text, kFont, Describe},
    {"\x1BV"sv, Layout::Fixed, 1, Op::Standard, "ESC V", Group::Text, kRotate, Describe},
    {"\x1B$"sv, Layout::Fixed, 2, Op::Standard, "ESC $", Group::Text, kAbsolute, Describe},
    {"\x1B\\"sv, Layout::Fixed, 2, Op::Standard, "ESC \\", Group::Text, kRelative, Describe},
    {"\x1B"
     "e"sv,
     Layout::Fixed, 1, Op::Standard, "ESC e", Group::Text, kReverseFeed, Describe},
    {"\x1D!"sv, Layout::Fixed, 1, Op::Standard, "GS !", Group::Text, kSize, Describe},
    {"\x1D"
     "B"sv,
     Layout::Fixed, 1, Op::Standard, "GS B", Group::Text, kReverse, Describe},
    {"\x1DL"sv, Layout::Fixed, 2, Op::Standard, "GS L", Group::Text, kLeftMargin, Describe},
    {"\x1DW"sv, Layout::Fixed, 2, Op::Standard, "GS W", Group::Text, kAreaWidth, Describe},
    {"\x1DP"sv, Layout::Fixed, 2, Op::Standard, "GS P", Group::Text, kMotionUnits, Describe},
    {"\x1D"
     "b"sv,
     Layout::Fixed, 1, Op::Standard, "GS b", Group::Text, kSmoothing, Describe},
    {"\x1C-"sv, Layout::Fixed, 1, Op::Standard, "FS -", Group::Text, kHanziUnderline, Describe},
    {"\x1CW"sv, Layout::Fixed, 1, Op::Standard, "FS W", Group::Text, kHanziQuad, Describe},
    {"\x1B%"sv, Layout::Fixed, 1, Op::Standard, "ESC %", Group::Text, kUserSet, Describe},
    {"\x1B?"sv, Layout::Fixed, 1, Op::Standard, "ESC ?", Group::Text, kCancelUser, Describe},
};

// 0/48 off, 1/49 one dot, 2/50 two dots.
int UnderlineDots(int n) {
  if (n >= 48) n -= 48;
  return n == 1 || n == 2 ? n : 0;
}

std::string On(int n, const char* what) { return std::string(what) + (n & 1 ? " on" : " off"); }

int Word(const Event& e) { return e.Param(0) + 256 * e.Param(1); }

std::string Describe(const Event& e) {
  const int n = e.Param(0);
  switch (e.command->code) {
    case kTab:
      return "horizontal tab";
    case kCharSpacing:
      return "character spacing " + std::to_string(n) + " dots";
    case kUnderline:
    case kHanziUnderline: {
      const std::string what = e.command->code == kUnderline ? "underline" : "Chinese character underline";
      const int dots = UnderlineDots(n);
      return dots ? what + " " + std::to_string(dots) + (dots == 1 ? " dot" : " dots") : what + " off";
    }
    case kDefaultSpacing:
      return "line spacing default (30 dots)";
    case kItalic:
      return On(n, "italic");
    case kTabStops: {
      std::string stops;
      for (size_t i = e.PrefixLength(); i + 1 < e.bytes.size(); ++i)
        stops += (stops.empty() ? "" : ", ") + std::to_string(static_cast<uint8_t>(e.bytes[i]));
      return stops.empty() ? "tab stops cleared" : "tab stops at columns " + stops;
    }
    case kEmphasised:
      return On(n, "emphasised");
    case kDoubleStrike:
      return On(n, "double-strike");
    case kFeedUnits:
      return "print and feed " + std::to_string(n) + " units";
    case kFont:
      if (n == 0 || n == 48) return "font A (12 × 24)";
      if (n == 1 || n == 49) return "font B (9 × 17)";
      return "font " + std::to_string(n >= 48 ? n - 48 : n) + " (printed as font B)";
    case kRotate:
      return std::string("90° rotation ") + (n == 1 || n == 49 || n == 2 || n == 50 ? "on" : "off");
    case kAbsolute:
      return "absolute print position " + std::to_string(Word(e)) + " dots";
    case kRelative: {
      const int v = static_cast<int16_t>(Word(e));
      return "relative print position " + std::string(v >= 0 ? "+" : "") + std::to_string(v) + " dots";
    }
    case kReverseFeed:
      return "print and feed back " + std::to_string(n) + " lines (the roll does not go back)";
    case kSize:
      return "character size " + std::to_string((n >> 4 & 7) + 1) + " × " + std::to_string((n & 7) + 1);
    case kReverse:
      return On(n, "reverse printing");
    case kLeftMargin:
      return "left margin " + std::to_string(Word(e)) + " dots";
    case kAreaWidth:
      return "print area width " + std::to_string(Word(e)) + " dots";
    case kMotionUnits:
      return "motion units " + std::to_string(n) + " × " + std::to_string(e.Param(1));
    case kSmoothing:
      return On(n, "smoothing");
    case kHanziQuad:
      return On(n, "Chinese character quadruple size");
    case kUserSet:
      return On(n, "user-defined characters") + " (the built-in set prints)";
    case kCancelUser:
      return "cancel user-defined character " + std::to_string(n);
  }
  return e.command->name;
}
}  // namespace

std::span<const CommandEntry> TextCommands() { return kCommands; }

void Model::ApplyStandard(const Event& e, Effect& fx) {
  switch (e.command->group) {
    case Group::Text:
      ApplyText(e, fx);
      break;
    case Group::Characters:
      ApplyCharacters(e);
      break;
    case Group::Barcodes:
      ApplyBarcode(e, fx);
      break;
    case Group::Graphics:
      ApplyGraphics(e, fx);
      break;
    case Group::Devices:
      ApplyDevice(e, fx);
      break;
    case Group::Page:
      ApplyPage(e, fx);
      break;
    case Group::Core:
      break;
  }
}

void Model::ApplyText(const Event& e, Effect& fx) {
  const int n = e.Param(0);
  switch (e.command->code) {
    case kTab: {
      const bool fontB = modes_.fontB || settings_.smallFont == 1;
      const int column = ((fontB ? kFontBWidth : kFontAWidth) + std_.charSpacing) * std_.widthMul;
      for (int stop : std_.tabs)
        if (stop * column > lineX_) {
          MoveTo(stop * column);
          break;
        }
      break;
    }
    case kCharSpacing:
      std_.charSpacing = n;
      break;
    case kUnderline:
      std_.underline = UnderlineDots(n);
      modes_.underline = std_.underline > 0;
      break;
    case kDefaultSpacing:
      modes_.lineSpacing = 30;
      break;
    case kItalic:
      std_.italic = n & 1;
      break;
    case kTabStops:
      std_.tabs.clear();
      for (size_t i = e.PrefixLength(); i + 1 < e.bytes.size(); ++i) {
        const int stop = static_cast<uint8_t>(e.bytes[i]);
        // Each stop lies beyond the one before it, or the list ends.
        if (!std_.tabs.empty() && stop <= std_.tabs.back()) break;
        std_.tabs.push_back(stop);
      }
      break;
    case kEmphasised:
      modes_.emphasised = n & 1;
      break;
    case kDoubleStrike:
      std_.doubleStrike = n & 1;
      break;
    case kFeedUnits:
      PrintLine(true, n);
      break;
    case kFont:
      modes_.fontB = n == 1 || n == 49 || n == 2 || n == 50;
      break;
    case kRotate:
      std_.rotate90 = n == 1 || n == 49 || n == 2 || n == 50;
      break;
    case kAbsolute:
      MoveTo(Word(e));
      break;
    case kRelative:
      MoveTo(lineX_ + static_cast<int16_t>(Word(e)));
      break;
    case kReverseFeed:
      PrintLine(false);
      ++counters_.notDrawn;
      fx.note = ": feeding back is not drawn";
      break;
    case kSize:
      std_.widthMul = std_.hanziWidthMul = (n >> 4 & 7) + 1;
      std_.heightMul = std_.hanziHeightMul = (n & 7) + 1;
      modes_.doubleWidth = std_.widthMul > 1;
      modes_.doubleHeight = std_.heightMul > 1;
      break;
    case kReverse:
      std_.reverse = n & 1;
      break;
    case kLeftMargin:
      std_.leftMargin = Word(e);
      break;
    case kAreaWidth:
      std_.areaWidth = Word(e);
      break;
    case kHanziUnderline:
      std_.hanziUnderline = UnderlineDots(n);
      break;
    case kHanziQuad:
      modes_.hanziDoubleWidth = modes_.hanziDoubleHeight = n & 1;
      std_.hanziWidthMul = std_.hanziHeightMul = n & 1 ? 2 : 1;
      break;
    default:
      break;
  }
}

}  // namespace printset::vprinter
