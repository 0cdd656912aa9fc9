// Barcodes (GS k) and 2-D codes (GS ( k), drawn by the Zint library.
#include <zint.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "printer/font.h"
#include "printer/model.h"

namespace printset::vprinter {
namespace {
using namespace std::string_view_literals;

// The values each command row carries as its code; Describe and Model::ApplyBarcode switch on
// e.command->code to pick what to do.
enum Code : uint8_t { kHeight, kModule, kHri, kHriFont, kBarcode, kSymbol, kSymbolType, kSymbolPrint };

// Declared ahead of its definition because every row of kCommands points to it.
std::string Describe(const Event& e);

// Each row gives the bytes that start a command, how its parameters follow, its shown name, its
// group, its Code and Describe as the text for it; BarcodeCommands hands the whole table out.
constexpr CommandEntry kCommands[] = {
    {"\x1Dh"sv, Layout::Fixed, 1, Op::Standard, "GS h", Group::Barcodes, kHeight, Describe},
    {"\x1Dw"sv, Layout::Fixed, 1, Op::Standard, "GS w", Group::Barcodes, kModule, Describe},
    {"\x1DH"sv, Layout::Fixed, 1, Op::Standard, "GS H", Group::Barcodes, kHri, Describe},
    {"\x1D"
     "f"sv,
     Layout::Fixed, 1, Op::Standard, "GS f", Group::Barcodes, kHriFont, Describe},
    {"\x1Dk"sv, Layout::Barcode, 0, Op::Standard, "GS k", Group::Barcodes, kBarcode, Describe},
    {"\x1D(k"sv, Layout::LengthPrefixed, 0, Op::Standard, "GS ( k", Group::Barcodes, kSymbol, Describe},
    // The older 2-D code pair of many printers: GS Z n picks PDF417 (0),
    // DataMatrix (1) or QR (2); ESC Z v r k dL dH d… prints one.
    {"\x1DZ"sv, Layout::Fixed, 1, Op::Standard, "GS Z", Group::Barcodes, kSymbolType, Describe},
    {"\x1BZ"sv, Layout::FixedThenLength, 3, Op::Standard, "ESC Z", Group::Barcodes, kSymbolPrint, Describe},
};

// Maps GS Z's n to a name; nullptr for any other n, which ApplyBarcode takes as a refusal
// (escZType is left as it was) and Describe reports as ignored.
const char* SymbolTypeName(int n) {
  return n == 0 ? "PDF417" : n == 1 ? "DataMatrix" : n == 2 ? "QR code" : nullptr;
}

// ESC Z's QR error correction: 'L', 'M', 'Q', 'H'; 0 for another byte.
int EscZQrLevel(int r) {
  // The position in "LMQH" plus one becomes Zint's level: 'Q' is found at 2 and gives 3; a byte
  // not in the string gives 0, which PrintEscZ refuses.
  const size_t at = std::string_view("LMQH").find(static_cast<char>(r));
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

// One barcode kind: a is its m in the first GS k form, b its m in the second, and zint the
// symbology it is drawn with; the two forms share the name.
struct Type {
  int a, b;  // m of GS k's two forms (-1: none)
  const char* name;
  int zint;
};
// EAN-13 and EAN-8 share BARCODE_EANX, the data length telling them apart; DataBar Truncated is
// drawn as Omnidirectional; m 79 is encoded by Zint, while m 73 goes through Code128Values in
// ApplyBarcode.
constexpr Type kTypes[] = {
    {0, 65, "UPC-A", BARCODE_UPCA},
    {1, 66, "UPC-E", BARCODE_UPCE},
    {2, 67, "EAN-13", BARCODE_EANX},
    {3, 68, "EAN-8", BARCODE_EANX},
    {4, 69, "CODE39", BARCODE_CODE39},
    {5, 70, "ITF", BARCODE_C25INTER},
    {6, 71, "CODABAR", BARCODE_CODABAR},
    {-1, 72, "CODE93", BARCODE_CODE93},
    {-1, 73, "CODE128", BARCODE_CODE128},
    {-1, 74, "GS1-128", BARCODE_GS1_128},
    {-1, 75, "GS1 DataBar Omnidirectional", BARCODE_DBAR_OMN},
    {-1, 76, "GS1 DataBar Truncated", BARCODE_DBAR_OMN},
    {-1, 77, "GS1 DataBar Limited", BARCODE_DBAR_LTD},
    {-1, 78, "GS1 DataBar Expanded", BARCODE_DBAR_EXP},
    {-1, 79, "CODE128 (automatic)", BARCODE_CODE128},
};

// Linear search: the first row whose first-form or second-form m equals m; nullptr when no row
// matches.
const Type* FindType(int m) {
  for (const Type& t : kTypes)
    if (t.a == m || t.b == m) return &t;
  return nullptr;
}

// The data bytes of GS k.
std::string_view BarcodeData(const Event& e) {
  // p is the length of the command bytes; the m byte follows them.
  const size_t p = e.PrefixLength();
  // First form (m up to 6): the data runs from after m to the end, less the last byte, which ends
  // it.
  if (e.Param(0) <= 6) return e.bytes.substr(p + 1, e.bytes.size() - p - 2);
  // Second form: m and a length byte come first, so the data starts two bytes past the command.
  return e.bytes.substr(p + 2);
}

// CODE128 data with its code-set selectors ({A {B {C {1 …) as the text it
// stands for; in code set C each byte is two digits.
std::string Code128Text(std::string_view data, std::string* sets) {
  std::string out;
  // Starts in code set B, as Code128Values does when the data names no set.
  char set = 'B';
  for (size_t i = 0; i < data.size(); ++i) {
    const char c = data[i];
    // A '{' as the very last byte fails this test and is kept as text.
    if (c == '{' && i + 1 < data.size()) {
      const char f = data[++i];
      if (f == 'A' || f == 'B' || f == 'C') {
        set = f;
        // Records each set once in first-use order: "{B12{C\x0C" gives "BC".
        if (sets && sets->find(f) == std::string::npos) *sets += f;
      } else if (f == '{') {
        // "{{" stands for one literal "{".
        out += '{';
      }
      continue;  // FNC1 … FNC4 and SHIFT print nothing
    }
    if (set == 'C') {
      const int v = static_cast<uint8_t>(c);
      // Bytes 0 … 99 become two digits, 7 giving "07"; a byte above 99 shows nothing.
      if (v < 100) out += std::to_string(v / 10) + std::to_string(v % 10);
    } else {
      out += c;
    }
  }
  return out;
}

// CODE128 bar and space widths of each symbol value, and the stop.
constexpr const char* kCode128Widths[106] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232"};
constexpr const char* kCode128Stop = "2331112";

// CODE128 symbol values exactly as the data asks: its code sets ({A {B
// {C), shifts ({S) and function characters ({1 … {4), as a printer
// encodes them, with no switching of its own. Data without a code set
// starts in code set B. Empty when the data holds what its set cannot.
std::vector<int> Code128Values(std::string_view data) {
  std::vector<int> v;
  // 0 means no start symbol has been written yet.
  char set = 0;
  bool shift = false;
  // The first selection writes a start value (103 A, 104 B, 105 C); a later change writes the
  // code-switch value (101 to A, 100 to B, 99 to C); reselecting the current set writes nothing.
  auto select = [&](char to) {
    static constexpr int kStart[] = {103, 104, 105}, kCode[] = {101, 100, 99};
    if (!set)
      v.push_back(kStart[to - 'A']);
    else if (set != to)
      v.push_back(kCode[to - 'A']);
    set = to;
  };
  size_t i = 0;
  // Data that does not open with {A, {B or {C starts in B (start value 104); otherwise the loop's
  // first pair writes the start.
  if (data.size() < 2 || data[0] != '{' || (data[1] != 'A' && data[1] != 'B' && data[1] != 'C')) select('B');
  for (; i < data.size(); ++i) {
    const uint8_t c = static_cast<uint8_t>(data[i]);
    // A '{' followed by '{' is a literal, and a lone trailing '{' is taken as a plain character.
    if (c == '{' && i + 1 < data.size() && data[i + 1] != '{') {
      const char f = data[++i];
      // SHIFT (98) and FNC2 … FNC4 exist only outside set C, FNC4 being the current set's switch
      // value; FNC1 (102) is allowed in every set; any other letter, or one of these in set C,
      // makes the whole result empty.
      if (f == 'A' || f == 'B' || f == 'C')
        select(f);
      else if (f == 'S' && set != 'C')
        v.push_back(98), shift = true;
      else if (f == '1')
        v.push_back(102);
      else if (f == '2' && set != 'C')
        v.push_back(97);
      else if (f == '3' && set != 'C')
        v.push_back(96);
      else if (f == '4' && set != 'C')
        v.push_back(set == 'A' ? 101 : 100);
      else
        return {};
      continue;
    }
    // Skips the first brace of "{{" so c is the second, encoded like any '{'.
    if (c == '{') ++i;  // {{ stands for "{"
    // SHIFT reads exactly one character in the other of A and B, then the set returns.
    char in = shift ? (set == 'A' ? 'B' : 'A') : set;
    shift = false;
    // A character its set does not hold (lower case in set A, a control
    // character in set B) moves to the set that does, as printers take it.
    if (in == 'A' && c > 0x5F && c <= 0x7F) select('B'), in = 'B';
    if (in == 'B' && c < 0x20) select('A'), in = 'A';
    if (in == 'C') {
      if (c > 99) return {};
      // In set C the byte itself is the value, 0 … 99.
      v.push_back(c);
    } else if (in == 'A') {
      if (c > 0x5F) return {};
      // Controls 0x00 … 0x1F map to 64 … 95 and 0x20 … 0x5F to 0 … 63: '\r' (13) gives 77, 'A'
      // gives 33.
      v.push_back(c < 0x20 ? c + 64 : c - 32);
    } else {
      if (c < 0x20 || c > 0x7F) return {};
      // 0x20 … 0x7F map to 0 … 95.
      v.push_back(c - 32);
    }
  }
  // The start value has weight 1 and each later value its position; start B then 'A' gives 104 +
  // 1·33 = 137, and 137 mod 103 = 34. v is never empty here, as a start value always comes first.
  int check = v[0];
  for (size_t k = 1; k < v.size(); ++k) check += static_cast<int>(k) * v[k];
  v.push_back(check % 103);
  return v;
}

// One row of CODE128 modules: the bars of each value, then the stop.
Bitmap Code128Modules(const std::vector<int>& values) {
  std::string widths;
  // Each value's widths and then the stop's are strung together, alternating bar, space, bar….
  for (int value : values) widths += kCode128Widths[value];
  widths += kCode128Stop;
  int total = 0;
  for (char w : widths) total += w - '0';
  Bitmap out(total, 1);
  int x = 0;
  for (size_t k = 0; k < widths.size(); ++k) {
    const int w = widths[k] - '0';
    // Widths at even positions are bars; each value adds an even number of widths, so the
    // alternation carries on across values.
    if (k % 2 == 0) out.FillRect(x, 0, w, 1);
    x += w;
  }
  return out;
}

// The check digit of UPC and EAN digits: weights 3 and 1 from the right.
char CheckDigit(std::string_view digits) {
  // Rightmost digit has weight 3: "1234567" sums 21+6+15+4+9+2+3 = 60, giving check digit 0.
  int sum = 0;
  for (size_t i = 0; i < digits.size(); ++i) {
    const int d = digits[digits.size() - 1 - i] - '0';
    sum += i % 2 == 0 ? 3 * d : d;
  }
  // The outer % 10 turns a sum already a multiple of 10 into 0 rather than 10.
  return static_cast<char>('0' + (10 - sum % 10) % 10);
}

// GS1 element strings: AIs in brackets, as Zint reads them.
std::string Gs1Bracketed(std::string data) {
  // Data already written with parentheses only has them turned into brackets: "(01)123" becomes
  // "[01]123".
  if (data.find('(') != std::string::npos) {
    std::replace(data.begin(), data.end(), '(', '[');
    std::replace(data.begin(), data.end(), ')', ']');
    return data;
  }
  std::string out;
  size_t i = 0;
  while (i < data.size()) {
    // GS separators and '{' with the byte after it (such as an FNC1 selector) are dropped between
    // elements.
    if (data[i] == '\x1D' || data[i] == '{') {
      i += data[i] == '{' ? 2 : 1;
      continue;
    }
    const std::string two = data.substr(i, 2);
    // The AI's length follows from its first two digits: 31 … 36 take four digits, 24, 25 and 40 …
    // 42 three, all others two.
    const bool four = two >= "31" && two <= "36";
    const bool three = two == "24" || two == "25" || two == "40" || two == "41" || two == "42";
    const size_t aiLength = four ? 4 : three ? 3 : 2;
    size_t fixed = 0;
    // Data length of fixed-length AIs; any other AI's data runs to the next GS or '{', or to the
    // end.
    if (two == "00") fixed = 18;
    if (two == "01" || two == "02" || two == "03") fixed = 14;
    if (two >= "11" && two <= "19") fixed = 6;
    if (two == "20") fixed = 2;
    if (four) fixed = 6;
    if (two == "41") fixed = 13;
    // "0109501101530003" gives "[01]" and then its 14 digits.
    out += "[" + data.substr(i, aiLength) + "]";
    // Clamped so data cut short inside an AI ends the loop instead of reading past the end.
    i = std::min(i + aiLength, data.size());
    size_t end = fixed ? i + fixed : data.find_first_of("\x1D{", i);
    // find_first_of gives npos when no separator follows, and a fixed length may run past the end;
    // either is cut to the data's end.
    end = std::min(end, data.size());
    out += data.substr(i, end - i);
    i = end;
  }
  return out;
}

// Dots of a Zint symbol, one per module; empty with the error when Zint says no.
Bitmap Modules(int symbology, const std::string& data, int inputMode, int o1, int o2, int o3,
               std::string& error) {
  // ZBarcode_Delete frees the symbol on every return path.
  std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> s(ZBarcode_Create(), ZBarcode_Delete);
  s->symbology = symbology;
  s->input_mode = inputMode;
  s->option_1 = o1;
  s->option_2 = o2;
  s->option_3 = o3;
  // No human-readable text, so the buffer holds only modules.
  s->show_hrt = 0;
  // One pixel a module; MaxiCode's hexagons need more to be drawn at all.
  const bool hexagons = symbology == BARCODE_MAXICODE;
  s->scale = hexagons ? 1.0f : 0.5f;
  // Renders to Zint's pixel buffer, unrotated.
  const int r = ZBarcode_Encode_and_Buffer(s.get(), reinterpret_cast<const unsigned char*>(data.data()),
                                           static_cast<int>(data.size()), 0);
  // Results below ZINT_ERROR are warnings and still draw.
  if (r >= ZINT_ERROR || !s->bitmap) {
    error = s->errtxt;
    return {};
  }
  // rows is Zint's row count (at least 1); MaxiCode counts each pixel row as its own row.
  const int w = s->bitmap_width, h = s->bitmap_height, rows = hexagons ? h : std::max(s->rows, 1);
  // Linear codes: the first row holds every bar (guard bars only reach lower).
  const int rowPixels = rows == 1 ? h : std::max(1, h / rows);
  // Stacked and matrix symbols shrink to one dot row per module row.
  const int outRows = rows == 1 ? 1 : h / rowPixels;
  Bitmap out(w, outRows);
  for (int r2 = 0; r2 < outRows; ++r2) {
    // Samples the middle pixel row of each module row: h 42 over 21 rows gives 2 pixels a row and
    // y = 2·r2 + 1.
    const int y = rows == 1 ? 0 : r2 * rowPixels + rowPixels / 2;
    for (int x = 0; x < w; ++x)
      if (s->bitmap[(static_cast<size_t>(y) * w + x) * 3] < 128) out.Set(x, r2);
  }
  // Only single-row symbols other than QR and Micro QR lose their white edges.
  if (rows > 1 || symbology == BARCODE_QRCODE || symbology == BARCODE_MICROQR) return out;
  // No white beyond the outer bars: the paper gives the quiet zone.
  int left = 0, right = w;
  while (left < w && !out.Get(left, 0)) ++left;
  while (right > left && !out.Get(right - 1, 0)) --right;
  // An all-white row leaves right equal to left and a zero-width result.
  Bitmap trimmed(right - left, 1);
  trimmed.Draw(out, -left, 0);
  return trimmed;
}

// Each module as sx × sy dots; empty, and `tooWide` set, when wider than `width`.
Bitmap Grown(const Bitmap& modules, int sx, int sy, int width, bool& tooWide) {
  // A module size below 1 counts as 1; the width is checked before any scaling: 95 modules × 3 =
  // 285 dots.
  tooWide = modules.Width() * std::max(sx, 1) > width;
  if (tooWide) return {};
  return modules.Scaled(std::max(sx, 1), std::max(sy, 1));
}

std::string Quote(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    const uint8_t b = static_cast<uint8_t>(c);
    // Bytes 0x20 … 0x7E stay as they are; a GS byte shows as \x1D.
    if (b >= 0x20 && b < 0x7F) {
      out += c;
    } else {
      static const char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out + "\"";
}

// cn is an ASCII digit from '0' (48) to '6' (54); any other value is named by its number.
std::string SymbolName(int cn) {
  switch (cn) {
    case 48:
      return "PDF417";
    case 49:
      return "QR code";
    case 50:
      return "MaxiCode";
    case 51:
      return "2-D GS1 DataBar";
    case 52:
      return "composite symbol";
    case 53:
      return "Aztec code";
    case 54:
      return "DataMatrix";
  }
  return "2-D code " + std::to_string(cn);
}

std::string DescribeSymbol(const Event& e) {
  // pL + 256·pH counts the bytes after them: cn, fn and fn's parameters, so len below 2 leaves no
  // fn.
  const int len = e.Param(0) + 256 * e.Param(1), cn = e.Param(2), fn = e.Param(3), n = e.Param(4);
  const std::string name = SymbolName(cn);
  if (len < 2) return name + ": no function";
  switch (fn) {
    case 65:
      // The same choice ApplyBarcode makes: 49 model 1, 51 Micro QR, anything else model 2.
      if (cn == 49) return name + (n == 49 ? " model 1" : n == 51 ? " model micro QR" : " model 2");
      if (cn == 50) return name + " mode " + std::to_string(n - 48);
      return name + " columns " + (n ? std::to_string(n) : "automatic");
    case 66:
      return name + " rows " + (n ? std::to_string(n) : "automatic");
    case 67:
      return name + " module size " + std::to_string(n);
    case 68:
      return name + " row height " + std::to_string(n);
    case 69:
      if (cn == 49)
        return n >= 48 && n <= 51
                   ? name + " error correction " + std::string(1, "LMQH"[n - 48])
                   : name + " error correction: invalid value " + std::to_string(n) + " (ignored)";
      // For other symbols, n 48 takes the level from the next byte ('3' gives level 3); otherwise
      // the next byte is a ratio in tens, 5 showing as "ratio 50 %".
      return name + " error correction " +
             (n == 48 ? "level " + std::to_string(e.Param(5) - 48)
                      : "ratio " + std::to_string(e.Param(5)) + "0 %");
    case 70:
      return name + (n & 1 ? " truncated" : " standard");
    case 80:
      // cn, fn and m take three of len; the rest is the stored data.
      return name + ": store " + std::to_string(std::max(len - 3, 0)) + " bytes";
    case 81:
      return name;
    case 82:
      // Nothing is sent back for this request.
      return name + ": size information asked (no answer)";
  }
  return name + ": function " + std::to_string(fn) + " (not drawn)";
}

std::string Describe(const Event& e) {
  const int n = e.Param(0);
  switch (e.command->code) {
    case kHeight:
      return "barcode height " + std::to_string(n) + " dots";
    case kModule:
      return "barcode module width " + std::to_string(n) + " dots";
    case kHri: {
      static const char* const kWhere[] = {"none", "above", "below", "above and below"};
      // Takes n as 0 … 3 or '0' … '3'; & 3 keeps any other n inside kWhere.
      return std::string("barcode text ") + kWhere[(n >= 48 ? n - 48 : n) & 3];
    }
    case kHriFont:
      return std::string("barcode text font ") + (n == 1 || n == 49 ? "B" : "A");
    case kBarcode: {
      const Type* t = FindType(n);
      return "barcode " + (t ? std::string(t->name) : "type " + std::to_string(n)) + " " +
             Quote(BarcodeData(e));
    }
    case kSymbol:
      return DescribeSymbol(e);
    case kSymbolType: {
      const char* name = SymbolTypeName(n);
      return name ? std::string("2-D code type ") + name
                  : "2-D code type " + std::to_string(n) + " (ignored)";
    }
    case kSymbolPrint: {
      // The data starts after ESC Z v r k dL dH, seven bytes; at most 48 of them are quoted.
      const std::string_view data = e.bytes.substr(7);
      return "2-D code (ESC Z): " + std::to_string(data.size()) + " bytes " + Quote(data.substr(0, 48)) +
             ", v " + std::to_string(n) + ", r " + std::to_string(e.Param(1)) + ", k " +
             std::to_string(e.Param(2));
    }
  }
  // Reached only by codes the switch leaves out.
  return e.command->name;
}
}  // namespace

std::span<const CommandEntry> BarcodeCommands() { return kCommands; }

void Model::ApplyBarcode(const Event& e, Effect& fx) {
  BarcodeSettings& bc = std_.barcode;
  SymbolSettings& sym = std_.symbol;
  const int n = e.Param(0);
  switch (e.command->code) {
    case kHeight:
      // Height is at least 1 dot, as it becomes the sy of Grown.
      bc.height = std::max(n, 1);
      return;
    case kModule:
      // n 68 and above counts from 68 as 1 (70 gives 3); the result is held to 1 … 6 dots.
      bc.module = std::clamp(n >= 68 ? n - 67 : n, 1, 6);
      return;
    case kHri:
      // Bit 1 puts the text above and bit 2 below, read back where the text bands are sized.
      bc.hri = (n >= 48 ? n - 48 : n) & 3;
      return;
    case kHriFont:
      bc.hriFontB = n == 1 || n == 49;
      return;
    case kBarcode: {
      const Type* t = FindType(n);
      fx.note = ", height " + std::to_string(bc.height) + ", module " + std::to_string(bc.module);
      if (!t) {
        fx.note += ": unknown type, not printed";
        return;
      }
      std::string data(BarcodeData(e)), sets;
      int mode = DATA_MODE;
      // For m 73 the shown text is the data with its selectors resolved, and the code sets it uses
      // go into the note.
      if (t->b == 73) data = Code128Text(data, &sets);
      // Zint adds CODE39's start and stop characters itself, so surrounding asterisks are
      // stripped.
      if (t->b == 69 && data.size() >= 2 && data.front() == '*' && data.back() == '*')
        data = data.substr(1, data.size() - 2);
      // GS1-128 and DataBar Expanded go to Zint as bracketed AIs in GS1 mode, without checking the
      // AI data.
      if (t->b == 74 || t->b == 78) data = Gs1Bracketed(data), mode = GS1_MODE | GS1NOCHECK_MODE;
      // Zint takes EAN-8 without its check digit (eight digits read as EAN-13).
      if (t->b == 68 && data.size() == 8) data.pop_back();
      if (t->b == 71) std::transform(data.begin(), data.end(), data.begin(), ::toupper);
      if (!sets.empty()) fx.note += ", code sets " + sets;
      std::string error;
      Bitmap modules;
      // m 73 is encoded here from the raw data, selectors included, so its code sets follow the
      // data exactly.
      if (t->b == 73) {
        const std::vector<int> values = Code128Values(BarcodeData(e));
        if (values.empty())
          error = "data outside its code set";
        else
          modules = Code128Modules(values);
      } else {
        modules = Modules(t->zint, data, mode, 0, 0, 0, error);
      }
      if (modules.Empty()) {
        fx.note += ": not printed (" + error + ")";
        return;
      }
      bool tooWide = false;
      const Bitmap bars = Grown(modules, bc.module, bc.height, AreaWidth(), tooWide);
      if (tooWide) {
        fx.note += ": wider than the print area, not printed";
        return;
      }
      // The text in the chosen font, centred above and/or below the bars.
      std::string hri = t->b == 73 ? data : std::string(BarcodeData(e));
      // Sent without its check digit, the code carries one all the same,
      // and the text under the bars shows it.
      const size_t full = t->b == 65 ? 12 : t->b == 67 ? 13 : t->b == 68 ? 8 : 0;
      // Eleven UPC-A digits gain the twelfth from CheckDigit; 7 EAN-8 digits gain the eighth.
      if (full && hri.size() == full - 1) hri += CheckDigit(hri);
      const int cw = bc.hriFontB ? kFontBWidth : kFontAWidth, ch = bc.hriFontB ? kFontBHeight : kFontAHeight;
      const int textW = static_cast<int>(hri.size()) * cw;
      // Each text band is one character height plus 2 dots of gap.
      const int above = bc.hri & 1 ? ch + 2 : 0, below = bc.hri & 2 ? ch + 2 : 0;
      // The image is as wide as the bars or the text, whichever is wider, but the text's share is
      // capped at the print area.
      Bitmap out(std::max(bars.Width(), std::min(textW, AreaWidth())), above + bars.Height() + below);
      out.Draw(bars, (out.Width() - bars.Width()) / 2, above);
      // -1 marks a band that is not printed; the lower band starts 2 dots below the bars.
      for (int row : {above ? 0 : -1, below ? above + bars.Height() + 2 : -1}) {
        if (row < 0) continue;
        // Centred; text wider than the image starts at 0.
        int x = std::max(0, (out.Width() - textW) / 2);
        for (char c : hri) DrawAscii(out, x, row, static_cast<uint8_t>(c), bc.hriFontB, 1, 1, false), x += cw;
      }
      PrintImage(out);
      ++counters_.barcodes;
      return;
    }
    case kSymbol:
      break;
    case kSymbolType:
      if (SymbolTypeName(n)) sym.escZType = n;
      return;
    case kSymbolPrint:
      PrintEscZ(e, fx);
      return;
  }
  // GS ( k: pL pH cn fn, then a, the first parameter byte.
  const int len = e.Param(0) + 256 * e.Param(1), cn = e.Param(2), fn = e.Param(3), a = e.Param(4);
  if (len < 3 && fn != 65) return;
  // Stored data follows pL, pH, cn, fn and m, five bytes after the command.
  const std::string_view data = len > 3 ? e.bytes.substr(e.PrefixLength() + 5) : std::string_view();
  if (cn == 49) {
    // Model 3 stands for Micro QR and selects BARCODE_MICROQR at print time.
    if (fn == 65) sym.qrModel = a == 49 ? 1 : a == 51 ? 3 : 2;
    if (fn == 67) sym.qrModule = std::clamp(a, 1, 16);
    // A level outside 48 … 51 is refused: the level stays as it was.
    if (fn == 69 && a >= 48 && a <= 51) sym.qrLevel = "LMQH"[a - 48];
    if (fn == 80) sym.qrData.assign(data);
  } else if (cn == 48) {
    if (fn == 65) sym.pdfColumns = a;
    if (fn == 66) sym.pdfRows = a;
    if (fn == 67) sym.pdfModule = std::clamp(a, 1, 8);
    if (fn == 68) sym.pdfRowHeight = std::clamp(a, 1, 16);
    // a = 48 takes the level from the next byte as '0' … '8'; anything else stores -1, handed to
    // Zint in place of a level.
    if (fn == 69) sym.pdfLevel = a == 48 ? std::clamp(e.Param(5) - 48, 0, 8) : -1;
    if (fn == 70) sym.pdfTruncated = a & 1;
    if (fn == 80) sym.pdfData.assign(data);
  } else if (cn == 50) {
    // Mode byte '2' … '6' becomes 2 … 6, held to that range.
    if (fn == 65) sym.maxiMode = std::clamp(a - 48, 2, 6);
    if (fn == 80) sym.maxiData.assign(data);
  }
  // Only fn 81 prints, from the settings and data stored by earlier calls, which may come in any
  // order before it.
  if (fn != 81) return;
  std::string error;
  Bitmap code;
  bool tooWide = false;
  if (cn == 49) {
    fx.note = " " + Quote(sym.qrData.substr(0, 64)) + ", module " + std::to_string(sym.qrModule) +
              ", level " + sym.qrLevel + (sym.qrModel == 1 ? " (model 1 drawn as model 2)" : "");
    // Level letter to Zint's 1 … 4, as in EscZQrLevel.
    const int level = static_cast<int>(std::string_view("LMQH").find(sym.qrLevel)) + 1;
    // One mask, as a printer's firmware does: trying all eight takes ten
    // times as long, and any mask reads.
    const int mask = 1 << 8;
    // With no stored data, code stays empty and the empty check below reports it.
    if (!sym.qrData.empty())
      code = Grown(Modules(sym.qrModel == 3 ? BARCODE_MICROQR : BARCODE_QRCODE, sym.qrData, DATA_MODE, level,
                           0, mask, error),
                   sym.qrModule, sym.qrModule, AreaWidth(), tooWide);
  } else if (cn == 48) {
    fx.note = " " + Quote(sym.pdfData.substr(0, 64)) + ", module " + std::to_string(sym.pdfModule) +
              ", row height " + std::to_string(sym.pdfRowHeight);
    // Each module is pdfModule dots wide and pdfModule·pdfRowHeight high: module 3, row height 3
    // gives 3 × 9.
    if (!sym.pdfData.empty())
      code = Grown(Modules(sym.pdfTruncated ? BARCODE_PDF417COMP : BARCODE_PDF417, sym.pdfData, DATA_MODE,
                           sym.pdfLevel, sym.pdfColumns, sym.pdfRows, error),
                   sym.pdfModule, sym.pdfModule * sym.pdfRowHeight, AreaWidth(), tooWide);
  } else if (cn == 50) {
    fx.note = " " + Quote(sym.maxiData.substr(0, 64)) + ", mode " + std::to_string(sym.maxiMode);
    if (!sym.maxiData.empty())
      code = Modules(BARCODE_MAXICODE, sym.maxiData, DATA_MODE, sym.maxiMode, 0, 0, error);
  } else {
    ++counters_.notDrawn;
    fx.note = ": not drawn";
    return;
  }
  // Zint's error is reported before the width check.
  if (!error.empty()) {
    fx.note += ": not printed (" + error + ")";
    return;
  }
  // The second test covers MaxiCode, which skips Grown.
  if (tooWide || code.Width() > AreaWidth()) {
    fx.note += ": wider than the print area, not printed";
    return;
  }
  if (code.Empty()) {
    fx.note += ": no data stored, nothing printed";
    return;
  }
  PrintImage(code);
  ++counters_.barcodes;
}

void Model::PrintEscZ(const Event& e, Effect& fx) {
  const SymbolSettings& sym = std_.symbol;
  // k is held to 1 … 16 dots a module.
  const int v = e.Param(0), r = e.Param(1), k = std::clamp(e.Param(2), 1, 16);
  const std::string data(e.bytes.substr(7));
  std::string error;
  Bitmap code;
  bool tooWide = false;
  // escZType only ever takes a value SymbolTypeName accepted, set through GS Z.
  fx.note = std::string(", ") + SymbolTypeName(sym.escZType);
  if (data.empty()) {
    fx.note += ": no data, nothing printed";
    return;
  }
  if (sym.escZType == 2) {
    // v: version (0 automatic), r: level letter, k: module size.
    const int level = EscZQrLevel(r);
    // Version 0 lets Zint choose; versions above 40 are refused.
    if (!level || v > 40) {
      fx.note += ": version or level out of range, not printed";
      return;
    }
    // The level goes as Zint's option_1, the version as option_2, and 1 << 8 as the mask choice,
    // as for GS ( k.
    code =
        Grown(Modules(BARCODE_QRCODE, data, DATA_MODE, level, v, 1 << 8, error), k, k, AreaWidth(), tooWide);
  } else if (sym.escZType == 1) {
    // v × r: rows and columns, 0 automatic; k: module size.
    code = Grown(Modules(BARCODE_DATAMATRIX, data, DATA_MODE, 0, 0, 0, error), k, k, AreaWidth(), tooWide);
  } else {
    // v: columns, r: error correction level, k: row height in modules.
    code = Grown(Modules(BARCODE_PDF417, data, DATA_MODE, r <= 8 ? r : -1, std::clamp(v, 0, 30), 0, error), 2,
                 2 * std::max(k, 2), AreaWidth(), tooWide);
  }
  if (!error.empty()) {
    fx.note += ": not printed (" + error + ")";
    return;
  }
  if (tooWide || code.Width() > AreaWidth()) {
    fx.note += ": wider than the print area, not printed";
    return;
  }
  PrintImage(code);
  ++counters_.barcodes;
}

}  // namespace printset::vprinter
