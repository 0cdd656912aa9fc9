// Barcodes (GS k) and 2-D codes (GS ( k, and the older pair GS Z and
// ESC Z): their settings, and the codes drawn through barcode_symbols.h.
#include <zint.h>

#include <algorithm>

#include "printer/barcode_symbols.h"
#include "printer/command_rows.h"
#include "printer/font.h"
#include "printer/model.h"

namespace printset::vprinter {
namespace {
using namespace std::string_view_literals;

const char* SymbolTypeName(int n) {
  return n == 0 ? "PDF417" : n == 1 ? "DataMatrix" : n == 2 ? "QR code" : nullptr;
}

// ESC Z's QR error correction: 'L', 'M', 'Q', 'H'; 0 for another byte.
int EscZQrLevel(int r) {
  const size_t at = std::string_view("LMQH").find(static_cast<char>(r));
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

// The data bytes of GS k.
std::string_view BarcodeData(const Event& e) {
  const size_t p = e.PrefixLength();
  if (e.Param(0) <= 6) return e.bytes.substr(p + 1, e.bytes.size() - p - 2);
  return e.bytes.substr(p + 2);
}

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
  const int len = e.Param(0) + 256 * e.Param(1), cn = e.Param(2), fn = e.Param(3), n = e.Param(4);
  const std::string name = SymbolName(cn);
  if (len < 2) return name + ": no function";
  switch (fn) {
    case 65:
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
      return name + " error correction " +
             (n == 48 ? "level " + std::to_string(e.Param(5) - 48)
                      : "ratio " + std::to_string(e.Param(5)) + "0 %");
    case 70:
      return name + (n & 1 ? " truncated" : " standard");
    case 80:
      return name + ": store " + std::to_string(std::max(len - 3, 0)) + " bytes";
    case 81:
      return name;
    case 82:
      return name + ": size information asked (no answer)";
  }
  return name + ": function " + std::to_string(fn) + " (not drawn)";
}

std::string BarcodeWords(const Event& e) {
  const int n = e.Param(0);
  const BarcodeType* t = FindBarcodeType(n);
  return "barcode " + (t ? std::string(t->name) : "type " + std::to_string(n)) + " " + Quote(BarcodeData(e));
}

std::string EscZWords(const Event& e) {
  const std::string_view data = e.bytes.substr(7);
  return "2-D code (ESC Z): " + std::to_string(data.size()) + " bytes " + Quote(data.substr(0, 48)) + ", v " +
         std::to_string(e.Param(0)) + ", r " + std::to_string(e.Param(1)) + ", k " +
         std::to_string(e.Param(2));
}
}  // namespace

std::span<const CommandEntry> CommandRows::BarcodeRows() {
  // Effects too long for their rows.
  // GS k: the bars, and the text in the chosen font above and/or below.
  static constexpr auto barcode = [](Model& m, const Event& e, Effect& fx) {
    BarcodeSettings& bc = m.std_.barcode;
    const int n = e.Param(0);
    const BarcodeType* t = FindBarcodeType(n);
    fx.note = ", height " + std::to_string(bc.height) + ", module " + std::to_string(bc.module);
    if (!t) {
      fx.note += ": unknown type, not printed";
      return;
    }
    std::string data(BarcodeData(e)), sets;
    int mode = DATA_MODE;
    if (t->b == 73) data = Code128Text(data, &sets);
    if (t->b == 69 && data.size() >= 2 && data.front() == '*' && data.back() == '*')
      data = data.substr(1, data.size() - 2);
    if (t->b == 74 || t->b == 78) data = Gs1Bracketed(data), mode = GS1_MODE | GS1NOCHECK_MODE;
    // Zint takes EAN-8 without its check digit (eight digits read as EAN-13);
    // a wrong one is refused, as EAN-13's and UPC-A's are.
    if (t->b == 68 && data.size() == 8) {
      const char check = CheckDigit(std::string_view(data).substr(0, 7));
      if (data.back() != check) {
        fx.note += std::string(": not printed (check digit ") + data.back() + ", expected " + check + ")";
        return;
      }
      data.pop_back();
    }
    if (t->b == 71) std::transform(data.begin(), data.end(), data.begin(), ::toupper);
    if (!sets.empty()) fx.note += ", code sets " + sets;
    std::string error;
    Bitmap modules;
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
    const Bitmap bars = Grown(modules, bc.module, bc.height, m.AreaWidth(), tooWide);
    if (tooWide) {
      fx.note += ": wider than the print area, not printed";
      return;
    }
    // The text in the chosen font, centred above and/or below the bars.
    std::string hri = t->b == 73 ? data : std::string(BarcodeData(e));
    // Sent without its check digit, the code carries one all the same,
    // and the text under the bars shows it.
    const size_t full = t->b == 65 ? 12 : t->b == 67 ? 13 : t->b == 68 ? 8 : 0;
    if (full && hri.size() == full - 1) hri += CheckDigit(hri);
    // GS1 codes show their application identifiers in brackets: "(01)…".
    if (t->b == 74 || t->b == 78) {
      hri = data;
      std::replace(hri.begin(), hri.end(), '[', '(');
      std::replace(hri.begin(), hri.end(), ']', ')');
    } else if (t->b >= 75 && t->b <= 77) {
      // The GTIN, its check digit added when sent without.
      hri = "(01)" + hri + (hri.size() == 13 ? std::string(1, CheckDigit(hri)) : "");
    }
    const int cw = bc.hriFontB ? kFontBWidth : kFontAWidth, ch = bc.hriFontB ? kFontBHeight : kFontAHeight;
    const int textW = static_cast<int>(hri.size()) * cw;
    const int above = bc.hri & 1 ? ch + 2 : 0, below = bc.hri & 2 ? ch + 2 : 0;
    Bitmap out(std::max(bars.Width(), std::min(textW, m.AreaWidth())), above + bars.Height() + below);
    out.Draw(bars, (out.Width() - bars.Width()) / 2, above);
    for (int row : {above ? 0 : -1, below ? above + bars.Height() + 2 : -1}) {
      if (row < 0) continue;
      int x = std::max(0, (out.Width() - textW) / 2);
      for (char c : hri) DrawAscii(out, x, row, static_cast<uint8_t>(c), bc.hriFontB, 1, 1, false), x += cw;
    }
    m.PrintImage(out);
    ++m.counters_.barcodes;
  };
  // GS ( k: a 2-D code's settings and data, kept until function 81 prints it.
  // A 2-D code drawn: printed, or the note says why not.
  static constexpr auto printCode = [](Model& m, const Bitmap& code, const std::string& error, bool tooWide,
                                       Effect& fx) {
    if (!error.empty()) {
      fx.note += ": not printed (" + error + ")";
      return;
    }
    if (tooWide || code.Width() > m.AreaWidth()) {
      fx.note += ": wider than the print area, not printed";
      return;
    }
    if (code.Empty()) {
      fx.note += ": no data stored, nothing printed";
      return;
    }
    m.PrintImage(code);
    ++m.counters_.barcodes;
  };
  static constexpr auto symbol = [](Model& m, const Event& e, Effect& fx) {
    SymbolSettings& sym = m.std_.symbol;
    const int len = e.Param(0) + 256 * e.Param(1), cn = e.Param(2), fn = e.Param(3), a = e.Param(4);
    if (len < 3 && fn != 65) return;
    const std::string_view data = len > 3 ? e.bytes.substr(e.PrefixLength() + 5) : std::string_view();
    if (cn == 49) {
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
      if (fn == 69) sym.pdfLevel = a == 48 ? std::clamp(e.Param(5) - 48, 0, 8) : -1;
      if (fn == 70) sym.pdfTruncated = a & 1;
      if (fn == 80) sym.pdfData.assign(data);
    } else if (cn == 50) {
      if (fn == 65) sym.maxiMode = std::clamp(a - 48, 2, 6);
      if (fn == 80) sym.maxiData.assign(data);
    }
    if (fn != 81) return;
    std::string error;
    Bitmap code;
    bool tooWide = false;
    if (cn == 49) {
      fx.note = " " + Quote(sym.qrData.substr(0, 64)) + ", module " + std::to_string(sym.qrModule) +
                ", level " + sym.qrLevel + (sym.qrModel == 1 ? " (model 1 drawn as model 2)" : "");
      const int level = static_cast<int>(std::string_view("LMQH").find(sym.qrLevel)) + 1;
      // One mask, as a printer's firmware does: trying all eight takes ten
      // times as long, and any mask reads.
      const int mask = 1 << 8;
      if (!sym.qrData.empty())
        code = Grown(Modules(sym.qrModel == 3 ? BARCODE_MICROQR : BARCODE_QRCODE, sym.qrData, DATA_MODE,
                             level, 0, mask, error),
                     sym.qrModule, sym.qrModule, m.AreaWidth(), tooWide);
    } else if (cn == 48) {
      fx.note = " " + Quote(sym.pdfData.substr(0, 64)) + ", module " + std::to_string(sym.pdfModule) +
                ", row height " + std::to_string(sym.pdfRowHeight);
      if (!sym.pdfData.empty())
        code = Grown(Modules(sym.pdfTruncated ? BARCODE_PDF417COMP : BARCODE_PDF417, sym.pdfData, DATA_MODE,
                             sym.pdfLevel, sym.pdfColumns, sym.pdfRows, error),
                     sym.pdfModule, sym.pdfModule * sym.pdfRowHeight, m.AreaWidth(), tooWide);
    } else if (cn == 50) {
      fx.note = " " + Quote(sym.maxiData.substr(0, 64)) + ", mode " + std::to_string(sym.maxiMode);
      if (!sym.maxiData.empty())
        code = Modules(BARCODE_MAXICODE, sym.maxiData, DATA_MODE, sym.maxiMode, 0, 0, error);
    } else {
      ++m.counters_.notDrawn;
      fx.note = ": not drawn";
      return;
    }
    printCode(m, code, error, tooWide, fx);
  };
  // ESC Z: the 2-D code GS Z chose, with its settings and data.
  static constexpr auto escZ = [](Model& m, const Event& e, Effect& fx) {
    const SymbolSettings& sym = m.std_.symbol;
    const int v = e.Param(0), r = e.Param(1), k = std::clamp(e.Param(2), 1, 16);
    const std::string data(e.bytes.substr(7));
    std::string error;
    Bitmap code;
    bool tooWide = false;
    fx.note = std::string(", ") + SymbolTypeName(sym.escZType);
    if (data.empty()) {
      fx.note += ": no data, nothing printed";
      return;
    }
    if (sym.escZType == 2) {
      // v: version (0 automatic), r: level letter, k: module size.
      const int level = EscZQrLevel(r);
      if (!level || v > 40) {
        fx.note += ": version or level out of range, not printed";
        return;
      }
      code = Grown(Modules(BARCODE_QRCODE, data, DATA_MODE, level, v, 1 << 8, error), k, k, m.AreaWidth(),
                   tooWide);
    } else if (sym.escZType == 1) {
      // v × r: rows and columns, 0 automatic; k: module size.
      code =
          Grown(Modules(BARCODE_DATAMATRIX, data, DATA_MODE, 0, 0, 0, error), k, k, m.AreaWidth(), tooWide);
    } else {
      // v: columns, r: error correction level, k: row height in modules.
      code = Grown(Modules(BARCODE_PDF417, data, DATA_MODE, r <= 8 ? r : -1, std::clamp(v, 0, 30), 0, error),
                   2, 2 * std::max(k, 2), m.AreaWidth(), tooWide);
    }
    printCode(m, code, error, tooWide, fx);
  };

  static constexpr CommandEntry kRows[] = {
      {"\x1Dh"sv, Layout::Fixed, 1, "GS h",
       [](const Event& e) { return "barcode height " + std::to_string(e.Param(0)) + " dots"; },
       [](Model& m, const Event& e, Effect&) { m.std_.barcode.height = std::max(e.Param(0), 1); }},
      {"\x1Dw"sv, Layout::Fixed, 1, "GS w",
       [](const Event& e) { return "barcode module width " + std::to_string(e.Param(0)) + " dots"; },
       [](Model& m, const Event& e, Effect&) {
         const int n = e.Param(0);
         m.std_.barcode.module = std::clamp(n >= 68 ? n - 67 : n, 1, 6);
       }},
      {"\x1DH"sv, Layout::Fixed, 1, "GS H",
       [](const Event& e) {
         static const char* const kWhere[] = {"none", "above", "below", "above and below"};
         const int n = e.Param(0);
         return std::string("barcode text ") + kWhere[(n >= 48 ? n - 48 : n) & 3];
       },
       [](Model& m, const Event& e, Effect&) {
         const int n = e.Param(0);
         m.std_.barcode.hri = (n >= 48 ? n - 48 : n) & 3;
       }},
      {"\x1D"
       "f"sv,
       Layout::Fixed, 1, "GS f",
       [](const Event& e) {
         return std::string("barcode text font ") + (e.Param(0) == 1 || e.Param(0) == 49 ? "B" : "A");
       },
       [](Model& m, const Event& e, Effect&) {
         m.std_.barcode.hriFontB = e.Param(0) == 1 || e.Param(0) == 49;
       }},
      {"\x1Dk"sv, Layout::Barcode, 0, "GS k", BarcodeWords, barcode},
      {"\x1D(k"sv, Layout::LengthPrefixed, 0, "GS ( k", DescribeSymbol, symbol},
      // The older 2-D code pair of many printers: GS Z n picks PDF417 (0),
      // DataMatrix (1) or QR (2); ESC Z v r k dL dH d… prints one.
      {"\x1DZ"sv, Layout::Fixed, 1, "GS Z",
       [](const Event& e) {
         const int n = e.Param(0);
         const char* name = SymbolTypeName(n);
         return name ? std::string("2-D code type ") + name
                     : "2-D code type " + std::to_string(n) + " (ignored)";
       },
       [](Model& m, const Event& e, Effect&) {
         if (SymbolTypeName(e.Param(0))) m.std_.symbol.escZType = e.Param(0);
       }},
      {"\x1BZ"sv, Layout::FixedThenLength, 3, "ESC Z", EscZWords, escZ},
  };
  return kRows;
}

}  // namespace printset::vprinter
