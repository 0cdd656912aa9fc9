// What each command of the printer's own table does, in words.
#include <cstdio>
#include <vector>

#include "printer/decoder.h"
#include "printer/realtime_status.h"

namespace printset::vprinter {
namespace {
std::string Hex2(int v) {
  char s[8];
  std::snprintf(s, sizeof s, "%02X", v & 0xFF);
  return s;
}

std::string OnOff(int v, int on, int off, const char* what) {
  if (v == on) return std::string(what) + " on";
  if (v == off) return std::string(what) + " off";
  return std::string(what) + ": unknown value 0x" + Hex2(v);
}

const char* SizeMode(int m) {
  switch (m) {
    case 0:
    case 48:
      return "normal size";
    case 1:
    case 49:
      return "double width";
    case 2:
    case 50:
      return "double height";
    case 3:
    case 51:
      return "double width and height";
    default:
      return "unknown size mode";
  }
}

std::string PrintModeText(int n, bool chinese) {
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
  for (const auto& p : parts) out += (out.empty() ? "" : ", ") + p;
  return out;
}

std::string Quoted(const std::string& text, size_t maxChars = 48) {
  // Cut at a character boundary.
  size_t chars = 0, cut = text.size();
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<uint8_t>(text[i]) & 0xC0) == 0x80) continue;
    if (chars++ == maxChars) {
      cut = i;
      break;
    }
  }
  if (cut < text.size()) return "\"" + text.substr(0, cut) + "…\"";
  return "\"" + text + "\"";
}

std::string Dots(size_t w, size_t h) { return std::to_string(w) + " × " + std::to_string(h) + " dots"; }

std::string DescribeNvDefine(const Event& e) {
  const size_t images = static_cast<size_t>(e.Param(0));
  std::string out = "NV logo store: " + std::to_string(images) + (images == 1 ? " image " : " images ");
  size_t pos = e.PrefixLength() + 1;
  bool allBlank = true;
  for (size_t i = 0; i < images && pos + 4 <= e.bytes.size(); ++i) {
    auto at = [&](size_t k) { return static_cast<size_t>(static_cast<uint8_t>(e.bytes[k])); };
    const size_t x = at(pos) + 256 * at(pos + 1), y = at(pos + 2) + 256 * at(pos + 3);
    const std::string_view data = e.bytes.substr(pos + 4, x * y * 8);
    allBlank = allBlank && data.find_first_not_of('\0') == std::string_view::npos;
    out += (i ? ", " : "") + Dots(x * 8, y * 8);
    pos += 4 + x * y * 8;
  }
  if (images == 0) out += "(none)";
  if (images > 0 && allBlank) out += " (blank)";
  return out;
}
}  // namespace

std::string DescribeText(const std::string& utf8, size_t bytes) {
  return "text " + Quoted(utf8) + (bytes > 48 ? " (" + std::to_string(bytes) + " bytes)" : "");
}

