#include "printer/bitmap.h"

#include <algorithm>
#include <bit>
#include <cstddef>

namespace printset::vprinter {

Bitmap::Bitmap(int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), stride_((width_ + 7) / 8) {
  bits_.assign(static_cast<size_t>(stride_) * height_, 0);
}

void Bitmap::FillRect(int x, int y, int w, int h) {
  for (int r = std::max(y, 0); r < std::min(y + h, height_); ++r)
    for (int c = std::max(x, 0); c < std::min(x + w, width_); ++c) Set(c, r);
}

void Bitmap::GrowTo(int height) {
  if (height <= height_) return;
  height_ = height;
  bits_.resize(static_cast<size_t>(stride_) * height_, 0);
}

void Bitmap::Draw(const Bitmap& src, int x, int y) {
  const int r0 = std::max(0, -y), r1 = std::min(src.height_, height_ - y);
  if (x < 0) {
    for (int r = r0; r < r1; ++r)
      for (int c = -x; c < src.width_; ++c)
        if (src.Get(c, r)) Set(x + c, y + r);
    return;
  }
  // Whole bytes, shifted into place: each source byte lands on one or two
  // target bytes.
  const int b0 = x / 8, shift = x % 8;
  const int bytes = std::min(src.stride_, stride_ - b0);
  const uint8_t lastMask = width_ % 8 ? static_cast<uint8_t>(0xFF << (8 - width_ % 8)) : 0xFF;
  for (int r = r0; r < r1; ++r) {
    const uint8_t* s = src.Row(r);
    uint8_t* d = Row(y + r) + b0;
    for (int i = 0; i < bytes; ++i) {
      if (!s[i]) continue;
      d[i] |= static_cast<uint8_t>(s[i] >> shift);
      if (shift && b0 + i + 1 < stride_) d[i + 1] |= static_cast<uint8_t>(s[i] << (8 - shift));
    }
    // Dots past the target's width would land in the padding bits.
    Row(y + r)[stride_ - 1] &= lastMask;
  }
}

Bitmap Bitmap::Rows(int from, int to) const {
  from = std::clamp(from, 0, height_);
  to = std::clamp(to, from, height_);
  Bitmap out(width_, to - from);
  std::copy(bits_.begin() + static_cast<std::ptrdiff_t>(from) * stride_,
            bits_.begin() + static_cast<std::ptrdiff_t>(to) * stride_, out.bits_.begin());
  return out;
}

Bitmap Bitmap::Crop(int width, int from, int to) const {
  from = std::clamp(from, 0, height_);
  to = std::clamp(to, from, height_);
  Bitmap out(std::clamp(width, 0, width_), to - from);
  for (int r = 0; r < out.height_; ++r) std::copy_n(Row(from + r), out.stride_, out.Row(r));
  if (out.width_ % 8)
    for (int r = 0; r < out.height_; ++r)
      out.Row(r)[out.stride_ - 1] &= static_cast<uint8_t>(0xFF << (8 - out.width_ % 8));
  return out;
}

Bitmap Bitmap::Scaled(int sx, int sy) const {
  if (sx == 1 && sy == 1) return *this;
  Bitmap out(width_ * sx, height_ * sy);
  for (int y = 0; y < height_; ++y) {
    uint8_t* d = out.Row(y * sy);
    const uint8_t* s = Row(y);
    if (sx == 1) {
      std::copy_n(s, stride_, d);
    } else if (sx == 2) {
      // Each bit doubled: a byte becomes two.
      for (int i = 0; i < stride_; ++i) {
        uint16_t wide = 0;
        for (int bit = 0; bit < 8; ++bit)
          if (s[i] & (0x80 >> bit)) wide |= static_cast<uint16_t>(0xC000 >> (2 * bit));
        if (2 * i < out.stride_) d[2 * i] = static_cast<uint8_t>(wide >> 8);
        if (2 * i + 1 < out.stride_) d[2 * i + 1] = static_cast<uint8_t>(wide);
      }
    } else {
      for (int x = 0; x < width_; ++x)
        if (Get(x, y)) out.FillRect(x * sx, y * sy, sx, 1);
    }
    for (int k = 1; k < sy; ++k) std::copy_n(d, out.stride_, out.Row(y * sy + k));
  }
  return out;
}

Bitmap Bitmap::Rotated180() const {
  Bitmap out(width_, height_);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x)
      if (Get(x, y)) out.Set(width_ - 1 - x, height_ - 1 - y);
  return out;
}

size_t Bitmap::Count() const {
  size_t n = 0;
  for (uint8_t b : bits_) n += static_cast<size_t>(std::popcount(b));
  return n;
}

Bitmap Bitmap::FromColumns(std::string_view data, int xUnits, int yUnits) {
  Bitmap out(xUnits * 8, yUnits * 8);
  const size_t need = static_cast<size_t>(xUnits) * 8 * yUnits;
  for (size_t i = 0; i < std::min(need, data.size()); ++i) {
    const uint8_t b = static_cast<uint8_t>(data[i]);
    if (!b) continue;
    const int column = static_cast<int>(i / yUnits), top = static_cast<int>(i % yUnits) * 8;
    for (int bit = 0; bit < 8; ++bit)
      if (b & (0x80 >> bit)) out.Set(column, top + bit);
  }
  return out;
}

Bitmap Bitmap::FromRows(std::string_view data, int xBytes, int height) {
  Bitmap out(xBytes * 8, height);
  const size_t need = static_cast<size_t>(xBytes) * height;
  std::copy_n(data.begin(), std::min(need, data.size()), out.bits_.begin());
  return out;
}

}  // namespace printset::vprinter
