#include "printer/decoder.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <vector>

namespace printset::vprinter {
namespace {
using namespace std::string_view_literals;

constexpr CommandEntry kTable[] = {
    {"\x01"sv, Layout::Fixed, 0, Op::Soh, "SOH"},
    {"\x0A"sv, Layout::Fixed, 0, Op::LineFeed, "LF"},
    {"\x0D"sv, Layout::Fixed, 0, Op::CarriageReturn, "CR"},
    {"\x0C"sv, Layout::Fixed, 0, Op::FormFeed, "FF"},
    {"\x18"sv, Layout::Fixed, 0, Op::Cancel, "CAN"},
    {"\x1B@"sv, Layout::Fixed, 0, Op::Initialise, "ESC @"},
    {"\x1B!"sv, Layout::Fixed, 1, Op::PrintMode, "ESC !"},
    {"\x1B"
     "a"sv,
     Layout::Fixed, 1, Op::Justify, "ESC a"},
    {"\x1BU"sv, Layout::Fixed, 1, Op::Unidirectional, "ESC U"},
    {"\x1B"
     "3"sv,
     Layout::Fixed, 1, Op::LineSpacing, "ESC 3"},
    {"\x1B"
     "d"sv,
     Layout::Fixed, 1, Op::PrintFeedLines, "ESC d"},
    {"\x1Bp"sv, Layout::Fixed, 3, Op::DrawerPulse, "ESC p"},
    {"\x1B{"sv, Layout::Fixed, 1, Op::UpsideDown, "ESC {"},
    {"\x1Br"sv, Layout::Fixed, 1, Op::PrintColour, "ESC r"},
    {"\x1Bi"sv, Layout::Fixed, 0, Op::CutOnePoint, "ESC i"},
    {"\x1Bv"sv, Layout::Fixed, 0, Op::StatusEscV, "ESC v"},
    {"\x1Bs"sv, Layout::Fixed, 1, Op::LedLamp, "ESC s"},
    {"\x1BQA"sv, Layout::UntilCr, 0, Op::LedAmount, "ESC Q A"},
    {"\x1B*"sv, Layout::BitImage, 0, Op::BitImage, "ESC *"},
    {"\x1C."sv, Layout::Fixed, 0, Op::ChineseOff, "FS ."},
    {"\x1C&"sv, Layout::Fixed, 0, Op::ChineseOn, "FS &"},
    {"\x1CS"sv, Layout::Fixed, 2, Op::ChineseSpacing, "FS S"},
    {"\x1C!"sv, Layout::Fixed, 1, Op::ChineseMode, "FS !"},
    {"\x1Cp"sv, Layout::Fixed, 2, Op::NvPrint, "FS p"},
    {"\x1Cq"sv, Layout::NvDefine, 0, Op::NvDefine, "FS q"},
    {"\x1DV"sv, Layout::Cut, 0, Op::Cut, "GS V"},
    {"\x1Dv0"sv, Layout::Raster, 0, Op::RasterImage, "GS v 0"},
    {"\x1D*"sv, Layout::DownloadDefine, 0, Op::DownloadDefine, "GS *"},
    {"\x1D/"sv, Layout::Fixed, 1, Op::DownloadPrint, "GS /"},
    {"\x1D(F"sv, Layout::LengthPrefixed, 0, Op::BlackMarkOffset, "GS ( F"},
    {"\x1D\x0C"sv, Layout::Fixed, 0, Op::FeedToMark, "GS FF"},
    {"\x1DT"sv, Layout::Fixed, 0, Op::MarkPrefix, "GS T"},
    {"\x10\x04"sv, Layout::Fixed, 1, Op::StatusDleEot, "DLE EOT"},
    {"\x10\x15"sv, Layout::Fixed, 2, Op::Beeper, "DLE NAK"},
    // Speed and auto-disconnect carry their value and one more byte.
    {"\x1F\x1B\x1F\x96\x01\x02\x03\x11\x12\x13"sv, Layout::Fixed, 2, Op::Speed, "1F 1B 1F 96"},
    {"\x1F\x1B\x1F\x95\x01\x02\x03\x11\x12\x13"sv, Layout::Fixed, 2, Op::AutoDisconnect, "1F 1B 1F 95"},
    {"\x1F\x1B\x1F\xFB"sv, Layout::Fixed, 0, Op::PrintH, "1F 1B 1F FB"},
    {"\x1F\x1B\x1F\xFC"sv, Layout::Fixed, 1, Op::HParameter, "1F 1B 1F FC"},
    {"\x1F\x1B\x1F\xFF"sv, Layout::Fixed, 1, Op::CodePage, "1F 1B 1F FF"},
    {"\x1F\x1B\x1F\xFD"sv, Layout::Fixed, 1, Op::BaudRate, "1F 1B 1F FD"},
    {"\x1F\x1B\x1F\x60\x04\x05\x06"sv, Layout::Fixed, 1, Op::Density, "1F 1B 1F 60"},
    {"\x1F\x1B\x1F\x58\x14\x15\x16"sv, Layout::Fixed, 1, Op::AutoLineFeed, "1F 1B 1F 58"},
    {"\x1F\x1B\x1F\x42\x65\x65\x70"sv, Layout::Fixed, 1, Op::Buzzer, "1F 1B 1F 42"},
    {"\x1F\x1B\x1F\xF4\x11\x22\x33"sv, Layout::Fixed, 1, Op::Reprint, "1F 1B 1F F4"},
    {"\x1F\x1B\x1F\xDC\x10\x11\x12\x15\x16\x17"sv, Layout::Fixed, 1, Op::Emulation, "1F 1B 1F DC"},
    {"\x1F\x1B\x1F\xE5\x09\x06\x03"sv, Layout::Fixed, 1, Op::SmallFont, "1F 1B 1F E5"},
    // Any other function byte of the family, or fixed bytes that differ.
    {"\x1F\x1B\x1F"sv, Layout::Fixed, 1, Op::VendorOther, "1F 1B 1F"},
};

// The table's entries by first byte, so a command is matched among few.
const std::array<std::vector<const CommandEntry*>, 256>& ByFirstByte() {
  static const auto index = [] {
    std::array<std::vector<const CommandEntry*>, 256> out;
    for (const CommandEntry& s : kTable) out[static_cast<uint8_t>(s.prefix[0])].push_back(&s);
    return out;
  }();
  return index;
}

bool IsText(uint8_t b) { return (b >= 0x20 && b < 0x7F) || b >= 0x80; }

struct Length {
  size_t total = 0;  // 0: more bytes are needed to tell
  size_t known = 0;  // the bytes read to tell
};

// The length of the command at the start of buf, whose prefix matched.
Length CommandLength(const CommandEntry& s, std::string_view buf) {
  const size_t p = s.prefix.size();
  const size_t n = buf.size();
  auto at = [&](size_t i) { return static_cast<size_t>(static_cast<uint8_t>(buf[i])); };
  switch (s.layout) {
    case Layout::Fixed:
      return {p + s.params, p};
    case Layout::Cut:
      if (n < p + 1) return {};
      return {at(p) == 65 || at(p) == 66 ? p + 2 : p + 1, p + 1};
    case Layout::BitImage: {
      if (n < p + 3) return {};
      const size_t m = at(p);
      const size_t per = m == 32 || m == 33 ? 3 : 1;
      return {p + 3 + (at(p + 1) + 256 * at(p + 2)) * per, p + 3};
    }
    case Layout::NvDefine: {
      if (n < p + 1) return {};
      size_t pos = p + 1;
      for (size_t i = 0, images = at(p); i < images; ++i) {
        if (n < pos + 4) return {};
        pos += 4 + (at(pos) + 256 * at(pos + 1)) * (at(pos + 2) + 256 * at(pos + 3)) * 8;
        if (pos > kMaxCommandBytes) return {pos, p + 1};
      }
      return {pos, p + 1};
    }
    case Layout::DownloadDefine:
      if (n < p + 2) return {};
      return {p + 2 + at(p) * at(p + 1) * 8, p + 2};
    case Layout::Raster:
      if (n < p + 5) return {};
      return {p + 5 + (at(p + 1) + 256 * at(p + 2)) * (at(p + 3) + 256 * at(p + 4)), p + 5};
    case Layout::LengthPrefixed:
      if (n < p + 2) return {};
      return {p + 2 + at(p) + 256 * at(p + 1), p + 2};
    case Layout::UntilCr: {
      const size_t cr = buf.find('\r', p);
      if (cr != std::string_view::npos && cr < p + kMaxUntilCr) return {cr + 1, cr + 1};
      if (n >= p + kMaxUntilCr) return {p + kMaxUntilCr, p + kMaxUntilCr};
      return {};
    }
  }
  return {p, p};
}
}  // namespace

std::span<const CommandEntry> CommandTable() { return kTable; }

void Decoder::Feed(std::string_view chunk, const Sink& sink) {
  if (pending_.empty()) {
    const size_t used = Parse(chunk, offset_, false, sink);
    offset_ += used;
    pending_.assign(chunk.substr(used));
    return;
  }
  pending_.append(chunk);
  const size_t used = Parse(pending_, offset_, false, sink);
  offset_ += used;
  pending_.erase(0, used);
}

void Decoder::Finish(const Sink& sink) {
  Parse(pending_, offset_, true, sink);
  pending_.clear();
  offset_ = 0;
}

size_t Decoder::Parse(std::string_view buf, size_t base, bool final, const Sink& sink) {
  const size_t n = buf.size();
  size_t pos = 0;
  while (pos < n) {
    const uint8_t b = static_cast<uint8_t>(buf[pos]);
    Event e;
    e.offset = base + pos;
    if (b == 0 || IsText(b)) {
      // A run goes on until another kind of byte; its end must be seen,
      // or the same bytes in other chunks would cut it elsewhere.
      const bool nul = b == 0;
      size_t end = pos + 1;
      while (end < n && end - pos < kMaxRun) {
        const uint8_t c = static_cast<uint8_t>(buf[end]);
        if (nul ? c != 0 : !IsText(c)) break;
        ++end;
      }
      if (end == n && end - pos < kMaxRun && !final) break;
      e.op = nul ? Op::NulRun : Op::Text;
      e.bytes = buf.substr(pos, end - pos);
      sink(e);
      pos = end;
      continue;
    }
    const CommandEntry* best = nullptr;
    const CommandEntry* partial = nullptr;
    int partials = 0;
    const size_t avail = n - pos;
    for (const CommandEntry* s : ByFirstByte()[b]) {
      const size_t plen = s->prefix.size();
      const size_t cmp = std::min(plen, avail);
      if (buf.substr(pos, cmp) != s->prefix.substr(0, cmp)) continue;
      if (avail < plen) {
        partial = s;
        ++partials;
      } else if (!best || plen > best->prefix.size()) {
        best = s;
      }
    }
    if (partial) {
      // A longer command may still be coming.
      if (!final) break;
      e.op = Op::Truncated;
      // Which command it was to be is known only when one fits.
      e.command = partials == 1 ? partial : nullptr;
      e.bytes = buf.substr(pos);
      sink(e);
      return n;
    }
    if (!best) {
      e.op = Op::Unknown;
      e.bytes = buf.substr(pos, 1);
      sink(e);
      ++pos;
      continue;
    }
    const Length len = CommandLength(*best, buf.substr(pos));
    if (len.total > kMaxCommandBytes) {
      e.op = Op::TooLarge;
      e.command = best;
      e.bytes = buf.substr(pos, len.known);
      sink(e);
      pos += len.known;
      continue;
    }
    if (len.total == 0 || len.total > avail) {
      if (!final) break;
      e.op = Op::Truncated;
      e.command = best;
      e.bytes = buf.substr(pos);
      sink(e);
      return n;
    }
    e.op = best->op;
    e.command = best;
    e.bytes = buf.substr(pos, len.total);
    sink(e);
    pos += len.total;
  }
  return pos;
}

// ---- descriptions ----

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

std::string Quoted(std::string_view gbk, size_t maxChars = 48) {
  std::string text = GbkToUtf8(gbk);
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

std::string Describe(const Event& e) {
  auto p = [&](size_t i) { return e.Param(i); };
  switch (e.op) {
    case Op::Text:
      return "text " + Quoted(e.bytes) +
             (e.bytes.size() > 48 ? " (" + std::to_string(e.bytes.size()) + " bytes)" : "");
    case Op::NulRun:
      return "NUL × " + std::to_string(e.bytes.size()) + " (ignored)";
    case Op::Unknown:
      return "unknown byte";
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
      if (m == 65) return "feed " + std::to_string(p(1)) + " units, cut paper (full)";
      if (m == 66) return "feed " + std::to_string(p(1)) + " units, cut paper (partial)";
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
    case Op::StatusDleEot: {
      const char* what = p(0) == 1   ? "printer status"
                         : p(0) == 2 ? "offline cause"
                         : p(0) == 3 ? "error cause"
                         : p(0) == 4 ? "paper sensor"
                                     : "unknown";
      return "status query DLE EOT " + std::to_string(p(0)) + " (" + what + ")";
    }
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

std::string ShortHex(std::string_view bytes, size_t shown) {
  std::string out;
  const size_t n = std::min(bytes.size(), bytes.size() > shown + 4 ? shown : bytes.size());
  out.reserve(n * 3 + 24);
  for (size_t i = 0; i < n; ++i) {
    if (i) out += ' ';
    out += Hex2(static_cast<uint8_t>(bytes[i]));
  }
  if (n < bytes.size()) out += " … (" + std::to_string(bytes.size()) + " bytes)";
  return out;
}

std::string GbkToUtf8(std::string_view gbk) {
  // One converter per thread: opening one costs more than most texts.
  struct Converter {
    iconv_t cd = iconv_open("UTF-8", "GBK");
    ~Converter() {
      if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
  };
  thread_local Converter conv;
  std::string out;
  if (conv.cd == reinterpret_cast<iconv_t>(-1)) {
    for (unsigned char c : gbk) out += c < 0x80 ? std::string(1, static_cast<char>(c)) : "\\x" + Hex2(c);
    return out;
  }
  char* in = const_cast<char*>(gbk.data());
  size_t inLeft = gbk.size();
  char chunk[512];
  while (inLeft > 0) {
    char* dst = chunk;
    size_t dstLeft = sizeof chunk;
    const size_t r = iconv(conv.cd, &in, &inLeft, &dst, &dstLeft);
    out.append(chunk, static_cast<size_t>(dst - chunk));
    if (r != static_cast<size_t>(-1) || errno == E2BIG) continue;
    // A byte that begins no GBK character is shown as it is.
    out += "\\x" + Hex2(static_cast<uint8_t>(*in));
    ++in;
    --inLeft;
    iconv(conv.cd, nullptr, nullptr, nullptr, nullptr);
  }
  return out;
}

}  // namespace printset::vprinter
