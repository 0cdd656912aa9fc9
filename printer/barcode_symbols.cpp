// Barcodes and 2-D codes as dots: the types of GS k, CODE128 as a
// printer encodes it, GS1 element strings, and the Zint library's symbols.
#include "printer/barcode_symbols.h"

#include <zint.h>

#include <algorithm>
#include <memory>

namespace printset::vprinter {
namespace {
constexpr BarcodeType kTypes[] = {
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

}  // namespace

const BarcodeType* FindBarcodeType(int m) {
  for (const BarcodeType& t : kTypes)
    if (t.a == m || t.b == m) return &t;
  return nullptr;
}

// CODE128 data with its code-set selectors ({A {B {C {1 …) as the text it
// stands for; in code set C each byte is two digits.
std::string Code128Text(std::string_view data, std::string* sets) {
  std::string out;
  char set = 'B';
  for (size_t i = 0; i < data.size(); ++i) {
    const char c = data[i];
    if (c == '{' && i + 1 < data.size()) {
      const char f = data[++i];
      if (f == 'A' || f == 'B' || f == 'C') {
        set = f;
        if (sets && sets->find(f) == std::string::npos) *sets += f;
      } else if (f == '{') {
        out += '{';
      }
      continue;  // FNC1 … FNC4 and SHIFT print nothing
    }
    if (set == 'C') {
      const int v = static_cast<uint8_t>(c);
      if (v < 100) out += std::to_string(v / 10) + std::to_string(v % 10);
    } else {
      out += c;
    }
  }
  return out;
}

// CODE128 symbol values exactly as the data asks: its code sets ({A {B
// {C), shifts ({S) and function characters ({1 … {4), as a printer
// encodes them, with no switching of its own. Data without a code set
// starts in code set B. Empty when the data holds what its set cannot.
std::vector<int> Code128Values(std::string_view data) {
  std::vector<int> v;
  char set = 0;
  bool shift = false;
  auto select = [&](char to) {
    static constexpr int kStart[] = {103, 104, 105}, kCode[] = {101, 100, 99};
    if (!set)
      v.push_back(kStart[to - 'A']);
    else if (set != to)
      v.push_back(kCode[to - 'A']);
    set = to;
  };
  size_t i = 0;
  if (data.size() < 2 || data[0] != '{' || (data[1] != 'A' && data[1] != 'B' && data[1] != 'C')) select('B');
  for (; i < data.size(); ++i) {
    const uint8_t c = static_cast<uint8_t>(data[i]);
    if (c == '{' && i + 1 < data.size() && data[i + 1] != '{') {
      const char f = data[++i];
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
    if (c == '{') ++i;  // {{ stands for "{"
    char in = shift ? (set == 'A' ? 'B' : 'A') : set;
    shift = false;
    // A character its set does not hold (lower case in set A, a control
    // character in set B) moves to the set that does, as printers take it.
    if (in == 'A' && c > 0x5F && c <= 0x7F) select('B'), in = 'B';
    if (in == 'B' && c < 0x20) select('A'), in = 'A';
    if (in == 'C') {
      if (c > 99) return {};
      v.push_back(c);
    } else if (in == 'A') {
      if (c > 0x5F) return {};
      v.push_back(c < 0x20 ? c + 64 : c - 32);
    } else {
      if (c < 0x20 || c > 0x7F) return {};
      v.push_back(c - 32);
    }
  }
  int check = v[0];
  for (size_t k = 1; k < v.size(); ++k) check += static_cast<int>(k) * v[k];
  v.push_back(check % 103);
  return v;
}

// One row of CODE128 modules: the bars of each value, then the stop.
Bitmap Code128Modules(const std::vector<int>& values) {
  std::string widths;
  for (int value : values) widths += kCode128Widths[value];
  widths += kCode128Stop;
  int total = 0;
  for (char w : widths) total += w - '0';
  Bitmap out(total, 1);
  int x = 0;
  for (size_t k = 0; k < widths.size(); ++k) {
    const int w = widths[k] - '0';
    if (k % 2 == 0) out.FillRect(x, 0, w, 1);
    x += w;
  }
  return out;
}

// The check digit of UPC and EAN digits: weights 3 and 1 from the right.
char CheckDigit(std::string_view digits) {
  int sum = 0;
  for (size_t i = 0; i < digits.size(); ++i) {
    const int d = digits[digits.size() - 1 - i] - '0';
    sum += i % 2 == 0 ? 3 * d : d;
  }
  return static_cast<char>('0' + (10 - sum % 10) % 10);
}

// GS1 element strings: AIs in brackets, as Zint reads them.
std::string Gs1Bracketed(std::string data) {
  if (data.find('(') != std::string::npos) {
    std::replace(data.begin(), data.end(), '(', '[');
    std::replace(data.begin(), data.end(), ')', ']');
    return data;
  }
  std::string out;
  size_t i = 0;
  while (i < data.size()) {
    if (data[i] == '\x1D' || data[i] == '{') {
      i += data[i] == '{' ? 2 : 1;
      continue;
    }
    const std::string two = data.substr(i, 2);
    const bool four = two >= "31" && two <= "36";
    const bool three = two == "24" || two == "25" || two == "40" || two == "41" || two == "42";
    const size_t aiLength = four ? 4 : three ? 3 : 2;
    size_t fixed = 0;
    if (two == "00") fixed = 18;
    if (two == "01" || two == "02" || two == "03") fixed = 14;
    if (two >= "11" && two <= "19") fixed = 6;
    if (two == "20") fixed = 2;
    if (four) fixed = 6;
    if (two == "41") fixed = 13;
    out += "[" + data.substr(i, aiLength) + "]";
    i = std::min(i + aiLength, data.size());
    size_t end = fixed ? i + fixed : data.find_first_of("\x1D{", i);
    end = std::min(end, data.size());
    out += data.substr(i, end - i);
    i = end;
  }
  return out;
}

// Dots of a Zint symbol, one per module; empty with the error when Zint says no.
Bitmap Modules(int symbology, const std::string& data, int inputMode, int o1, int o2, int o3,
               std::string& error) {
  std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> s(ZBarcode_Create(), ZBarcode_Delete);
  s->symbology = symbology;
  s->input_mode = inputMode;
  s->option_1 = o1;
  s->option_2 = o2;
  s->option_3 = o3;
  s->show_hrt = 0;
  // One pixel a module; MaxiCode's hexagons need more to be drawn at all.
  const bool hexagons = symbology == BARCODE_MAXICODE;
  s->scale = hexagons ? 1.0f : 0.5f;
  const int r = ZBarcode_Encode_and_Buffer(s.get(), reinterpret_cast<const unsigned char*>(data.data()),
                                           static_cast<int>(data.size()), 0);
  if (r >= ZINT_ERROR || !s->bitmap) {
    error = s->errtxt;
    return {};
  }
  const int w = s->bitmap_width, h = s->bitmap_height, rows = hexagons ? h : std::max(s->rows, 1);
  if (hexagons) {
    // MaxiCode has one size, 28.14 × 26.91 mm: Zint's drawing sampled down
    // to it at 8 dots a millimetre.
    constexpr int kMaxiWidth = 225, kMaxiHeight = 215;
    Bitmap out(kMaxiWidth, kMaxiHeight);
    for (int y = 0; y < kMaxiHeight; ++y)
      for (int x = 0; x < kMaxiWidth; ++x) {
        const size_t from =
            static_cast<size_t>(y * h / kMaxiHeight) * w + static_cast<size_t>(x * w / kMaxiWidth);
        if (s->bitmap[from * 3] < 128) out.Set(x, y);
      }
    return out;
  }
  // Linear codes: the first row holds every bar (guard bars only reach lower).
  const int rowPixels = rows == 1 ? h : std::max(1, h / rows);
  const int outRows = rows == 1 ? 1 : h / rowPixels;
  Bitmap out(w, outRows);
  for (int r2 = 0; r2 < outRows; ++r2) {
    const int y = rows == 1 ? 0 : r2 * rowPixels + rowPixels / 2;
    for (int x = 0; x < w; ++x)
      if (s->bitmap[(static_cast<size_t>(y) * w + x) * 3] < 128) out.Set(x, r2);
  }
  if (rows > 1 || symbology == BARCODE_QRCODE || symbology == BARCODE_MICROQR) return out;
  // No white beyond the outer bars: the paper gives the quiet zone.
  int left = 0, right = w;
  while (left < w && !out.Get(left, 0)) ++left;
  while (right > left && !out.Get(right - 1, 0)) --right;
  Bitmap trimmed(right - left, 1);
  trimmed.Draw(out, -left, 0);
  return trimmed;
}

// Each module as sx × sy dots; empty, and `tooWide` set, when wider than `width`.
Bitmap Grown(const Bitmap& modules, int sx, int sy, int width, bool& tooWide) {
  tooWide = modules.Width() * std::max(sx, 1) > width;
  if (tooWide) return {};
  return modules.Scaled(std::max(sx, 1), std::max(sy, 1));
}

std::string Quote(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    const uint8_t b = static_cast<uint8_t>(c);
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

}  // namespace printset::vprinter