std::string Describe(const Event& e) {
  auto p = [&](size_t i) { return e.Param(i); };
  switch (e.op) {
    case Op::Standard:
      return e.command->describe(e);
    case Op::Text:
      return DescribeText(GbkToUtf8(e.bytes), e.bytes.size());
    case Op::NulRun:
      return "NUL × " + std::to_string(e.bytes.size()) + " (ignored)";
    case Op::Unknown:
      return "unknown byte";
    case Op::UnknownCommand: {
      static const char* const kPrefix[] = {"ESC", "FS", "GS"};
      return std::string("unknown command ") + kPrefix[static_cast<uint8_t>(e.bytes[0]) - 0x1B] + " " +
             e.bytes[1] + " (skipped)";
    }
    case Op::Truncated:
      return std::string("truncated: ") + (e.command ? e.command->name : "command") + " cut short after " +
             std::to_string(e.bytes.size()) + (e.bytes.size() == 1 ? " byte" : " bytes");
    case Op::TooLarge:
      return std::string(e.command->name) + " asks for more than " + std::to_string(kMaxCommandBytes >> 20) +
             " MiB of data: header ignored";
    case Op::Soh:
      return "SOH (ignored)";
    case Op::LineFeed:
      return "print and line feed";
    case Op::CarriageReturn:
      return "carriage return";
    case Op::FormFeed:
      return "LED: clear screen";
    case Op::Cancel:
      return "LED: clear cursor line";
    case Op::Initialise:
      return "initialise printer";
    case Op::PrintMode:
      return "print mode: " + PrintModeText(p(0), false);
    case Op::Justify:
      switch (p(0)) {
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
          return "justification: unknown value 0x" + Hex2(p(0));
      }
    case Op::Unidirectional:
      return std::string("unidirectional printing ") + (p(0) & 1 ? "on" : "off");
    case Op::LineSpacing:
      return "line spacing " + std::to_string(p(0)) + " units";
    case Op::PrintFeedLines:
      return "print and feed " + std::to_string(p(0)) + " lines";
    case Op::DrawerPulse:
      return std::string("drawer pulse on pin ") + (p(0) & 1 ? "5" : "2") + ", on " +
             std::to_string(p(1) * 2) + " ms, off " + std::to_string(p(2) * 2) + " ms";
    case Op::UpsideDown:
      return std::string("upside-down printing ") + (p(0) & 1 ? "on" : "off");
    case Op::PrintColour:
      return std::string("print colour ") + (p(0) & 1 ? "2" : "1");
    case Op::CutOnePoint:
      // ESC m leaves three points on some cutters; a one-point cutter cuts as for ESC i.
      if (e.command && e.command->prefix == "\x1Bm") return "cut paper (partial, ESC m)";
      return "cut paper (partial, one point left)";
    case Op::StatusEscV:
      return "status query (ESC v)";
    case Op::LedLamp:
      switch (p(0)) {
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
          return "LED: unknown lamp 0x" + Hex2(p(0));
      }
    case Op::LedAmount: {
      const bool cr = !e.bytes.empty() && e.bytes.back() == '\r';
      const std::string_view text = e.bytes.substr(3, e.bytes.size() - 3 - (cr ? 1 : 0));
      return "LED: show amount " + GbkToUtf8(text) + (cr ? "" : " (no CR)");
    }
    case Op::BitImage: {
      const int m = p(0);
      const int n = p(1) + 256 * p(2);
      const char* mode = m == 0    ? "8-dot single density"
                         : m == 1  ? "8-dot double density"
                         : m == 32 ? "24-dot single density"
                         : m == 33 ? "24-dot double density"
                                   : "unknown mode, taken as 8-dot";
      return "bit image: " + std::to_string(n) + " columns, " + mode + " (m " + std::to_string(m) + ")";
    }
    case Op::ChineseOff:
      return "Chinese character mode off";
    case Op::ChineseOn:
      return "Chinese character mode on";
    case Op::ChineseSpacing:
      return "Chinese character spacing: left " + std::to_string(p(0)) + ", right " + std::to_string(p(1));
    case Op::ChineseMode:
      return "Chinese print mode: " + PrintModeText(p(0), true);
    case Op::NvPrint:
      return "NV logo print: image " + std::to_string(p(0)) + ", " + SizeMode(p(1));
    case Op::NvDefine:
      return DescribeNvDefine(e);
    case Op::Cut: {
      const int m = p(0);
      if (m == 0 || m == 48) return "cut paper (full)";
      if (m == 1 || m == 49) return "cut paper (partial)";
      if (m == 65 || m == 97) return "feed " + std::to_string(p(1)) + " units, cut paper (full)";
      if (m == 66 || m == 98) return "feed " + std::to_string(p(1)) + " units, cut paper (partial)";
      if (m == 103) return "reserve full cut after feeding " + std::to_string(p(1)) + " units";
      if (m == 104) return "reserve partial cut after feeding " + std::to_string(p(1)) + " units";
      return "cut paper: unknown mode 0x" + Hex2(m);
    }
    case Op::RasterImage: {
      const size_t x = static_cast<size_t>(p(1) + 256 * p(2)), y = static_cast<size_t>(p(3) + 256 * p(4));
      return "raster image: " + Dots(x * 8, y) + ", " + SizeMode(p(0));
    }
    case Op::DownloadDefine:
      return "downloaded image define: " + Dots(static_cast<size_t>(p(0)) * 8, static_cast<size_t>(p(1)) * 8);
    case Op::DownloadPrint:
      return std::string("downloaded image print: ") + SizeMode(p(0));
    case Op::BlackMarkOffset: {
      const int len = p(0) + 256 * p(1);
      if (len != 4) return "GS ( F with " + std::to_string(len) + " parameter bytes (ignored)";
      const int a = p(2), m = p(3);
      const int units = p(4) + 256 * p(5);
      const char* where = a == 1 ? "print start" : a == 2 ? "cut/tear position" : "unknown position";
      char mm[32];
      std::snprintf(mm, sizeof mm, "%.2f", units * kMotionUnitMm);
      return std::string("black-mark ") + where + (m == 1 ? " -" : " +") + std::to_string(units) + " units " +
             (m == 1 ? "backward" : "forward") + " (" + mm + " mm)";
    }
    case Op::FeedToMark:
      return "feed to the next black-mark print start";
    case Op::MarkPrefix:
      return "prefix 1D 54 (no parameter)";
    case Op::StatusDleEot:
    case Op::Identity:
    case Op::AutoStatusBack:
    case Op::RecoveryRequest:
      return DescribeStatusCommand(e);
    case Op::Beeper:
      return "beeper: " + std::to_string(p(0)) + " beeps, time " + std::to_string(p(1));
    case Op::Speed: {
      std::string out = p(0) == 0x55   ? "print speed 250 mm/s"
                        : p(0) == 0x33 ? "print speed 300 mm/s"
                                       : "print speed: unknown value 0x" + Hex2(p(0));
      if (p(1) != 0x0D) out += " (ends 0x" + Hex2(p(1)) + ", not CR)";
      return out;
    }
    case Op::AutoDisconnect:
      if (p(0) == 0x55 && p(1) == 0x55) return "auto disconnect mode off";
      return "auto disconnect mode: unknown value 0x" + Hex2(p(0)) + " 0x" + Hex2(p(1));
    case Op::PrintH:
      return "print H";
    case Op::HParameter:
      return "H parameter T = " + std::to_string(p(0));
    case Op::CodePage:
      return "code page t = " + std::to_string(p(0));
    case Op::BaudRate: {
      static const char* const kRates[] = {"4800", "9600", "19200", "38400", "57600", "115200", "2400"};
      if (p(0) < 7)
        return std::string("serial baud rate ") + kRates[p(0)] + " bps (code " + std::to_string(p(0)) + ")";
      return "serial baud rate: unknown code " + std::to_string(p(0));
    }
    case Op::Density:
      if (p(0) == 0x33) return "print density light";
      if (p(0) == 0x55) return "print density normal";
      if (p(0) == 0x77) return "print density dark";
      return "print density: unknown value 0x" + Hex2(p(0));
    case Op::AutoLineFeed:
      return OnOff(p(0), 0x22, 0x11, "automatic line feed");
    case Op::Buzzer:
      return OnOff(p(0), 0x08, 0x06, "buzzer");
    case Op::Reprint:
      return OnOff(p(0), 0x55, 0x33, "reprint");
    case Op::Emulation:
      if (p(0) == 0x55) return "emulation EPSON ESC/POS";
      if (p(0) == 0x33) return "emulation STAR(Line/T)";
      return "emulation: unknown value 0x" + Hex2(p(0));
    case Op::SmallFont:
      return OnOff(p(0), 0xAA, 0x77, "small font 9×17");
    case Op::VendorOther:
      return "configuration command 0x" + Hex2(p(0)) + " (unknown form)";
  }
  return "?";
}

}  // namespace printset::vprinter
