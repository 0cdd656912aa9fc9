// Characters: the code pages of ESC t (codepage_tables.cpp), the
// international sets of ESC R, the double-byte codes, and what a text byte
// prints as. Their commands' rows are in commands_characters.cpp.
#include "printer/codepages.h"

#include <iconv.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "printer/codepage_tables.h"
#include "printer/model.h"

namespace printset::vprinter {
namespace {

// Linear search by ESC t number that returns the first page with that number, or nullptr when none
// matches.
const CodePageTable* FindPage(int n) {
  for (size_t i = 0; i < kCodePageTableCount; ++i)
    if (kCodePageTables[i].number == n) return &kCodePageTables[i];
  return nullptr;
}

// The upper halves by page number, all 256 of them: a page not built in
// has no character anywhere.
const std::array<const char32_t*, 256>& Uppers() {
  // Built once on first use; each slot starts as the all-zero kNone table, so every page number
  // 0–255 indexes a full 128-entry table.
  static const auto tables = [] {
    static constexpr char32_t kNone[128] = {};
    std::array<const char32_t*, 256> out;
    out.fill(kNone);
    for (size_t i = 0; i < kCodePageTableCount; ++i)
      out[static_cast<size_t>(kCodePageTables[i].number)] = kCodePageTables[i].upper;
    return out;
  }();
  return tables;
}

// A double-byte code page read once through the system's converter into a
// table by code: a text decodes at the speed of a look-up.
std::vector<char32_t> DoubleByteTable(const char* charset) {
  // The table holds 65536 entries indexed by lead << 8 | trail, with 0 meaning no character; if
  // the converter cannot be opened, every entry stays 0.
  std::vector<char32_t> table(65536, 0);
  iconv_t cd = iconv_open("UTF-32LE", charset);
  if (cd == reinterpret_cast<iconv_t>(-1)) return table;
  for (int lead = 0x81; lead <= 0xFE; ++lead)
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      char out[8] = {};
      char* src = in;
      char* dst = out;
      size_t inLeft = 2, outLeft = sizeof out;
      // The converter's state is reset before each pair, so a pair that fails cannot affect the
      // next one.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      // A pair counts only when both bytes are used and exactly one four-byte UTF-32 unit comes
      // out.
      if (iconv(cd, &src, &inLeft, &dst, &outLeft) == static_cast<size_t>(-1) || inLeft != 0 ||
          dst - out != 4)
        continue;
      // The UTF-32LE unit is read low byte first, and its three low bytes hold any code point.
      table[static_cast<size_t>(lead << 8 | trail)] =
          static_cast<char32_t>(static_cast<uint8_t>(out[0]) | static_cast<uint8_t>(out[1]) << 8 |
                                static_cast<uint8_t>(out[2]) << 16);
    }
  iconv_close(cd);
  return table;
}

// ESC R: the twelve ASCII places each country sets otherwise.
constexpr uint8_t kPlaces[12] = {0x23, 0x24, 0x40, 0x5B, 0x5C, 0x5D, 0x5E, 0x60, 0x7B, 0x7C, 0x7D, 0x7E};
struct Country {
  const char* name;
  char32_t chars[12];
};
constexpr Country kCountries[] = {
    {"USA", {'#', '$', '@', '[', '\\', ']', '^', '`', '{', '|', '}', '~'}},
    {"France", {'#', '$', U'à', U'°', U'ç', U'§', '^', '`', U'é', U'ù', U'è', U'¨'}},
    {"Germany", {'#', '$', U'§', U'Ä', U'Ö', U'Ü', '^', '`', U'ä', U'ö', U'ü', U'ß'}},
    {"UK", {U'£', '$', '@', '[', '\\', ']', '^', '`', '{', '|', '}', '~'}},
    {"Denmark I", {'#', '$', '@', U'Æ', U'Ø', U'Å', '^', '`', U'æ', U'ø', U'å', '~'}},
    {"Sweden", {'#', U'¤', U'É', U'Ä', U'Ö', U'Å', U'Ü', U'é', U'ä', U'ö', U'å', U'ü'}},
    {"Italy", {'#', '$', '@', U'°', '\\', U'é', '^', U'ù', U'à', U'ò', U'è', U'ì'}},
    {"Spain I", {U'₧', '$', '@', U'¡', U'Ñ', U'¿', '^', '`', U'¨', U'ñ', '}', '~'}},
    {"Japan", {'#', '$', '@', '[', U'¥', ']', '^', '`', '{', '|', '}', '~'}},
    {"Norway", {'#', U'¤', U'É', U'Æ', U'Ø', U'Å', U'Ü', U'é', U'æ', U'ø', U'å', U'ü'}},
    {"Denmark II", {'#', '$', U'É', U'Æ', U'Ø', U'Å', U'Ü', U'é', U'æ', U'ø', U'å', U'ü'}},
    {"Spain II", {'#', '$', U'á', U'¡', U'Ñ', U'¿', U'é', '`', U'í', U'ñ', U'ó', U'ú'}},
    {"Latin America", {'#', '$', U'á', U'¡', U'Ñ', U'¿', U'é', U'ü', U'í', U'ñ', U'ó', U'ú'}},
    {"Korea", {'#', '$', '@', '[', U'₩', ']', '^', '`', '{', '|', '}', '~'}},
    {"Slovenia/Croatia", {'#', '$', U'Ž', U'Š', U'Đ', U'Ć', U'Č', U'ž', U'š', U'đ', U'ć', U'č'}},
    {"China", {'#', U'¥', '@', '[', '\\', ']', '^', '`', '{', '|', '}', '~'}},
};

}  // namespace

