/*
 * Splits a printer byte stream into events: runs of text, runs of NUL, commands matched against
 * the combined command table, and bytes that match nothing. Feed keeps any unfinished tail in
 * pending_, so a command or run split across chunks decodes as if it had arrived whole, and
 * offset_ gives each event its position in the whole stream. Finish flushes that tail, reporting a
 * cut-off command as Truncated, and resets for the next stream. A command is found by the longest
 * matching prefix among the entries that share its first byte; CommandLength then reads its layout
 * to learn how many bytes it spans. ShortHex and GbkToUtf8 format bytes for display.
 */
#include "printer/decoder.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "printer/command_rows.h"

namespace printset::vprinter {
namespace {
// The table's entries by first byte, so a command is matched among few.
const std::array<std::vector<const CommandEntry*>, 256>& ByFirstByte() {
  // Built once, on first use, as a function-local static. The pointers aim into CommandTable's
  // static vector, which is never changed after it is built, so they stay valid. Entries that
  // share a first byte keep their table order.
  static const auto index = [] {
    std::array<std::vector<const CommandEntry*>, 256> out;
    for (const CommandEntry& s : CommandTable()) out[static_cast<uint8_t>(s.prefix[0])].push_back(&s);
    return out;
  }();
  return index;
}

// Printable ASCII and every byte with the high bit set count as text, so the two bytes of a GBK
// character stay in one run. DEL (0x7F) and the control bytes break a run.
bool IsText(uint8_t b) { return (b >= 0x20 && b < 0x7F) || b >= 0x80; }

// total 0 means the length cannot be told yet. known is how far a TooLarge command is skipped,
// which is only its header and not its data.
struct Length {
  size_t total = 0;  // 0: more bytes are needed to tell
  size_t known = 0;  // the bytes read to tell
};

// The length of the command at the start of buf, whose prefix matched.
Length CommandLength(const CommandEntry& s, std::string_view buf) {
  // p is the length of the prefix, which the caller has already matched. Every case that needs a
  // byte beyond what buf holds returns {} so that Parse waits for more input.
  const size_t p = s.prefix.size();
  const size_t n = buf.size();
  auto at = [&](size_t i) { return static_cast<size_t>(static_cast<uint8_t>(buf[i])); };
  switch (s.layout) {
    case Layout::Fixed:
      // The row alone gives the length: the prefix plus its fixed parameter count.
      return {p + s.params, p};
    case Layout::Cut: {
      if (n < p + 1) return {};
      // Six function codes take one more byte, n, after the code. For example, 66 followed by n
      // gives p + 2, while 0 gives p + 1.
      const size_t m = at(p);
      const bool withN = m == 65 || m == 66 || m == 97 || m == 98 || m == 103 || m == 104;
      return {withN ? p + 2 : p + 1, p + 1};
    }
    case Layout::UntilNul: {
      // A NUL must come within 64 bytes after the prefix. If there is none and more than p + 64
      // bytes are present, the command is cut at p + 65 bytes without a NUL, rather than waiting
      // for more input.
      const size_t nul = buf.find('\0', p);
      if (nul != std::string_view::npos && nul <= p + 64) return {nul + 1, nul + 1};
      if (n > p + 64) return {p + 65, p + 65};
      return {};
    }
    case Layout::Barcode: {
      if (n < p + 1) return {};
      // A type byte above 6 is followed by a length byte: type 73 with length 12 spans p + 14
      // bytes. A lower type ends at a NUL within 256 bytes, with the same kind of cut as above.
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
      // A four-byte little-endian length follows the prefix.
      return {p + 4 + at(p) + (at(p + 1) << 8) + (at(p + 2) << 16) + (at(p + 3) << 24), p + 4};
    case Layout::DleDc4: {
      if (n < p + 1) return {};
      const size_t fn = at(p);
      // Function 1 or 2 takes two more bytes, 7 takes one, 8 takes seven, and any other takes
      // none. For example, DLE DC4 8 spans p + 8 bytes.
      return {p + 1 + (fn == 1 || fn == 2 ? 2 : fn == 7 ? 1 : fn == 8 ? 7 : 0), p + 1};
    }
    case Layout::BitImage: {
      if (n < p + 3) return {};
      const size_t m = at(p);
      // Modes 32 and 33 take three bytes per column and the other modes take one. Mode 33 with
      // width 100 (nL 100, nH 0) spans p + 3 + 300 bytes.
      const size_t per = m == 32 || m == 33 ? 3 : 1;
      return {p + 3 + (at(p + 1) + 256 * at(p + 2)) * per, p + 3};
    }
    case Layout::NvDefine: {
      if (n < p + 1) return {};
      size_t pos = p + 1;
      // Each image has a four-byte header, x and y as little-endian words, followed by x × y × 8
      // data bytes. The walk waits for each header in turn. It stops as soon as the position
      // passes kMaxCommandBytes, so a large image count is reported as TooLarge without reading
      // further headers.
      for (size_t i = 0, images = at(p); i < images; ++i) {
        if (n < pos + 4) return {};
        pos += 4 + (at(pos) + 256 * at(pos + 1)) * (at(pos + 2) + 256 * at(pos + 3)) * 8;
        if (pos > kMaxCommandBytes) return {pos, p + 1};
      }
      return {pos, p + 1};
    }
    case Layout::DownloadDefine:
      if (n < p + 2) return {};
      // Two size bytes follow, and the data is their product times 8.
      return {p + 2 + at(p) * at(p + 1) * 8, p + 2};
    case Layout::Raster:
      if (n < p + 5) return {};
      // A mode byte and two little-endian words follow the prefix; the data length is the product
      // of the two words.
      return {p + 5 + (at(p + 1) + 256 * at(p + 2)) * (at(p + 3) + 256 * at(p + 4)), p + 5};
    case Layout::LengthPrefixed:
      if (n < p + 2) return {};
      return {p + 2 + at(p) + 256 * at(p + 1), p + 2};
    case Layout::FixedThenLength: {
      // The fixed parameters come first, and only then the two-byte length, which is counted from
      // q.
      const size_t q = p + s.params;
      if (n < q + 2) return {};
      return {q + 2 + at(q) + 256 * at(q + 1), q + 2};
    }
    case Layout::UntilCr: {
      const size_t cr = buf.find('\r', p);
      // The CR must come before kMaxUntilCr bytes after the prefix. Once that many bytes are
      // present without one, the command is cut there.
      if (cr != std::string_view::npos && cr < p + kMaxUntilCr) return {cr + 1, cr + 1};
      if (n >= p + kMaxUntilCr) return {p + kMaxUntilCr, p + kMaxUntilCr};
      return {};
    }
  }
  // Reached only for a layout not listed in the switch; the command is then taken to be its prefix
  // alone.
  return {p, p};
}
}  // namespace

std::span<const CommandEntry> CommandTable() {
  // Gathers each family's rows once, in this order. Parse keeps a longer prefix only when it is
  // strictly longer, so when two rows have the same prefix, the one from the earlier family wins.
  static const std::vector<CommandEntry> all = [] {
    std::vector<CommandEntry> out;
    for (auto kind : {CommandRows::TextRows, CommandRows::CharacterRows, CommandRows::GraphicsRows,
                      CommandRows::BarcodeRows, CommandRows::StatusRows, CommandRows::PageRows,
                      CommandRows::PaperRows, CommandRows::DeviceRows, CommandRows::VendorRows})
      for (const CommandEntry& c : kind()) out.push_back(c);
    return out;
  }();
  return all;
}

void Decoder::Feed(std::string_view chunk, const Sink& sink) {
  // With nothing pending, the chunk is parsed in place, and only its unparsed tail is copied.
  if (pending_.empty()) {
    const size_t used = Parse(chunk, offset_, false, sink);
    offset_ += used;
    pending_.assign(chunk.substr(used));
    return;
  }
  // Otherwise the chunk joins the pending tail so that a split command is seen whole, and the
  // consumed bytes are dropped from the front.
  pending_.append(chunk);
  const size_t used = Parse(pending_, offset_, false, sink);
  offset_ += used;
  pending_.erase(0, used);
}

void Decoder::Finish(const Sink& sink) {
  // final makes Parse emit whatever is left instead of waiting. offset_ returns to 0, so the next
  // stream's offsets start afresh.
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
      // A run that reaches the end of the buffer could go on in the next chunk, so it waits unless
      // the input is final. A run that has reached kMaxRun is emitted, and the bytes after it
      // begin a new run.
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
      // Only the available bytes are compared, so a prefix longer than what remains can still
      // match as a partial.
      if (buf.substr(pos, cmp) != s->prefix.substr(0, cmp)) continue;
      if (avail < plen) {
        partial = s;
        ++partials;
      } else if (!best || plen > best->prefix.size()) {
        best = s;
      }
    }
    // A partial match outranks a complete shorter one. If the buffer ends in 1D 67, both GS g 0
    // and GS g 2 are partial, so Parse waits; when final, two partials leave command null.
    if (partial) {
      // A longer command may still be coming.
      if (!final) break;
      e.op = Op::Truncated;
      // Which command it was to be is known only when one fits.
      e.command = partials == 1 ? partial : nullptr;
      e.bytes = buf.substr(pos);
      sink(e);
      // Everything left becomes one Truncated event, and the whole buffer counts as used.
      return n;
    }
    if (!best && (b == 0x1B || b == 0x1C || b == 0x1D) && avail >= 2) {
      // A printer reads the byte after ESC, FS or GS as the command's code
      // and skips a code it does not know with it; only what follows prints.
      const uint8_t code = static_cast<uint8_t>(buf[pos + 1]);
      // Only a printable code byte is skipped in this way; any other byte falls through to a
      // one-byte Unknown event.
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
    // Only the header bytes are consumed, so the data that follows is decoded afresh as text or
    // commands.
    if (len.total > kMaxCommandBytes) {
      e.op = Op::TooLarge;
      e.command = best;
      e.bytes = buf.substr(pos, len.known);
      sink(e);
      pos += len.known;
      continue;
    }
    // A length of 0 means it cannot be told yet; a length above avail means the rest has not
    // arrived. In both cases Parse waits unless the input is final.
    if (len.total == 0 || len.total > avail) {
      if (!final) break;
      e.op = Op::Truncated;
      e.command = best;
      e.bytes = buf.substr(pos);
      sink(e);
      return n;
    }
    e.op = Op::Command;
    e.command = best;
    e.bytes = buf.substr(pos, len.total);
    sink(e);
    pos += len.total;
  }
  return pos;
}

std::string ShortHex(std::string_view bytes, size_t shown) {
  std::string out;
  // All bytes are shown while there are at most shown + 4 of them. Beyond that, only the first
  // shown are written. With shown 8, twelve bytes all appear, but thirteen give eight bytes then
  // "… (13 bytes)".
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
    // iconv_open returns (iconv_t)-1 on failure, which the checks below test for.
    iconv_t cd = iconv_open("UTF-8", "GBK");
    ~Converter() {
      if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
  };
  thread_local Converter conv;
  std::string out;
  // With no converter, ASCII is copied and each other byte is escaped as \x and two hex digits.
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
    // Each pass converts as much as fits in chunk and appends it. E2BIG only means chunk filled
    // up, so the loop goes round again. A successful return leaves inLeft at 0, which ends the
    // loop.
    const size_t r = iconv(conv.cd, &in, &inLeft, &dst, &dstLeft);
    out.append(chunk, static_cast<size_t>(dst - chunk));
    if (r != static_cast<size_t>(-1) || errno == E2BIG) continue;
    // A byte that begins no GBK character is shown as it is.
    out += "\\x" + Hex2(static_cast<uint8_t>(*in));
    ++in;
    --inLeft;
    // Resets the converter's shift state after the skipped byte, so conversion restarts cleanly at
    // the next byte.
    iconv(conv.cd, nullptr, nullptr, nullptr, nullptr);
  }
  return out;
}

}  // namespace printset::vprinter
