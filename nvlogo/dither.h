#pragma once
// Grey pictures to dots: plain functions over 0-255 grey values (0 black,
// 255 white), rows top first, so that the window, the command line and the
// benchmarks share them. Each writes one byte a pixel to `dots`: 1 where the
// printer makes a dot, 0 where the paper stays blank. The grey value is
// used as it is, without a gamma step, as receipt encoders do.
#include <cstdint>

namespace printset {

// Rec. 601 brightness of a colour 0x00BBGGRR, rounded; a grey gives itself.
inline uint8_t Grey(uint32_t colour) {
  const uint32_t r = colour & 0xFF, g = colour >> 8 & 0xFF, b = colour >> 16 & 0xFF;
  return static_cast<uint8_t>((299 * r + 587 * g + 114 * b + 500) / 1000);
}

// A dot where the grey is below `level` (0-255).
void ThresholdDots(const uint8_t* grey, int width, int height, int level, uint8_t* dots);

// Error diffusion to the right and the row below (7, 3, 5, 1 sixteenths).
void FloydSteinbergDots(const uint8_t* grey, int width, int height, uint8_t* dots);

// Error diffusion of three quarters of the error to six neighbours, an
// eighth each: lighter, crisper, and the darkest greys fill in.
void AtkinsonDots(const uint8_t* grey, int width, int height, uint8_t* dots);

// Ordered dithering with the Bayer matrix of side 4 or 8.
void BayerDots(const uint8_t* grey, int width, int height, int side, uint8_t* dots);

}  // namespace printset