// Reads one UTF-8 character from the front of s and returns its length in bytes, or 0 when s is
// empty, cut short or holds no valid character; code is written only on success and is otherwise
// left as it was.
size_t DecodeUtf8(std::string_view s, char32_t& code) {
  if (s.empty()) return 0;
  const uint8_t b = static_cast<uint8_t>(s[0]);
  if (b < 0x80) {
    code = b;
    return 1;
  }
  // The lead byte gives the length: F0–F4 begin four bytes, C2–DF two, and 80–C1 none, since C0
  // and C1 could only start over-long two-byte forms.
  const size_t n = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
  if (n == 0 || s.size() < n) return 0;
  // The mask keeps the lead byte's payload bits (n = 2 keeps 0x1F, n = 3 keeps 0x0F, n = 4 keeps
  // 0x07); for "é", C3 A9 gives 0x03, then 0x03 << 6 | 0x29 = 0xE9.
  char32_t c = b & (0x7F >> n);
  for (size_t i = 1; i < n; ++i) {
    const uint8_t t = static_cast<uint8_t>(s[i]);
    if ((t & 0xC0) != 0x80) return 0;
    c = c << 6 | (t & 0x3F);
  }
  // Over-long forms, surrogates and beyond U+10FFFF are no characters.
  if ((n == 3 && c < 0x800) || (n == 4 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c < 0xE000))
    return 0;
  code = c;
  return n;
}

