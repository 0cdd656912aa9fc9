#pragma once
// The printer's character shapes: a small built-in 5 × 8 design for ASCII,
// drawn into the 12 × 24 cell (font A) or the 9 × 17 cell (font B), and
// marked boxes for characters the printer holds no shape for.
#include <cstdint>

#include "printer/bitmap.h"

namespace printset::vprinter {

inline constexpr int kFontAWidth = 12, kFontAHeight = 24;
inline constexpr int kFontBWidth = 9, kFontBHeight = 17;
inline constexpr int kHanziSize = 24;

// One ASCII character (0x20 … 0x7E; anything else draws "?") in its cell
// at (x, y), each cell dot scaled by sx × sy.
void DrawAscii(Bitmap& target, int x, int y, uint8_t c, bool fontB, int sx, int sy, bool bold);

// A double-byte character in its 24 × 24 cell: a frame holding the 16
// bits of its code, so different characters look different.
void DrawHanziBox(Bitmap& target, int x, int y, uint16_t code, int sx, int sy);

// Box-drawing lines (U+2500 …) and block elements (U+2580 …) drawn to the
// edges of a cw × ch cell, so that neighbours join into ruled lines as on
// the printer; false for any other character.
bool DrawRule(Bitmap& target, int x, int y, char32_t code, int cw, int ch, int sx, int sy);
bool IsRule(char32_t code);

// A code-page character (0x80 … 0xFF) in a cw × ch cell: a frame holding
// the 8 bits of its code.
void DrawCodePageBox(Bitmap& target, int x, int y, uint8_t code, int cw, int ch, int sx, int sy);

}  // namespace printset::vprinter
