#include "nvlogo/dither.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace printset {

namespace {
// Errors are carried in sixteenths of a grey step, in int: an image row of
// error terms a few rows deep, with a margin of two at each end so that no
// neighbour needs a bounds test.
constexpr int kScale = 16;
constexpr int kMid = 128 * kScale;
constexpr int kWhite = 255 * kScale;
constexpr int kMargin = 2;

// The Bayer matrix of side 2^k: each entry's rank in the ordered pattern.
// The lowest bits of the place weigh most, so that neighbours differ most.
int BayerRank(int side, int x, int y) {
  int rank = 0;
  for (int bit = 1, weight = side * side / 4; bit < side; bit *= 2, weight /= 4) {
    const int xb = (x & bit) != 0, yb = (y & bit) != 0;
    rank += (2 * (xb ^ yb) + yb) * weight;
  }
  return rank;
}
}  // namespace

void ThresholdDots(const uint8_t* grey, int width, int height, int level, uint8_t* dots) {
  const size_t n = static_cast<size_t>(width) * height;
  for (size_t i = 0; i < n; ++i) dots[i] = grey[i] < level;
}

void FloydSteinbergDots(const uint8_t* grey, int width, int height, uint8_t* dots) {
  const size_t row = static_cast<size_t>(width) + 2 * kMargin;
  std::vector<int> errors(2 * row, 0);
  int* here = errors.data() + kMargin;
  int* below = here + row;
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = grey + static_cast<size_t>(y) * width;
    uint8_t* out = dots + static_cast<size_t>(y) * width;
    int carry = 0;  // the error for the next pixel of this row
    for (int x = 0; x < width; ++x) {
      const int v = in[x] * kScale + here[x] + carry;
      const bool dot = v < kMid;
      out[x] = dot;
      const int e = dot ? v : v - kWhite;
      carry = e * 7 / 16;
      below[x - 1] += e * 3 / 16;
      below[x] += e * 5 / 16;
      below[x + 1] += e - carry - e * 3 / 16 - e * 5 / 16;
    }
    std::swap(here, below);
    std::fill(below - kMargin, below - kMargin + row, 0);
  }
}

void AtkinsonDots(const uint8_t* grey, int width, int height, uint8_t* dots) {
  const size_t row = static_cast<size_t>(width) + 2 * kMargin;
  std::vector<int> errors(3 * row, 0);
  int* rows[3] = {errors.data() + kMargin, errors.data() + row + kMargin, errors.data() + 2 * row + kMargin};
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = grey + static_cast<size_t>(y) * width;
    uint8_t* out = dots + static_cast<size_t>(y) * width;
    int* here = rows[0];
    int* next = rows[1];
    int* after = rows[2];
    for (int x = 0; x < width; ++x) {
      const int v = in[x] * kScale + here[x];
      const bool dot = v < kMid;
      out[x] = dot;
      const int e = (dot ? v : v - kWhite) / 8;
      here[x + 1] += e;
      here[x + 2] += e;
      next[x - 1] += e;
      next[x] += e;
      next[x + 1] += e;
      after[x] += e;
    }
    std::fill(here - kMargin, here - kMargin + row, 0);
    rows[0] = next;
    rows[1] = after;
    rows[2] = here;
  }
}

void BayerDots(const uint8_t* grey, int width, int height, int side, uint8_t* dots) {
  // A dot where grey < (rank + 1/2) * 255 / side², in whole numbers; a flat
  // grey g gets the share 1 - g/255 of dots over each tile.
  const int cells = side * side;
  std::vector<int> limit(static_cast<size_t>(cells));
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      limit[static_cast<size_t>(y * side + x)] = (2 * BayerRank(side, x, y) + 1) * 255;
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = grey + static_cast<size_t>(y) * width;
    uint8_t* out = dots + static_cast<size_t>(y) * width;
    const int* tile = limit.data() + (y % side) * side;
    for (int x = 0; x < width; ++x) out[x] = 2 * cells * in[x] < tile[x % side];
  }
}

}  // namespace printset