uint16_t GbkCode(char32_t code) {
  struct Converter {
    // The converter is opened once per thread on first use and closed when the thread ends, so
    // each thread resets and uses its own iconv state.
    iconv_t cd = iconv_open("GBK", "UTF-32LE");
    ~Converter() {
      if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
  };
  thread_local Converter conv;
  if (conv.cd == reinterpret_cast<iconv_t>(-1)) return 0;
  // The code point goes in as UTF-32LE, low byte first: U+4E2D becomes 2D 4E 00 00.
  char in[4] = {static_cast<char>(code & 0xFF), static_cast<char>(code >> 8 & 0xFF),
                static_cast<char>(code >> 16 & 0xFF), 0};
  char out[4] = {};
  char* src = in;
  char* dst = out;
  size_t inLeft = 4, outLeft = sizeof out;
  iconv(conv.cd, nullptr, nullptr, nullptr, nullptr);
  // Only a two-byte result counts, so an ASCII character (one byte out) or one GBK cannot hold
  // gives 0; the lead byte ends up in the high half.
  if (iconv(conv.cd, &src, &inLeft, &dst, &outLeft) == static_cast<size_t>(-1) || dst - out != 2) return 0;
  return static_cast<uint16_t>(static_cast<uint8_t>(out[0]) << 8 | static_cast<uint8_t>(out[1]));
}

namespace {
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

// Both tables are built on the first call and kept; any 16-bit code indexes them, and 0 means the
// pair has no character.
char32_t DoubleByteChar(uint16_t code, bool shiftJis) {
  // CP932 is Shift JIS as printers and Windows have it, with the NEC rows.
  static const std::vector<char32_t> gbk = DoubleByteTable("GBK"), sjis = DoubleByteTable("CP932");
  return (shiftJis ? sjis : gbk)[code];
}

const char* CodePageName(int n) {
  const CodePageTable* p = FindPage(n);
  return p ? p->name : nullptr;
}

const char* InternationalSetName(int n) {
  return n >= 0 && n < static_cast<int>(std::size(kCountries)) ? kCountries[n].name : nullptr;
}

// The Shift JIS katakana test comes first because those bytes lie in the upper half: B1 gives
// U+FF61 + 0x10 = U+FF71. Upper bytes go through the page's table, the page number masked to 0–255
// to index the 256 slots, and 0 there means no character. Set 0 (USA) is plain ASCII, so the
// twelve places are looked up only for sets above it.
char32_t Model::CodePoint(uint8_t b) const {
  // Shift JIS has the half-width katakana as single bytes, whatever page.
  if (std_.shiftJis && b >= 0xA1 && b <= 0xDF) return 0xFF61 + (b - 0xA1);
  if (b >= 0x80) return Uppers()[static_cast<size_t>(std_.codePage & 0xFF)][b - 0x80];
  if (std_.internationalSet > 0)
    for (size_t i = 0; i < std::size(kPlaces); ++i)
      if (kPlaces[i] == b) return kCountries[std_.internationalSet].chars[i];
  return b;
}

// Text bytes become UTF-8 for the log, and each byte with no character shows as an escape such as
// \x9F.
std::string Model::TextToUtf8(std::string_view bytes) const {
  std::string out;
  static const char kHex[] = "0123456789ABCDEF";
  auto noCharacter = [&](uint8_t b) {
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 15];
  };
  // Valid sequences are copied unchanged; a byte that starts none is escaped alone and decoding
  // starts again at the next byte.
  if (std_.utf8) {
    // As it is, but for bytes that begin no character.
    for (size_t i = 0; i < bytes.size();) {
      char32_t code = 0;
      const size_t n = DecodeUtf8(bytes.substr(i), code);
      if (n == 0) {
        noCharacter(static_cast<uint8_t>(bytes[i]));
        ++i;
        continue;
      }
      out.append(bytes.substr(i, n));
      i += n;
    }
    return out;
  }
  const bool sjis = std_.shiftJis;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const uint8_t b = static_cast<uint8_t>(bytes[i]);
    // A pair needs a following byte: Shift JIS always looks for one, GBK only in Chinese mode. A
    // lead byte whose next byte is no trail byte is decoded by itself below.
    if (i + 1 < bytes.size() && (sjis ? IsSjisLead(b) : modes_.chinese && IsGbkLead(b))) {
      const uint8_t t = static_cast<uint8_t>(bytes[i + 1]);
      if (sjis ? IsSjisTrail(t) : IsGbkTrail(t)) {
        // The pair is used up even when it has no character, and both of its bytes are then
        // escaped.
        ++i;
        if (const char32_t c = DoubleByteChar(static_cast<uint16_t>(b << 8 | t), sjis)) {
          AppendUtf8(out, c);
        } else {
          noCharacter(b);
          noCharacter(t);
        }
        continue;
      }
    }
    if (const char32_t c = CodePoint(b))
      AppendUtf8(out, c);
    else
      noCharacter(b);
  }
  return out;
}

// Explains a printed box: a code point the fonts have no shape for (U+20AC gives "no shape for
// U+20AC € in the fonts"), a code page not built in, or bytes with no character in the page or,
// when codePage is negative, in the named encoding.
std::string BoxWords(const BoxPrinted& box) {
  if (box.code) {
    std::string utf8;
    AppendUtf8(utf8, box.code);
    char hex[16];
    // %04X pads to at least four hex digits, so U+E9 shows as U+00E9.
    std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(box.code));
    return std::string("no shape for ") + hex + " " + utf8 + " in the fonts";
  }
  const std::string bytes = ShortHex(box.bytes);
  const std::string what = box.bytes.size() == 1 ? "byte " : "bytes ";
  // A page not built in has no character at all: one kind of box.
  if (box.codePage >= 0 && !CodePageName(box.codePage))
    return "no character in code page " + std::to_string(box.codePage) + " (not built in)";
  if (box.codePage >= 0)
    return "no character for " + what + bytes + " in code page " + std::to_string(box.codePage);
  return "no character for " + what + bytes + " in " + box.encoding;
}

}  // namespace printset::vprinter
