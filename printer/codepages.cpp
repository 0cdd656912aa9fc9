// Characters: the code pages of ESC t (read through iconv), the
// international sets of ESC R, and what a text byte prints as. Their
// commands' rows are in commands_characters.cpp.
#include "printer/codepages.h"

#include <iconv.h>

#include <array>
#include <string>

#include "printer/model.h"

namespace printset::vprinter {
namespace {

struct Page {
  int number;
  const char* name;   // as the printer's manual lists it
  const char* iconv;  // nullptr: no converter (Katakana is built in)
};

constexpr Page kPages[] = {
    {0, "PC437 (USA, Standard Europe)", "CP437"},
    {1, "Katakana", nullptr},
    {2, "PC850 (Multilingual)", "CP850"},
    {3, "PC860 (Portuguese)", "CP860"},
    {4, "PC863 (Canadian-French)", "CP863"},
    {5, "PC865 (Nordic)", "CP865"},
    {11, "PC851 (Greek)", "IBM851"},
    {13, "PC857 (Turkish)", "CP857"},
    {14, "PC737 (Greek)", "CP737"},
    {15, "ISO8859-7 (Greek)", "ISO-8859-7"},
    {16, "WPC1252", "CP1252"},
    {17, "PC866 (Cyrillic #2)", "CP866"},
    {18, "PC852 (Latin 2)", "CP852"},
    {19, "PC858 (Euro)", "CP858"},
    {21, "Thai character code 11", "TIS-620"},
    {33, "WPC775 (Baltic Rim)", "CP775"},
    {34, "PC855 (Cyrillic)", "CP855"},
    {35, "PC861 (Icelandic)", "CP861"},
    {36, "PC862 (Hebrew)", "CP862"},
    {37, "PC864 (Arabic)", "CP864"},
    {38, "PC869 (Greek)", "CP869"},
    {39, "ISO8859-2 (Latin 2)", "ISO-8859-2"},
    {40, "ISO8859-15 (Latin 9)", "ISO-8859-15"},
    {42, "PC1118 (Lithuanian)", "CP1118"},
    {43, "PC1119 (Lithuanian)", "CP772"},
    {44, "PC1125 (Ukrainian)", "CP1125"},
    {45, "WPC1250 (Latin 2)", "CP1250"},
    {46, "WPC1251 (Cyrillic)", "CP1251"},
    {47, "WPC1253 (Greek)", "CP1253"},
    {48, "WPC1254 (Turkish)", "CP1254"},
    {49, "WPC1255 (Hebrew)", "CP1255"},
    {50, "WPC1256 (Arabic)", "CP1256"},
    {51, "WPC1257 (Baltic Rim)", "CP1257"},
    {52, "WPC1258 (Vietnamese)", "CP1258"},
    {53, "KZ-1048 (Kazakhstan)", "RK1048"},
};

const Page* FindPage(int n) {
  for (const Page& p : kPages)
    if (p.number == n) return &p;
  return nullptr;
}

// The upper halves of every page, by page number: 0 where a byte is no character.
using Upper = std::array<char32_t, 128>;
const std::array<Upper, 256>& Uppers() {
  static const auto tables = [] {
    std::array<Upper, 256> out{};
    for (const Page& p : kPages) {
      Upper& u = out[static_cast<size_t>(p.number)];
      if (!p.iconv) {
        // Block and line graphics at 80 … 9F (software rules receipts with
        // them), half-width katakana at A1 … DF.
        static constexpr char32_t kGraphics[32] = {
            U'▁', U'▂', U'▃', U'▄', U'▅', U'▆', U'▇', U'█', U'▏', U'▎', U'▍', U'▌', U'▋', U'▊', U'▉', U'┼',
            U'┴', U'┬', U'┤', U'├', U'▔', U'─', U'│', U'▕', U'┌', U'┐', U'└', U'┘', U'╭', U'╮', U'╰', U'╯'};
        for (int b = 0x80; b <= 0x9F; ++b) u[static_cast<size_t>(b - 0x80)] = kGraphics[b - 0x80];
        for (int b = 0xA1; b <= 0xDF; ++b) u[static_cast<size_t>(b - 0x80)] = 0xFF61 + (b - 0xA1);
        continue;
      }
      iconv_t cd = iconv_open("UTF-32LE", p.iconv);
      if (cd == reinterpret_cast<iconv_t>(-1)) continue;
      for (int b = 0x80; b <= 0xFF; ++b) {
        char in = static_cast<char>(b);
        char outBytes[8] = {};
        char* src = &in;
        char* dst = outBytes;
        size_t inLeft = 1, outLeft = sizeof outBytes;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &src, &inLeft, &dst, &outLeft) == static_cast<size_t>(-1) || outLeft != 4) continue;
        u[static_cast<size_t>(b - 0x80)] =
            static_cast<char32_t>(static_cast<uint8_t>(outBytes[0]) | static_cast<uint8_t>(outBytes[1]) << 8 |
                                  static_cast<uint8_t>(outBytes[2]) << 16);
      }
      iconv_close(cd);
    }
    return out;
  }();
  return tables;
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

size_t DecodeUtf8(std::string_view s, char32_t& code) {
  if (s.empty()) return 0;
  const uint8_t b = static_cast<uint8_t>(s[0]);
  if (b < 0x80) {
    code = b;
    return 1;
  }
  const size_t n = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
  if (n == 0 || s.size() < n) return 0;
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
    iconv_t cd = iconv_open("GBK", "UTF-32LE");
    ~Converter() {
      if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
  };
  thread_local Converter conv;
  if (conv.cd == reinterpret_cast<iconv_t>(-1)) return 0;
  char in[4] = {static_cast<char>(code & 0xFF), static_cast<char>(code >> 8 & 0xFF),
                static_cast<char>(code >> 16 & 0xFF), 0};
  char out[4] = {};
  char* src = in;
  char* dst = out;
  size_t inLeft = 4, outLeft = sizeof out;
  iconv(conv.cd, nullptr, nullptr, nullptr, nullptr);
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

const char* CodePageName(int n) {
  const Page* p = FindPage(n);
  return p ? p->name : nullptr;
}

const char* InternationalSetName(int n) {
  return n >= 0 && n < static_cast<int>(std::size(kCountries)) ? kCountries[n].name : nullptr;
}

char32_t Model::CodePoint(uint8_t b) const {
  if (b >= 0x80) return Uppers()[static_cast<size_t>(std_.codePage & 0xFF)][b - 0x80];
  if (std_.internationalSet > 0)
    for (size_t i = 0; i < std::size(kPlaces); ++i)
      if (kPlaces[i] == b) return kCountries[std_.internationalSet].chars[i];
  return b;
}

std::string Model::TextToUtf8(std::string_view bytes) const {
  if (std_.utf8) {
    // As it is, but for bytes that begin no character.
    std::string out;
    for (size_t i = 0; i < bytes.size();) {
      char32_t code = 0;
      const size_t n = DecodeUtf8(bytes.substr(i), code);
      if (n == 0) {
        out += "\\x";
        static const char kHex[] = "0123456789ABCDEF";
        out += kHex[static_cast<uint8_t>(bytes[i]) >> 4];
        out += kHex[static_cast<uint8_t>(bytes[i]) & 15];
        ++i;
        continue;
      }
      out.append(bytes.substr(i, n));
      i += n;
    }
    return out;
  }
  if (modes_.chinese) return GbkToUtf8(bytes);
  std::string out;
  for (const char ch : bytes) {
    const uint8_t b = static_cast<uint8_t>(ch);
    const char32_t c = CodePoint(b);
    if (c) {
      AppendUtf8(out, c);
    } else {
      static const char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

}  // namespace printset::vprinter
