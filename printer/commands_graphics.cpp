// Graphics: bit images (ESC *), raster images (GS v 0), the NV logo
// (FS q, FS p), the downloaded image (GS *, GS /) and GS ( L and GS 8 L,
// which store pictures in the print buffer or in NV memory by key code
// and print them.
#include <algorithm>

#include "printer/command_rows.h"
#include "printer/model.h"

namespace printset::vprinter {
namespace {
using namespace std::string_view_literals;

// The cases follow the scale factors that callers apply: bit 0 doubles width and bit 1 doubles
// height. For example, mode 3 becomes Scaled(2, 2). Negative results fall to the default case.
const char* SizeModeWords(int m) {
  switch (SizeMode(m)) {
    case 0:
      return "normal size";
    case 1:
      return "double width";
    case 2:
      return "double height";
    case 3:
      return "double width and height";
    default:
      return "unknown size mode";
  }
}

std::string Dots(size_t w, size_t h) { return std::to_string(w) + " × " + std::to_string(h) + " dots"; }

// The column count is little-endian: nL = 0x40 and nH = 1 give 320 columns. Unknown modes are
// labelled 8-dot, matching the bitImage effect.
std::string BitImageWords(const Event& e) {
  const int m = e.Param(0);
  const int n = e.Param(1) + 256 * e.Param(2);
  const char* mode = m == 0    ? "8-dot single density"
                     : m == 1  ? "8-dot double density"
                     : m == 32 ? "24-dot single density"
                     : m == 33 ? "24-dot double density"
                               : "unknown mode, taken as 8-dot";
  return "bit image: " + std::to_string(n) + " columns, " + mode + " (m " + std::to_string(m) + ")";
}

// Walks the same layout as nvDefine. After the prefix and the count byte, each image has xL xH yL
// yH and then x·y·8 data bytes, where x and y count 8-dot units. For example, x = 2 and y = 1 take
// 16 bytes and are shown as 16 × 8 dots. The loop stops when a 4-byte header no longer fits, so a
// short command lists fewer images.
std::string NvDefineWords(const Event& e) {
  const size_t images = static_cast<size_t>(e.Param(0));
  std::string out = "NV logo store: " + std::to_string(images) + (images == 1 ? " image " : " images ");
  size_t pos = e.PrefixLength() + 1;
  bool allBlank = true;
  for (size_t i = 0; i < images && pos + 4 <= e.bytes.size(); ++i) {
    auto at = [&](size_t k) { return static_cast<size_t>(static_cast<uint8_t>(e.bytes[k])); };
    const size_t x = at(pos) + 256 * at(pos + 1), y = at(pos + 2) + 256 * at(pos + 3);
    const std::string_view data = e.bytes.substr(pos + 4, x * y * 8);
    // "(blank)" is added only when the data of every listed image is all zero bytes.
    allBlank = allBlank && data.find_first_not_of('\0') == std::string_view::npos;
    out += (i ? ", " : "") + Dots(x * 8, y * 8);
    pos += 4 + x * y * 8;
  }
  if (images == 0) out += "(none)";
  if (images > 0 && allBlank) out += " (blank)";
  return out;
}

// The parts of one GS ( L or GS 8 L command: function, parameters after it.
struct Parts {
  // fn stays -1 when the command is too short to hold m and fn.
  int fn = -1;
  std::string_view args;  // after m fn
  // Reads past the end of args return 0, so a short command yields zero sizes and keys rather than
  // going out of range.
  int At(size_t i) const { return i < args.size() ? static_cast<uint8_t>(args[i]) : 0; }
  int Word(size_t i) const { return At(i) + 256 * At(i + 1); }
};

// GS ( L has a two-byte length after its prefix and GS 8 L has a four-byte one. The byte at header
// is m and is skipped; fn follows it. For a 3-byte prefix, m is at 5, fn at 6 and args start at 7.
Parts Split(const Event& e) {
  // pL pH, or p1 p2 p3 p4 of GS 8 L.
  const size_t header = e.PrefixLength() + (e.command->layout == Layout::LengthPrefixed ? 2 : 4);
  Parts p;
  if (e.bytes.size() < header + 2) return p;
  p.fn = static_cast<uint8_t>(e.bytes[header + 1]);
  p.args = e.bytes.substr(header + 2);
  return p;
}

// Printable key bytes are copied as they are. Other bytes become "\x" followed by their decimal
// value, so key bytes 'A' '1' show as "A1".
std::string Key(const Parts& p, size_t at) {
  std::string k;
  for (size_t i = at; i < at + 2; ++i) {
    const int c = p.At(i);
    k += c >= 0x20 && c < 0x7F ? std::string(1, static_cast<char>(c)) : "\\x" + std::to_string(c);
  }
  return "\"" + k + "\"";
}

std::string Size(int x, int y) { return std::to_string(x) + " × " + std::to_string(y) + " dots"; }

// Column data: x columns of (y + 7) / 8 bytes, bit 7 topmost.
Bitmap FromColumnBytes(std::string_view data, int x, int y) {
  // per is the number of bytes in a column: y = 24 gives 3, and byte c·per + k holds rows k·8 to
  // k·8 + 7. If the data ends early, the rest of the bitmap stays blank.
  Bitmap b(x, y);
  const int per = (y + 7) / 8;
  for (int c = 0; c < x; ++c)
    for (int k = 0; k < per; ++k) {
      const size_t at = static_cast<size_t>(c * per + k);
      if (at >= data.size()) return b;
      const uint8_t v = static_cast<uint8_t>(data[at]);
      for (int bit = 0; bit < 8; ++bit)
        if (v & (0x80 >> bit)) b.Set(c, k * 8 + bit);
    }
  return b;
}

// The picture of a define or store function: the first colour's dots.
// x and y stand at argument 4; the data starts at `from`.
Bitmap Picture(const Parts& p, size_t from, bool columns) {
  // Width and height sit at argument bytes 4-5 and 6-7. The data offset differs by function: 9 for
  // define (67/68) and 8 for store (112/113).
  int x = p.Word(4), y = p.Word(6);
  const std::string_view data = p.args.substr(std::min(p.args.size(), from));
  // No more dots than the data holds: a header may ask for far more.
  if (columns) {
    // Column data: x is cut to the whole columns the data holds. With y = 24 and 30 bytes, at most
    // 10 columns are kept. max(1, …) avoids dividing by zero when y is 0.
    x = std::min<int>(x, static_cast<int>(data.size() / static_cast<size_t>(std::max(1, (y + 7) / 8))));
    return FromColumnBytes(data, x, y);
  }
  // Raster data: y is cut to the whole rows the data holds. With x = 20, each row is 3 bytes.
  y = std::min<int>(y, static_cast<int>(data.size() / static_cast<size_t>(std::max(1, (x + 7) / 8))));
  return Bitmap::FromRows(data, (x + 7) / 8, y);
}

std::string GraphicsWords(const Event& e) {
  const Parts p = Split(e);
  // Binary and ASCII function numbers are paired, e.g. 2 and 50. The graphics effect acts only on
  // 2/50, 65-69 and 112/113, and every other function is logged only.
  switch (p.fn) {
    case 0:
    case 48:
      return "NV graphics capacity asked (no answer)";
    case 1:
    case 49:
      return "graphics dot density " + std::to_string(p.At(0)) + " × " + std::to_string(p.At(1));
    case 2:
    case 50:
      return "graphics: print the print buffer";
    case 3:
    case 51:
    case 4:
    case 52:
    case 64:
    case 80:
      return "graphics memory asked (no answer)";
    case 65:
      return "NV graphics: delete all";
    case 66:
      return "NV graphics: delete key " + Key(p, 0);
    case 67:
    case 68:
      // Define functions keep the key at argument bytes 1-2, while delete and print keep it at
      // 0-1. The effect reads the same offsets.
      return "NV graphics: define key " + Key(p, 1) + ", " + Size(p.Word(4), p.Word(6));
    case 69:
      return "NV graphics: print key " + Key(p, 0) + ", " + std::to_string(p.At(2)) + " × " +
             std::to_string(p.At(3));
    case 112:
    case 113:
      return "graphics: store " + Size(p.Word(4), p.Word(6)) + " in the print buffer, scaled " +
             std::to_string(p.At(1)) + " × " + std::to_string(p.At(2));
  }
  return std::string(e.command->name) + ": function " + std::to_string(p.fn) + " (not drawn)";
}
}  // namespace

std::span<const CommandEntry> CommandRows::GraphicsRows() {
  // Effects too long for their rows.
  static constexpr auto bitImage = [](Model& m, const Event& e, Effect&) {
    // 24-dot modes (32, 33) read 3 bytes per column, each bit one dot high. 8-dot modes read 1
    // byte, each bit three dots high. Single density (0, 32) makes each column 2 dots wide. For
    // example, m = 0 and n = 10 give a 20 × 24 item. Unknown modes fall into 8-dot double density.
    const int mode = e.Param(0), n = e.Param(1) + 256 * e.Param(2);
    const bool tall = mode == 32 || mode == 33;
    // The 8-dot modes print at a third of the vertical density: each bit
    // is three dots high, as tall as a 24-dot column.
    const int per = tall ? 3 : 1, dotWidth = mode == 0 || mode == 32 ? 2 : 1, dotHeight = tall ? 1 : 3;
    Bitmap item(n * dotWidth, 24);
    // The data starts after the five bytes ESC * m nL nH.
    const std::string_view data = e.bytes.substr(5);
    for (int c = 0; c < n; ++c)
      for (int k = 0; k < per; ++k) {
        const uint8_t b = static_cast<uint8_t>(data[static_cast<size_t>(c * per + k)]);
        for (int bit = 0; bit < 8; ++bit)
          if (b & (0x80 >> bit)) item.FillRect(c * dotWidth, (k * 8 + bit) * dotHeight, dotWidth, dotHeight);
      }
    // The image joins the current line instead of printing on its own. A zero-column command adds
    // nothing.
    if (n > 0) m.AddToLine(item);
  };
  static constexpr auto nvDefine = [](Model& m, const Event& e, Effect&) {
    // A new definition replaces every stored image.
    m.nv_.clear();
    size_t pos = e.PrefixLength() + 1;
    auto at = [&](size_t k) { return static_cast<int>(static_cast<uint8_t>(e.bytes[k])); };
    for (int i = 0; i < e.Param(0); ++i) {
      const int x = at(pos) + 256 * at(pos + 1), y = at(pos + 2) + 256 * at(pos + 3);
      const size_t size = static_cast<size_t>(x) * y * 8;
      m.nv_.push_back(Bitmap::FromColumns(e.bytes.substr(pos + 4, size), x, y));
      pos += 4 + size;
    }
  };
  static constexpr auto graphics = [](Model& m, const Event& e, Effect& fx) {
    const Parts p = Split(e);
    switch (p.fn) {
      case 2:
      case 50:
        // The buffer is printed only when it holds something and is emptied either way, so a
        // second print function prints nothing.
        if (!m.std_.printBuffer.Empty()) m.PrintImage(m.std_.printBuffer);
        m.std_.printBuffer = {};
        break;
      case 65:
        m.nvGraphics_.clear();
        break;
      case 66:
        // The key puts its first byte high: 'A' '1' become 0x4131. Define and print build it the
        // same way.
        m.nvGraphics_.erase(static_cast<uint16_t>(p.At(0) << 8 | p.At(1)));
        break;
      case 67:
      case 68:
        // 68 takes column data and 67 raster data. A define replaces any picture already under
        // that key.
        m.nvGraphics_[static_cast<uint16_t>(p.At(1) << 8 | p.At(2))] = Picture(p, 9, p.fn == 68);
        break;
      case 69: {
        const auto it = m.nvGraphics_.find(static_cast<uint16_t>(p.At(0) << 8 | p.At(1)));
        if (it == m.nvGraphics_.end()) {
          fx.note = ": no such key, nothing printed";
          break;
        }
        // Scale factors are clamped to 1 or 2, so a 0 prints at normal size and a 3 at double.
        m.PrintImage(it->second.Scaled(std::clamp(p.At(2), 1, 2), std::clamp(p.At(3), 1, 2)));
        break;
      }
      case 112:
      case 113:
        // 112 stores raster data and 113 column data. The stored picture replaces the previous
        // buffer and waits for function 2/50.
        m.std_.printBuffer =
            Picture(p, 8, p.fn == 113).Scaled(std::clamp(p.At(1), 1, 2), std::clamp(p.At(2), 1, 2));
        break;
      default:
        break;
    }
  };

  static constexpr CommandEntry kRows[] = {
      {"\x1B*"sv, Layout::BitImage, 0, "ESC *", BitImageWords, bitImage},
      {"\x1Dv0"sv, Layout::Raster, 0, "GS v 0",
       [](const Event& e) {
         // Word(e, 1) is the width in bytes and Word(e, 3) the height in rows: xL = 48 gives 384
         // dots.
         const size_t x = static_cast<size_t>(Word(e, 1)), y = static_cast<size_t>(Word(e, 3));
         return "raster image: " + Dots(x * 8, y) + ", " + SizeModeWords(e.Param(0));
       },
       [](Model& m, const Event& e, Effect&) {
         const int mode = SizeMode(e.Param(0));
         // An unknown size mode prints nothing.
         if (mode < 0) return;
         // The data begins after the five parameter bytes m xL xH yL yH.
         m.PrintImage(Bitmap::FromRows(e.bytes.substr(e.PrefixLength() + 5), Word(e, 1), Word(e, 3))
                          .Scaled(1 + (mode & 1), 1 + (mode >> 1)));
       }},
      {"\x1Cq"sv, Layout::NvDefine, 0, "FS q", NvDefineWords, nvDefine},
      {"\x1Cp"sv, Layout::Fixed, 2, "FS p",
       [](const Event& e) {
         return "NV logo print: image " + std::to_string(e.Param(0)) + ", " + SizeModeWords(e.Param(1));
       },
       [](Model& m, const Event& e, Effect&) {
         const int n = e.Param(0), mode = SizeMode(e.Param(1));
         // n is 1-based. A 0, or a number past the stored images, prints nothing and is not
         // counted.
         if (n >= 1 && n <= static_cast<int>(m.nv_.size()) && mode >= 0) {
           m.PrintImage(m.nv_[static_cast<size_t>(n - 1)].Scaled(1 + (mode & 1), 1 + (mode >> 1)));
           ++m.counters_.nvPrints;
         }
       }},
      {"\x1D*"sv, Layout::DownloadDefine, 0, "GS *",
       [](const Event& e) {
         return "downloaded image define: " +
                Dots(static_cast<size_t>(e.Param(0)) * 8, static_cast<size_t>(e.Param(1)) * 8);
       },
       [](Model& m, const Event& e, Effect&) {
         // The data follows the x and y bytes and replaces any earlier downloaded image.
         m.downloaded_ = Bitmap::FromColumns(e.bytes.substr(e.PrefixLength() + 2), e.Param(0), e.Param(1));
       }},
      {"\x1D/"sv, Layout::Fixed, 1, "GS /",
       [](const Event& e) { return std::string("downloaded image print: ") + SizeModeWords(e.Param(0)); },
       [](Model& m, const Event& e, Effect&) {
         const int mode = SizeMode(e.Param(0));
         // Before any GS *, the image is empty and GS / prints nothing.
         if (m.downloaded_.Empty() || mode < 0) return;
         m.PrintImage(m.downloaded_.Scaled(1 + (mode & 1), 1 + (mode >> 1)));
         ++m.counters_.downloadedPrints;
       }},
      {"\x1D(L"sv, Layout::LengthPrefixed, 0, "GS ( L", GraphicsWords, graphics},
      {"\x1D"
       "8L"sv,
       Layout::LengthPrefixed32, 0, "GS 8 L", GraphicsWords, graphics},
  };
  return kRows;
}

}  // namespace printset::vprinter
