/*
 * One-bit images: each row is stride bytes, leftmost dot in the top bit of its first byte, dark as
 * 1. Bits past the width in a row's last byte stay zero; Draw, Crop and Inverted clear them again,
 * and Count relies on this. Images are built from command image data (FromColumns, FromRows) or
 * from scratch. Draw copies one image onto another by OR-ing it in, and Rows, Crop and DropRows
 * slice rows off. Scaled, Rotated180 and Inverted each return a new image and leave the source as
 * it is.
 */
#include "printer/bitmap.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

namespace printset::vprinter {
namespace {
// Eight bytes of a row as one number, the leftmost byte highest.
uint64_t FromBigEndian(uint64_t word) {
  // Swapped on little-endian hosts so the first byte in memory is the number's top 8 bits;
  // shifting the number right then moves dots right across byte boundaries.
  return std::endian::native == std::endian::little ? __builtin_bswap64(word) : word;
}
// The same swap works in both directions.
uint64_t ToBigEndian(uint64_t word) { return FromBigEndian(word); }
// Swaps single bits, pairs and nibbles, then whole bytes, so bit 0 changes places with bit 63.
uint64_t ReverseBits(uint64_t v) {
  v = (v >> 1 & 0x5555555555555555) | (v & 0x5555555555555555) << 1;
  v = (v >> 2 & 0x3333333333333333) | (v & 0x3333333333333333) << 2;
  v = (v >> 4 & 0x0F0F0F0F0F0F0F0F) | (v & 0x0F0F0F0F0F0F0F0F) << 4;
  return __builtin_bswap64(v);
}
}  // namespace

// Negative sizes become 0; width 10 gives stride 2 bytes.
Bitmap::Bitmap(int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), stride_((width_ + 7) / 8) {
  bits_.assign(static_cast<size_t>(stride_) * height_, 0);
}

void Bitmap::FillRect(int x, int y, int w, int h) {
  const int c0 = std::max(x, 0), c1 = std::min(x + w, width_);
  if (c0 >= c1) return;
  // Whole bytes between the partial ones at either end.
  const int first = c0 / 8, last = (c1 - 1) / 8;
  const uint8_t head = static_cast<uint8_t>(0xFF >> (c0 % 8));
  const uint8_t tail = static_cast<uint8_t>(0xFF << (7 - (c1 - 1) % 8));
  for (int r = std::max(y, 0); r < std::min(y + h, height_); ++r) {
    uint8_t* d = Row(r);
    if (first == last) {
      // Both ends in one byte: only the bits both masks allow.
      d[first] |= head & tail;
      continue;
    }
    d[first] |= head;
    std::fill(d + first + 1, d + last, uint8_t{0xFF});
    d[last] |= tail;
  }
}

// Never shrinks; the new rows are blank.
void Bitmap::GrowTo(int height) {
  if (height <= height_) return;
  height_ = height;
  bits_.resize(static_cast<size_t>(stride_) * height_, 0);
}

void Bitmap::Draw(const Bitmap& src, int x, int y) {
  // Source rows that would land above or below the target are skipped.
  const int r0 = std::max(0, -y), r1 = std::min(src.height_, height_ - y);
  for (int r = r0; r < r1; ++r) DrawRow(src, r, x, y + r);
}

void Bitmap::DrawRow(const Bitmap& src, int row, int x, int y) {
  if (y < 0 || y >= height_ || row < 0 || row >= src.height_) return;
  // A negative x goes dot by dot, dropping the dots left of the edge.
  if (x < 0) {
    for (int c = -x; c < src.width_; ++c)
      if (src.Get(c, row)) Set(x + c, y);
    return;
  }
  // Whole bytes, shifted into place: each source byte lands on one or two
  // target bytes.
  const int b0 = x / 8, shift = x % 8;
  // The copy stops at the target row's end.
  const int bytes = std::min(src.stride_, stride_ - b0);
  const uint8_t* s = src.Row(row);
  uint8_t* d = Row(y) + b0;
  // Eight bytes at a time, as one big-endian word shifted whole: this is
  // most of what printing a line costs.
  int i = 0;
  // b0 + i + 9 <= stride_ keeps d[i + 8] inside the row for the carried bits.
  for (; i + 8 <= bytes && b0 + i + 9 <= stride_; i += 8) {
    uint64_t word;
    std::memcpy(&word, s + i, 8);
    if (!word) continue;
    const uint64_t shifted = ToBigEndian(FromBigEndian(word) >> shift);
    uint64_t target;
    std::memcpy(&target, d + i, 8);
    target |= shifted;
    std::memcpy(d + i, &target, 8);
    // The low bits that the shift pushed out of the word's last byte go into the next byte.
    if (shift) d[i + 8] |= static_cast<uint8_t>(s[i + 7] << (8 - shift));
  }
  for (; i < bytes; ++i) {
    d[i] |= static_cast<uint8_t>(s[i] >> shift);
    if (shift && b0 + i + 1 < stride_) d[i + 1] |= static_cast<uint8_t>(s[i] << (8 - shift));
  }
  // Dots past the target's width would land in the padding bits.
  if (width_ % 8) Row(y)[stride_ - 1] &= static_cast<uint8_t>(0xFF << (8 - width_ % 8));
}

Bitmap Bitmap::Rows(int from, int to) const {
  from = std::clamp(from, 0, height_);
  // to is clamped no lower than from, so a reversed range gives zero rows.
  to = std::clamp(to, from, height_);
  Bitmap out(width_, to - from);
  std::copy(bits_.begin() + static_cast<std::ptrdiff_t>(from) * stride_,
            bits_.begin() + static_cast<std::ptrdiff_t>(to) * stride_, out.bits_.begin());
  return out;
}

void Bitmap::DropRows(int rows) {
  rows = std::clamp(rows, 0, height_);
  bits_.erase(bits_.begin(), bits_.begin() + static_cast<std::ptrdiff_t>(rows) * stride_);
  height_ -= rows;
}

Bitmap Bitmap::Crop(int width, int from, int to) const {
  from = std::clamp(from, 0, height_);
  to = std::clamp(to, from, height_);
  Bitmap out(std::clamp(width, 0, width_), to - from);
  // Copies the narrower stride's bytes, then clears the bits past the new width: width 10 keeps
  // 0xC0 of the second byte.
  for (int r = 0; r < out.height_; ++r) std::copy_n(Row(from + r), out.stride_, out.Row(r));
  if (out.width_ % 8)
    for (int r = 0; r < out.height_; ++r)
      out.Row(r)[out.stride_ - 1] &= static_cast<uint8_t>(0xFF << (8 - out.width_ % 8));
  return out;
}

Bitmap Bitmap::Scaled(int sx, int sy) const {
  // At 1 × 1 the result is a plain copy.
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
        // A width of 3 gives one output byte (width 6), so the second byte is not written.
        if (2 * i < out.stride_) d[2 * i] = static_cast<uint8_t>(wide >> 8);
        if (2 * i + 1 < out.stride_) d[2 * i + 1] = static_cast<uint8_t>(wide);
      }
    } else {
      // Any other factor: each dark dot as a run of sx dots.
      for (int x = 0; x < width_; ++x)
        if (Get(x, y)) out.FillRect(x * sx, y * sy, sx, 1);
    }
    // The first output row of each source row is repeated sy − 1 times below.
    for (int k = 1; k < sy; ++k) std::copy_n(d, out.stride_, out.Row(y * sy + k));
  }
  return out;
}

