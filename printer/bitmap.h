#pragma once
// One-bit pictures: the paper, the stored images and the print line.
#include <cstdint>
#include <string_view>
#include <vector>

namespace printset::vprinter {

// Rows of (width + 7) / 8 bytes, the leftmost dot in bit 7; 1 is a dot.
class Bitmap {
 public:
  Bitmap() = default;
  Bitmap(int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Stride() const { return stride_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }

  bool Get(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
    return bits_[static_cast<size_t>(y) * stride_ + x / 8] & (0x80 >> (x % 8));
  }
  void Set(int x, int y) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    bits_[static_cast<size_t>(y) * stride_ + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  }
  void FillRect(int x, int y, int w, int h);
  const uint8_t* Row(int y) const { return bits_.data() + static_cast<size_t>(y) * stride_; }
  uint8_t* Row(int y) { return bits_.data() + static_cast<size_t>(y) * stride_; }

  // More rows at the bottom, blank.
  void GrowTo(int height);
  // ORs src onto this one with its top left corner at (x, y); what falls
  // outside is dropped.
  void Draw(const Bitmap& src, int x, int y);
  // The same for one row of src, onto row y with its left end at x.
  void DrawRow(const Bitmap& src, int row, int x, int y);
  // Rows [from, to) as a bitmap of their own.
  Bitmap Rows(int from, int to) const;
  // Forgets the top rows, keeping the memory for the rows to come.
  void DropRows(int rows);
  // Rows [from, to) and only the first `width` columns of them.
  Bitmap Crop(int width, int from, int to) const;
  // Each dot as sx × sy dots.
  Bitmap Scaled(int sx, int sy) const;
  // Turned half a turn.
  Bitmap Rotated180() const;
  // Dots where there were none, and none where there were.
  Bitmap Inverted() const;
  // Dots set.
  size_t Count() const;

  bool operator==(const Bitmap&) const = default;

  // Column data as the NV and downloaded images carry it: xUnits * 8
  // columns, each yUnits bytes from the top, bit 7 topmost.
  static Bitmap FromColumns(std::string_view data, int xUnits, int yUnits);
  // Row data as the raster image carries it: height rows of xBytes bytes.
  static Bitmap FromRows(std::string_view data, int xBytes, int height);

 private:
  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;
  std::vector<uint8_t> bits_;
};

}  // namespace printset::vprinter
