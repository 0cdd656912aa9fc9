#include "printer/font.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <tuple>

namespace printset::vprinter {
namespace {
// Columns left to right, bit 0 the top row; 0x20 … 0x7E.
constexpr uint8_t kGlyphs[95][5] = {
    {0x00, 0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x5F, 0x00, 0x00}, {0x00, 0x07, 0x00, 0x07, 0x00},
    {0x14, 0x7F, 0x14, 0x7F, 0x14}, {0x24, 0x2A, 0x7F, 0x2A, 0x12}, {0x23, 0x13, 0x08, 0x64, 0x62},
    {0x36, 0x49, 0x56, 0x20, 0x50}, {0x00, 0x08, 0x07, 0x03, 0x00}, {0x00, 0x1C, 0x22, 0x41, 0x00},
    {0x00, 0x41, 0x22, 0x1C, 0x00}, {0x2A, 0x1C, 0x7F, 0x1C, 0x2A}, {0x08, 0x08, 0x3E, 0x08, 0x08},
    {0x00, 0x80, 0x70, 0x30, 0x00}, {0x08, 0x08, 0x08, 0x08, 0x08}, {0x00, 0x00, 0x60, 0x60, 0x00},
    {0x20, 0x10, 0x08, 0x04, 0x02}, {0x3E, 0x51, 0x49, 0x45, 0x3E}, {0x00, 0x42, 0x7F, 0x40, 0x00},
    {0x72, 0x49, 0x49, 0x49, 0x46}, {0x21, 0x41, 0x49, 0x4D, 0x33}, {0x18, 0x14, 0x12, 0x7F, 0x10},
    {0x27, 0x45, 0x45, 0x45, 0x39}, {0x3C, 0x4A, 0x49, 0x49, 0x31}, {0x41, 0x21, 0x11, 0x09, 0x07},
    {0x36, 0x49, 0x49, 0x49, 0x36}, {0x46, 0x49, 0x49, 0x29, 0x1E}, {0x00, 0x00, 0x14, 0x00, 0x00},
    {0x00, 0x40, 0x34, 0x00, 0x00}, {0x00, 0x08, 0x14, 0x22, 0x41}, {0x14, 0x14, 0x14, 0x14, 0x14},
    {0x00, 0x41, 0x22, 0x14, 0x08}, {0x02, 0x01, 0x59, 0x09, 0x06}, {0x3E, 0x41, 0x5D, 0x59, 0x4E},
    {0x7C, 0x12, 0x11, 0x12, 0x7C}, {0x7F, 0x49, 0x49, 0x49, 0x36}, {0x3E, 0x41, 0x41, 0x41, 0x22},
    {0x7F, 0x41, 0x41, 0x41, 0x3E}, {0x7F, 0x49, 0x49, 0x49, 0x41}, {0x7F, 0x09, 0x09, 0x09, 0x01},
    {0x3E, 0x41, 0x41, 0x51, 0x73}, {0x7F, 0x08, 0x08, 0x08, 0x7F}, {0x00, 0x41, 0x7F, 0x41, 0x00},
    {0x20, 0x40, 0x41, 0x3F, 0x01}, {0x7F, 0x08, 0x14, 0x22, 0x41}, {0x7F, 0x40, 0x40, 0x40, 0x40},
    {0x7F, 0x02, 0x1C, 0x02, 0x7F}, {0x7F, 0x04, 0x08, 0x10, 0x7F}, {0x3E, 0x41, 0x41, 0x41, 0x3E},
    {0x7F, 0x09, 0x09, 0x09, 0x06}, {0x3E, 0x41, 0x51, 0x21, 0x5E}, {0x7F, 0x09, 0x19, 0x29, 0x46},
    {0x26, 0x49, 0x49, 0x49, 0x32}, {0x03, 0x01, 0x7F, 0x01, 0x03}, {0x3F, 0x40, 0x40, 0x40, 0x3F},
    {0x1F, 0x20, 0x40, 0x20, 0x1F}, {0x3F, 0x40, 0x38, 0x40, 0x3F}, {0x63, 0x14, 0x08, 0x14, 0x63},
    {0x03, 0x04, 0x78, 0x04, 0x03}, {0x61, 0x59, 0x49, 0x4D, 0x43}, {0x00, 0x7F, 0x41, 0x41, 0x41},
    {0x02, 0x04, 0x08, 0x10, 0x20}, {0x00, 0x41, 0x41, 0x41, 0x7F}, {0x04, 0x02, 0x01, 0x02, 0x04},
    {0x40, 0x40, 0x40, 0x40, 0x40}, {0x00, 0x03, 0x07, 0x08, 0x00}, {0x20, 0x54, 0x54, 0x78, 0x40},
    {0x7F, 0x28, 0x44, 0x44, 0x38}, {0x38, 0x44, 0x44, 0x44, 0x28}, {0x38, 0x44, 0x44, 0x28, 0x7F},
    {0x38, 0x54, 0x54, 0x54, 0x18}, {0x00, 0x08, 0x7E, 0x09, 0x02}, {0x18, 0xA4, 0xA4, 0x9C, 0x78},
    {0x7F, 0x08, 0x04, 0x04, 0x78}, {0x00, 0x44, 0x7D, 0x40, 0x00}, {0x20, 0x40, 0x40, 0x3D, 0x00},
    {0x7F, 0x10, 0x28, 0x44, 0x00}, {0x00, 0x41, 0x7F, 0x40, 0x00}, {0x7C, 0x04, 0x78, 0x04, 0x78},
    {0x7C, 0x08, 0x04, 0x04, 0x78}, {0x38, 0x44, 0x44, 0x44, 0x38}, {0xFC, 0x18, 0x24, 0x24, 0x18},
    {0x18, 0x24, 0x24, 0x18, 0xFC}, {0x7C, 0x08, 0x04, 0x04, 0x08}, {0x48, 0x54, 0x54, 0x54, 0x24},
    {0x04, 0x04, 0x3F, 0x44, 0x24}, {0x3C, 0x40, 0x40, 0x20, 0x7C}, {0x1C, 0x20, 0x40, 0x20, 0x1C},
    {0x3C, 0x40, 0x30, 0x40, 0x3C}, {0x44, 0x28, 0x10, 0x28, 0x44}, {0x4C, 0x90, 0x90, 0x90, 0x7C},
    {0x44, 0x64, 0x54, 0x4C, 0x44}, {0x00, 0x08, 0x36, 0x41, 0x00}, {0x00, 0x00, 0x77, 0x00, 0x00},
    {0x00, 0x41, 0x36, 0x08, 0x00}, {0x02, 0x01, 0x02, 0x04, 0x02},
};

// The frame of a box character and a grid of filled squares for its bits.
void DrawBox(Bitmap& t, int x, int y, int w, int h, uint32_t bits, int columns, int rows, int sx, int sy) {
  auto rect = [&](int rx, int ry, int rw, int rh) { t.FillRect(x + rx * sx, y + ry * sy, rw * sx, rh * sy); };
  rect(1, 1, w - 2, 1);
  rect(1, h - 2, w - 2, 1);
  rect(1, 1, 1, h - 2);
  rect(w - 2, 1, 1, h - 2);
  const int cw = (w - 6) / columns, ch = (h - 6) / rows;
  for (int i = 0; i < columns * rows; ++i) {
    if (!(bits & (1u << (columns * rows - 1 - i)))) continue;
    rect(3 + (i % columns) * cw, 3 + (i / columns) * ch, std::max(1, cw - 1), std::max(1, ch - 1));
  }
}
}  // namespace

void DrawAscii(Bitmap& target, int x, int y, uint8_t c, bool fontB, int sx, int sy, bool bold) {
  if (c < 0x20 || c > 0x7E) c = '?';
  // Drawn once per character and style, then copied: text is most of what
  // a receipt prints.
  thread_local std::map<std::tuple<uint8_t, bool, int, int, bool>, Bitmap> cache;
  // The cells of the style last used, without a search: a line keeps its style.
  thread_local std::tuple<bool, int, int, bool> lastStyle{false, 0, 0, false};
  thread_local std::array<const Bitmap*, 95> last{};
  const auto style = std::make_tuple(fontB, sx, sy, bold);
  if (style != lastStyle) {
    lastStyle = style;
    last.fill(nullptr);
  }
  if (const Bitmap* hit = last[c - 0x20]) {
    target.Draw(*hit, x, y);
    return;
  }
  const auto key = std::make_tuple(c, fontB, sx, sy, bold);
  auto it = cache.find(key);
  if (it == cache.end()) {
    Bitmap cell((fontB ? kFontBWidth : kFontAWidth) * sx, (fontB ? kFontBHeight : kFontAHeight) * sy);
    const uint8_t* glyph = kGlyphs[c - 0x20];
    // Font A: each design dot is 2 × 3 cell dots; font B: 1 × 2.
    const int dw = fontB ? 1 : 2, dh = fontB ? 2 : 3, left = fontB ? 2 : 1;
    for (int col = 0; col < 5; ++col)
      for (int row = 0; row < 8; ++row) {
        if (!(glyph[col] & (1 << row))) continue;
        cell.FillRect((left + col * dw) * sx, row * dh * sy, (dw + (bold ? 1 : 0)) * sx, dh * sy);
      }
    it = cache.emplace(key, std::move(cell)).first;
  }
  last[c - 0x20] = &it->second;
  target.Draw(it->second, x, y);
}

namespace {
// What a line of a box-drawing character is on each side of the cell.
enum Weight : uint8_t { N, L, H, D };  // none, light, heavy, double
struct Arms {
  char32_t code;
  Weight left, right, up, down;
  int dashes = 0;  // 0: solid
};
// U+2500 … U+257F but the arcs and diagonals, as their Unicode names say.
constexpr Arms kArms[] = {
    {U'─', L, L, N, N},     // Light Horizontal
    {U'━', H, H, N, N},     // Heavy Horizontal
    {U'│', N, N, L, L},     // Light Vertical
    {U'┃', N, N, H, H},     // Heavy Vertical
    {U'┄', L, L, N, N, 3},  // Light Triple Dash Horizontal
    {U'┅', H, H, N, N, 3},  // Heavy Triple Dash Horizontal
    {U'┆', N, N, L, L, 3},  // Light Triple Dash Vertical
    {U'┇', N, N, H, H, 3},  // Heavy Triple Dash Vertical
    {U'┈', L, L, N, N, 4},  // Light Quadruple Dash Horizontal
    {U'┉', H, H, N, N, 4},  // Heavy Quadruple Dash Horizontal
    {U'┊', N, N, L, L, 4},  // Light Quadruple Dash Vertical
    {U'┋', N, N, H, H, 4},  // Heavy Quadruple Dash Vertical
    {U'┌', N, L, N, L},     // Light Down And Right
    {U'┍', N, H, N, L},     // Down Light And Right Heavy
    {U'┎', N, L, N, H},     // Down Heavy And Right Light
    {U'┏', N, H, N, H},     // Heavy Down And Right
    {U'┐', L, N, N, L},     // Light Down And Left
    {U'┑', H, N, N, L},     // Down Light And Left Heavy
    {U'┒', L, N, N, H},     // Down Heavy And Left Light
    {U'┓', H, N, N, H},     // Heavy Down And Left
    {U'└', N, L, L, N},     // Light Up And Right
    {U'┕', N, H, L, N},     // Up Light And Right Heavy
    {U'┖', N, L, H, N},     // Up Heavy And Right Light
    {U'┗', N, H, H, N},     // Heavy Up And Right
    {U'┘', L, N, L, N},     // Light Up And Left
    {U'┙', H, N, L, N},     // Up Light And Left Heavy
    {U'┚', L, N, H, N},     // Up Heavy And Left Light
    {U'┛', H, N, H, N},     // Heavy Up And Left
    {U'├', N, L, L, L},     // Light Vertical And Right
    {U'┝', N, H, L, L},     // Vertical Light And Right Heavy
    {U'┞', N, L, H, L},     // Up Heavy And Right Down Light
    {U'┟', N, L, L, H},     // Down Heavy And Right Up Light
    {U'┠', N, L, H, H},     // Vertical Heavy And Right Light
    {U'┡', N, H, H, L},     // Down Light And Right Up Heavy
    {U'┢', N, H, L, H},     // Up Light And Right Down Heavy
    {U'┣', N, H, H, H},     // Heavy Vertical And Right
    {U'┤', L, N, L, L},     // Light Vertical And Left
    {U'┥', H, N, L, L},     // Vertical Light And Left Heavy
    {U'┦', L, N, H, L},     // Up Heavy And Left Down Light
    {U'┧', L, N, L, H},     // Down Heavy And Left Up Light
    {U'┨', L, N, H, H},     // Vertical Heavy And Left Light
    {U'┩', H, N, H, L},     // Down Light And Left Up Heavy
    {U'┪', H, N, L, H},     // Up Light And Left Down Heavy
    {U'┫', H, N, H, H},     // Heavy Vertical And Left
    {U'┬', L, L, N, L},     // Light Down And Horizontal
    {U'┭', H, L, N, L},     // Left Heavy And Right Down Light
    {U'┮', L, H, N, L},     // Right Heavy And Left Down Light
    {U'┯', H, H, N, L},     // Down Light And Horizontal Heavy
    {U'┰', L, L, N, H},     // Down Heavy And Horizontal Light
    {U'┱', H, L, N, H},     // Right Light And Left Down Heavy
    {U'┲', L, H, N, H},     // Left Light And Right Down Heavy
    {U'┳', H, H, N, H},     // Heavy Down And Horizontal
    {U'┴', L, L, L, N},     // Light Up And Horizontal
    {U'┵', H, L, L, N},     // Left Heavy And Right Up Light
    {U'┶', L, H, L, N},     // Right Heavy And Left Up Light
    {U'┷', H, H, L, N},     // Up Light And Horizontal Heavy
    {U'┸', L, L, H, N},     // Up Heavy And Horizontal Light
    {U'┹', H, L, H, N},     // Right Light And Left Up Heavy
    {U'┺', L, H, H, N},     // Left Light And Right Up Heavy
    {U'┻', H, H, H, N},     // Heavy Up And Horizontal
    {U'┼', L, L, L, L},     // Light Vertical And Horizontal
    {U'┽', H, L, L, L},     // Left Heavy And Right Vertical Light
    {U'┾', L, H, L, L},     // Right Heavy And Left Vertical Light
    {U'┿', H, H, L, L},     // Vertical Light And Horizontal Heavy
    {U'╀', L, L, H, L},     // Up Heavy And Down Horizontal Light
    {U'╁', L, L, L, H},     // Down Heavy And Up Horizontal Light
    {U'╂', L, L, H, H},     // Vertical Heavy And Horizontal Light
    {U'╃', H, L, H, L},     // Left Up Heavy And Right Down Light
    {U'╄', L, H, H, L},     // Right Up Heavy And Left Down Light
    {U'╅', H, L, L, H},     // Left Down Heavy And Right Up Light
    {U'╆', L, H, L, H},     // Right Down Heavy And Left Up Light
    {U'╇', H, H, H, L},     // Down Light And Up Horizontal Heavy
    {U'╈', H, H, L, H},     // Up Light And Down Horizontal Heavy
    {U'╉', H, L, H, H},     // Right Light And Left Vertical Heavy
    {U'╊', L, H, H, H},     // Left Light And Right Vertical Heavy
    {U'╋', H, H, H, H},     // Heavy Vertical And Horizontal
    {U'╌', L, L, N, N, 2},  // Light Double Dash Horizontal
    {U'╍', H, H, N, N, 2},  // Heavy Double Dash Horizontal
    {U'╎', N, N, L, L, 2},  // Light Double Dash Vertical
    {U'╏', N, N, H, H, 2},  // Heavy Double Dash Vertical
    {U'═', D, D, N, N},     // Double Horizontal
    {U'║', N, N, D, D},     // Double Vertical
    {U'╒', N, D, N, L},     // Down Single And Right Double
    {U'╓', N, L, N, D},     // Down Double And Right Single
    {U'╔', N, D, N, D},     // Double Down And Right
    {U'╕', D, N, N, L},     // Down Single And Left Double
    {U'╖', L, N, N, D},     // Down Double And Left Single
    {U'╗', D, N, N, D},     // Double Down And Left
    {U'╘', N, D, L, N},     // Up Single And Right Double
    {U'╙', N, L, D, N},     // Up Double And Right Single
    {U'╚', N, D, D, N},     // Double Up And Right
    {U'╛', D, N, L, N},     // Up Single And Left Double
    {U'╜', L, N, D, N},     // Up Double And Left Single
    {U'╝', D, N, D, N},     // Double Up And Left
    {U'╞', N, D, L, L},     // Vertical Single And Right Double
    {U'╟', N, L, D, D},     // Vertical Double And Right Single
    {U'╠', N, D, D, D},     // Double Vertical And Right
    {U'╡', D, N, L, L},     // Vertical Single And Left Double
    {U'╢', L, N, D, D},     // Vertical Double And Left Single
    {U'╣', D, N, D, D},     // Double Vertical And Left
    {U'╤', D, D, N, L},     // Down Single And Horizontal Double
    {U'╥', L, L, N, D},     // Down Double And Horizontal Single
    {U'╦', D, D, N, D},     // Double Down And Horizontal
    {U'╧', D, D, L, N},     // Up Single And Horizontal Double
    {U'╨', L, L, D, N},     // Up Double And Horizontal Single
    {U'╩', D, D, D, N},     // Double Up And Horizontal
    {U'╪', D, D, L, L},     // Vertical Single And Horizontal Double
    {U'╫', L, L, D, D},     // Vertical Double And Horizontal Single
    {U'╬', D, D, D, D},     // Double Vertical And Horizontal
    {U'╴', L, N, N, N},     // Light Left
    {U'╵', N, N, L, N},     // Light Up
    {U'╶', N, L, N, N},     // Light Right
    {U'╷', N, N, N, L},     // Light Down
    {U'╸', H, N, N, N},     // Heavy Left
    {U'╹', N, N, H, N},     // Heavy Up
    {U'╺', N, H, N, N},     // Heavy Right
    {U'╻', N, N, N, H},     // Heavy Down
    {U'╼', L, H, N, N},     // Light Left And Heavy Right
    {U'╽', N, N, L, H},     // Light Up And Heavy Down
    {U'╾', H, L, N, N},     // Heavy Left And Light Right
    {U'╿', N, N, H, L},     // Heavy Up And Light Down
};

const Arms* FindArms(char32_t code) {
  static const auto index = [] {
    std::array<const Arms*, 128> out{};
    for (const Arms& a : kArms) out[a.code - 0x2500] = &a;
    return out;
  }();
  return code >= 0x2500 && code < 0x2580 ? index[code - 0x2500] : nullptr;
}

// How far a line reaches either side of the middle: light 1, heavy 2, and
// the outer edge of a double line 3.
int Reach(Weight w) { return w == N ? 0 : w == L ? 1 : w == H ? 2 : 3; }

// The strokes of one arm, as dot intervals across it: one, or two for a
// double line.
struct Stroke {
  int from, to;
};
int Strokes(Weight w, int mid, Stroke out[2]) {
  if (w == D) {
    out[0] = {mid - 3, mid - 1};
    out[1] = {mid + 1, mid + 3};
    return 2;
  }
  out[0] = {mid - Reach(w), mid + Reach(w)};
  return 1;
}

// Lines drawn to the middle of each edge, so that neighbours join into
// ruled lines in any mix of light, heavy and double: a double line is cut
// only where a double line crosses or turns off it (╬, ╔), and runs on
// past a single one (╪); a single line ending at a double one meets its
// near side (╟, ╤), or both at a corner (╒).
void DrawArms(const Arms& a, int cw, int ch, const std::function<void(int, int, int, int)>& rect) {
  const int mx = cw / 2, my = ch / 2;
  // One arm: `opposite` the arm it runs on into, `first` and `second` the
  // arms across it on the side of its first and second stroke; `across`
  // the middle across it, `along` the middle along it; `toEnd` whether it
  // runs to the high edge.
  auto arm = [&](Weight w, Weight opposite, Weight first, Weight second, int across, int along, int length,
                 bool toEnd, auto put) {
    if (w == N) return;
    Stroke strokes[2];
    const int n = Strokes(w, across, strokes);
    for (int i = 0; i < n; ++i) {
      int inner;  // how far past the middle the stroke reaches
      if (w != D) {
        const bool stopsAtDouble = opposite == N && first != N && second != N && (first == D || second == D);
        inner = stopsAtDouble ? -1 : std::max({Reach(first), Reach(second), 1});
      } else {
        const Weight side = i == 0 ? first : second, other = i == 0 ? second : first;
        inner = side == D ? -1 : other == D ? 3 : std::max({Reach(side), Reach(other), 1});
      }
      const int from = toEnd ? along - inner : 0, to = toEnd ? length : along + inner;
      if (a.dashes) {
        // Dashes evenly over the whole cell, each in the middle of its
        // share: the gaps fall on the cell edges too.
        const int step = std::max(2, length / a.dashes);
        for (int d = 0; d < a.dashes; ++d) {
          const int s = std::max(from, d * step + step / 4), e = std::min(to, d * step + step - step / 4);
          if (s < e) put(s, e, strokes[i]);
        }
      } else {
        put(from, to, strokes[i]);
      }
    }
  };
  auto horizontal = [&](int from, int to, Stroke s) { rect(from, s.from, to - from, s.to - s.from); };
  auto vertical = [&](int from, int to, Stroke s) { rect(s.from, from, s.to - s.from, to - from); };
  arm(a.left, a.right, a.up, a.down, my, mx, cw, false, horizontal);
  arm(a.right, a.left, a.up, a.down, my, mx, cw, true, horizontal);
  arm(a.up, a.down, a.left, a.right, mx, my, ch, false, vertical);
  arm(a.down, a.up, a.left, a.right, mx, my, ch, true, vertical);
}

// A rounded corner: a quarter circle between the middles of two edges,
// running on straight where the cell is longer than it is wide.
void DrawArc(char32_t code, int cw, int ch, const std::function<void(int, int, int, int)>& rect) {
  const int mx = cw / 2, my = ch / 2;
  const bool right = code == U'╭' || code == U'╰', down = code == U'╭' || code == U'╮';
  const int r = std::min(mx, my);
  // The circle's centre: r from the middle towards the two arms.
  const int cx = right ? mx + r : mx - r, cy = down ? my + r : my - r;
  for (int step = 0; step <= 64; ++step) {
    const double angle = step * 3.14159265358979 / 128;
    const int dx = static_cast<int>(std::lround(r * std::cos(angle))),
              dy = static_cast<int>(std::lround(r * std::sin(angle)));
    rect((right ? cx - dx : cx + dx) - 1, (down ? cy - dy : cy + dy) - 1, 2, 2);
  }
  // From the arc's ends straight on to the edges.
  if (down)
    rect(mx - 1, cy, 2, ch - cy);
  else
    rect(mx - 1, 0, 2, cy);
  if (right)
    rect(cx, my - 1, cw - cx, 2);
  else
    rect(0, my - 1, cx, 2);
}

void DrawDiagonals(char32_t code, int cw, int ch, const std::function<void(int, int, int, int)>& rect) {
  const int steps = std::max(cw, ch) * 2;
  for (int i = 0; i <= steps; ++i) {
    const int y = i * (ch - 1) / steps, x = i * (cw - 1) / steps;
    if (code != U'╲') rect(cw - 1 - x - 1, y, 2, 1);  // ╱ and ╳
    if (code != U'╱') rect(x, y, 2, 1);               // ╲ and ╳
  }
}
}  // namespace

bool DrawRule(Bitmap& t, int x, int y, char32_t code, int cw, int ch, int sx, int sy) {
  auto rect = [&](int rx, int ry, int rw, int rh) {
    // Clipped to the cell: a neighbour's dots are its own.
    const int left = std::max(rx, 0), top = std::max(ry, 0);
    const int right = std::min(rx + rw, cw), bottom = std::min(ry + rh, ch);
    if (left < right && top < bottom)
      t.FillRect(x + left * sx, y + top * sy, (right - left) * sx, (bottom - top) * sy);
  };
  if (const Arms* a = FindArms(code)) {
    DrawArms(*a, cw, ch, rect);
    return true;
  }
  if (code >= U'╭' && code <= U'╰') {
    DrawArc(code, cw, ch, rect);
    return true;
  }
  if (code >= U'╱' && code <= U'╳') {
    DrawDiagonals(code, cw, ch, rect);
    return true;
  }
  if (code >= U'▁' && code <= U'█') {  // lower eighths
    const int rows = (ch * static_cast<int>(code - U'▀') + 4) / 8;
    rect(0, ch - rows, cw, rows);
    return true;
  }
  if (code >= U'▉' && code <= U'▏') {  // left eighths, seven down to one
    const int columns = std::max(1, (cw * static_cast<int>(U'▏' - code + 1) + 4) / 8);
    rect(0, 0, columns, ch);
    return true;
  }
  if (code == U'▔') {
    rect(0, 0, cw, std::max(1, ch / 8));
    return true;
  }
  if (code == U'▕') {
    rect(cw - std::max(1, cw / 8), 0, std::max(1, cw / 8), ch);
    return true;
  }
  return false;
}

bool IsRule(char32_t code) {
  return (code >= 0x2500 && code < 0x2580) ||
         (code >= U'▁' && code <= U'▕' && code != U'▐' && code != U'░' && code != U'▒' && code != U'▓');
}

void DrawHanziBox(Bitmap& target, int x, int y, uint16_t code, int sx, int sy) {
  DrawBox(target, x, y, kHanziSize, kHanziSize, code, 4, 4, sx, sy);
}

void DrawCodePageBox(Bitmap& target, int x, int y, uint8_t code, int cw, int ch, int sx, int sy) {
  DrawBox(target, x, y, cw, ch, code, 2, 4, sx, sy);
}

}  // namespace printset::vprinter
