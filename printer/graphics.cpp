// Graphics: GS ( L and GS 8 L, which store pictures in the print buffer
// or in NV memory by key code and print them.
#include <algorithm>

#include "printer/model.h"

namespace printset::vprinter {
namespace {
using namespace std::string_view_literals;

// Tells Split how long the length field is: kShort commands carry 2 length bytes after the prefix,
// kLong ones 4.
enum Code : uint8_t { kShort, kLong };

std::string Describe(const Event& e);

// GS ( L has a 16-bit length prefix and GS 8 L a 32-bit one; both share Describe, and the code
// field alone picks the header size.
constexpr CommandEntry kCommands[] = {
    {"\x1D(L"sv, Layout::LengthPrefixed, 0, Op::Standard, "GS ( L", Group::Graphics, kShort, Describe},
    {"\x1D"
     "8L"sv,
     Layout::LengthPrefixed32, 0, Op::Standard, "GS 8 L", Group::Graphics, kLong, Describe},
};

// The parts of one graphics command: function, parameters after it.
struct Parts {
  // Stays -1 when the event is too short to hold a function byte, so every switch falls to its
  // default.
  int fn = -1;
  std::string_view args;  // after m fn
  // Reads past the end give 0, so a short argument list reads as zeros instead of overrunning;
  // Word is little-endian, e.g. bytes 0x80 0x01 give 128 + 256 = 384.
  int At(size_t i) const { return i < args.size() ? static_cast<uint8_t>(args[i]) : 0; }
  int Word(size_t i) const { return At(i) + 256 * At(i + 1); }
};

Parts Split(const Event& e) {
  // Past the prefix and its length bytes comes one byte that is skipped, then the function byte;
  // the arguments follow it.
  const size_t header = e.PrefixLength() + (e.command->code == kShort ? 2 : 4);
  Parts p;
  if (e.bytes.size() < header + 2) return p;
  p.fn = static_cast<uint8_t>(e.bytes[header + 1]);
  p.args = e.bytes.substr(header + 2);
  return p;
}

// Shows two bytes from `at` in quotes: printable ASCII as is, anything else as \x with its value
// in decimal, e.g. 'A' then 1 gives "A\x1".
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
  Bitmap b(x, y);
  // Bytes per column, e.g. y = 20 gives 3.
  const int per = (y + 7) / 8;
  for (int c = 0; c < x; ++c)
    for (int k = 0; k < per; ++k) {
      const size_t at = static_cast<size_t>(c * per + k);
      // When the data runs short, the picture is returned with the rest of its dots blank.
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
  int x = p.Word(4), y = p.Word(6);
  const std::string_view data = p.args.substr(std::min(p.args.size(), from));
  // No more dots than the data holds: a header may ask for far more.
  if (columns) {
    // At most as many whole columns as the data holds: y = 24 uses 3 bytes a column, so 30 bytes
    // allow 10; the max(1, …) keeps y = 0 from dividing by zero.
    x = std::min<int>(x, static_cast<int>(data.size() / static_cast<size_t>(std::max(1, (y + 7) / 8))));
    return FromColumnBytes(data, x, y);
  }
  // Likewise at most as many whole rows as the data holds, e.g. x = 100 uses 13 bytes a row.
  y = std::min<int>(y, static_cast<int>(data.size() / static_cast<size_t>(std::max(1, (x + 7) / 8))));
  return Bitmap::FromRows(data, (x + 7) / 8, y);
}

std::string Describe(const Event& e) {
  const Parts p = Split(e);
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
      return "NV graphics: define key " + Key(p, 1) + ", " + Size(p.Word(4), p.Word(6));
    case 69:
      return "NV graphics: print key " + Key(p, 0) + ", " + std::to_string(p.At(2)) + " × " +
             std::to_string(p.At(3));
    case 112:
    case 113:
      return "graphics: store " + Size(p.Word(4), p.Word(6)) + " in the print buffer, scaled " +
             std::to_string(p.At(1)) + " × " + std::to_string(p.At(2));
  }
  // Any other function, including -1, is named only by command and number.
  return std::string(e.command->name) + ": function " + std::to_string(p.fn) + " (not drawn)";
}
}  // namespace

std::span<const CommandEntry> GraphicsCommands() { return kCommands; }

void Model::ApplyGraphics(const Event& e, Effect& fx) {
  const Parts p = Split(e);
  switch (p.fn) {
    case 2:
    case 50:
      // The buffer prints only if it holds dots, and is emptied either way.
      if (!std_.printBuffer.Empty()) PrintImage(std_.printBuffer);
      std_.printBuffer = {};
      break;
    case 65:
      nvGraphics_.clear();
      break;
    case 66:
      // Keys are big-endian: the first key byte is the high one; erasing a missing key changes
      // nothing.
      nvGraphics_.erase(static_cast<uint16_t>(p.At(0) << 8 | p.At(1)));
      break;
    case 67:
    case 68:
      // 67 reads row data and 68 column data, from argument 9; a picture already under the same
      // key is replaced.
      nvGraphics_[static_cast<uint16_t>(p.At(1) << 8 | p.At(2))] = Picture(p, 9, p.fn == 68);
      break;
    case 69: {
      const auto it = nvGraphics_.find(static_cast<uint16_t>(p.At(0) << 8 | p.At(1)));
      if (it == nvGraphics_.end()) {
        fx.note = ": no such key, nothing printed";
        break;
      }
      // Scales outside 1 … 2 are clamped, e.g. 0 becomes 1 and 5 becomes 2.
      PrintImage(it->second.Scaled(std::clamp(p.At(2), 1, 2), std::clamp(p.At(3), 1, 2)));
      break;
    }
    case 112:
    case 113:
      // Data starts at argument 8; the scaled picture replaces the buffer and waits for function 2
      // or 50 to print it.
      std_.printBuffer =
          Picture(p, 8, p.fn == 113).Scaled(std::clamp(p.At(1), 1, 2), std::clamp(p.At(2), 1, 2));
      break;
    default:
      break;
  }
}

}  // namespace printset::vprinter