Bitmap Bitmap::Rotated180() const {
  // Each row is a string of bits in big-endian words, read backwards word
  // by word with each word's bits reversed; the padding that then stands
  // in front is shifted out.
  const int words = (stride_ + 7) / 8;
  // Width 100 gives stride 13, two words and 28 bits of padding: skip 0, bits 28.
  const int pad = words * 64 - width_;
  const int skip = pad / 64, bits = pad % 64;
  std::vector<uint64_t> in(static_cast<size_t>(words), 0), back(static_cast<size_t>(words) + 1, 0);
  Bitmap out(width_, height_);
  for (int y = 0; y < height_; ++y) {
    std::fill(in.begin(), in.end(), 0);
    std::memcpy(in.data(), Row(y), static_cast<size_t>(stride_));
    for (int k = 0; k < words; ++k)
      back[static_cast<size_t>(k)] = ReverseBits(FromBigEndian(in[static_cast<size_t>(words - 1 - k)]));
    uint8_t* d = out.Row(height_ - 1 - y);
    for (int k = 0; k < words; ++k) {
      const size_t from = static_cast<size_t>(k + skip);
      // back holds one extra zero word, so hi and lo never read past the row.
      const uint64_t hi = from < back.size() ? back[from] : 0,
                     lo = from + 1 < back.size() ? back[from + 1] : 0;
      const uint64_t word = ToBigEndian(bits ? hi << bits | lo >> (64 - bits) : hi);
      // The last word writes only the bytes the row has.
      std::memcpy(d + k * 8, &word, static_cast<size_t>(std::min(8, stride_ - k * 8)));
    }
  }
  return out;
}

Bitmap Bitmap::Inverted() const {
  Bitmap out(width_, height_);
  // Inverting also sets the padding bits, cleared again below.
  for (size_t i = 0; i < bits_.size(); ++i) out.bits_[i] = static_cast<uint8_t>(~bits_[i]);
  if (width_ % 8)
    for (int y = 0; y < height_; ++y)
      out.Row(y)[stride_ - 1] &= static_cast<uint8_t>(0xFF << (8 - width_ % 8));
  return out;
}

size_t Bitmap::Count() const {
  size_t n = 0;
  // Counts dark dots; correct only while the padding bits are zero.
  for (uint8_t b : bits_) n += static_cast<size_t>(std::popcount(b));
  return n;
}

Bitmap Bitmap::FromColumns(std::string_view data, int xUnits, int yUnits) {
  Bitmap out(xUnits * 8, yUnits * 8);
  const size_t need = static_cast<size_t>(xUnits) * 8 * yUnits;
  for (size_t i = 0; i < std::min(need, data.size()); ++i) {
    const uint8_t b = static_cast<uint8_t>(data[i]);
    if (!b) continue;
    // Data runs column by column, yUnits bytes each from the top, top dot in the byte's top bit:
    // with yUnits 3, byte 4 is column 1, dots 8 … 15.
    const int column = static_cast<int>(i / yUnits), top = static_cast<int>(i % yUnits) * 8;
    for (int bit = 0; bit < 8; ++bit)
      if (b & (0x80 >> bit)) out.Set(column, top + bit);
  }
  return out;
}

Bitmap Bitmap::FromRows(std::string_view data, int xBytes, int height) {
  Bitmap out(xBytes * 8, height);
  const size_t need = static_cast<size_t>(xBytes) * height;
  // Bytes are copied row by row; the width is whole bytes, so there is no padding, and data that
  // is too short leaves the last rows blank.
  std::copy_n(data.begin(), std::min(need, data.size()), out.bits_.begin());
  return out;
}

}  // namespace printset::vprinter
