#include "printer/decoder.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "printer/realtime_status.h"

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
    {"\x1Bm"sv, Layout::Fixed, 0, Op::CutOnePoint, "ESC m"},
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
    {"\x1DI"sv, Layout::Fixed, 1, Op::Identity, "GS I"},
    {"\x1D"
     "a"sv,
     Layout::Fixed, 1, Op::AutoStatusBack, "GS a"},
    {"\x10\x04"sv, Layout::Fixed, 1, Op::StatusDleEot, "DLE EOT"},
    {"\x10\x05"sv, Layout::Fixed, 1, Op::RecoveryRequest, "DLE ENQ"},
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
    for (const CommandEntry& s : CommandTable()) out[static_cast<uint8_t>(s.prefix[0])].push_back(&s);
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
    case Layout::Cut: {
      if (n < p + 1) return {};
      const size_t m = at(p);
      const bool withN = m == 65 || m == 66 || m == 97 || m == 98 || m == 103 || m == 104;
      return {withN ? p + 2 : p + 1, p + 1};
    }
    case Layout::UntilNul: {
      const size_t nul = buf.find('\0', p);
      if (nul != std::string_view::npos && nul <= p + 64) return {nul + 1, nul + 1};
      if (n > p + 64) return {p + 65, p + 65};
      return {};
    }
    case Layout::Barcode: {
      if (n < p + 1) return {};
      if (at(p) > 6) {
        if (n < p + 2) return {};
        return {p + 2 + at(p + 1), p + 2};
      }
      const size_t nul = buf.find('\0', p + 1);
      if (nul != std::string_view::npos && nul <= p + 256) return {nul + 1, nul + 1};
      if (n > p + 256) return {p + 257, p + 257};
      return {};
    }
    case Layout::LengthPrefixed32:
      if (n < p + 4) return {};
      return {p + 4 + at(p) + (at(p + 1) << 8) + (at(p + 2) << 16) + (at(p + 3) << 24), p + 4};
    case Layout::DleDc4: {
      if (n < p + 1) return {};
      const size_t fn = at(p);
      return {p + 1 + (fn == 1 || fn == 2 ? 2 : fn == 7 ? 1 : fn == 8 ? 7 : 0), p + 1};
    }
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
    case Layout::FixedThenLength: {
      const size_t q = p + s.params;
      if (n < q + 2) return {};
      return {q + 2 + at(q) + 256 * at(q + 1), q + 2};
    }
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

std::span<const CommandEntry> CommandTable() {
  static const std::vector<CommandEntry> all = [] {
    std::vector<CommandEntry> out(std::begin(kTable), std::end(kTable));
    for (auto group :
         {TextCommands, CharacterCommands, BarcodeCommands, GraphicsCommands, DeviceCommands, PageCommands})
      for (const CommandEntry& c : group()) out.push_back(c);
    return out;
  }();
  return all;
}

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
    if (!best && (b == 0x1B || b == 0x1C || b == 0x1D) && avail >= 2) {
      // A printer reads the byte after ESC, FS or GS as the command's code
      // and skips a code it does not know with it; only what follows prints.
      const uint8_t code = static_cast<uint8_t>(buf[pos + 1]);
      if (code >= 0x20 && code < 0x7F) {
        e.op = Op::UnknownCommand;
        e.bytes = buf.substr(pos, 2);
        sink(e);
        pos += 2;
        continue;
      }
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

namespace {
std::string Hex2(int v) {
  char s[8];
  std::snprintf(s, sizeof s, "%02X", v & 0xFF);
  return s;
}
}  // namespace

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
