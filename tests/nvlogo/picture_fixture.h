#pragma once
// Picture files other than bitmaps, made in the test: PNG and JPEG through
// the toolkit's writers, GIF by hand (the toolkit writes none), and headers
// that claim far more than their files hold.
#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <cstdint>
#include <string>
#include <vector>

namespace fixture {

inline std::string Saved(const QImage& image, const char* format, int quality = -1) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, format, quality)) return {};
  return bytes.toStdString();
}

inline uint32_t Crc32(const std::string& bytes, size_t from, size_t to) {
  uint32_t crc = 0xFFFFFFFF;
  for (size_t i = from; i < to; ++i) {
    crc ^= static_cast<uint8_t>(bytes[i]);
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
  }
  return ~crc;
}

inline void PutBig32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (24 - 8 * i));
}

// A real PNG whose IHDR now claims width x height, its checksum mended.
inline std::string PngClaiming(uint32_t width, uint32_t height) {
  std::string png = Saved(QImage(8, 8, QImage::Format_RGB32), "png");
  // Signature (8), length (4), "IHDR" (4), width, height.
  PutBig32(png, 16, width);
  PutBig32(png, 20, height);
  PutBig32(png, 29, Crc32(png, 12, 29));
  return png;
}

// The PNG with its first IDAT's deflate data spoilt (all bits set after the
// stream's first bytes) under a checksum that matches: only inflating finds
// the damage.
inline std::string PngThatDoesNotInflate(std::string png) {
  const size_t at = png.find("IDAT") - 4;
  uint32_t length = 0;
  for (size_t i = 0; i < 4; ++i) length = length << 8 | static_cast<uint8_t>(png[at + i]);
  for (size_t i = at + 10; i < at + 8 + length; ++i) png[i] = '\xFF';
  PutBig32(png, at + 8 + length, Crc32(png, at + 4, at + 8 + length));
  return png;
}

// A real JPEG whose frame header now claims width x height (16 bits each:
// the most a JPEG can say); progressive: one written in several scans.
inline std::string JpegClaiming(uint16_t width, uint16_t height, bool progressive = false) {
  QImage image(16, 16, QImage::Format_RGB32);
  image.fill(Qt::gray);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setProgressiveScanWrite(progressive);
  if (!writer.write(image)) return {};
  std::string jpeg = bytes.toStdString();
  const uint8_t frame = progressive ? 0xC2 : 0xC0;
  for (size_t i = 2; i + 9 < jpeg.size(); ++i)
    if (static_cast<uint8_t>(jpeg[i]) == 0xFF && static_cast<uint8_t>(jpeg[i + 1]) == frame) {
      jpeg[i + 5] = static_cast<char>(height >> 8);
      jpeg[i + 6] = static_cast<char>(height);
      jpeg[i + 7] = static_cast<char>(width >> 8);
      jpeg[i + 8] = static_cast<char>(width);
      break;
    }
  return jpeg;
}

// A GIF of two colours (0 white, 1 black), one frame per drawing ('#' is
// black), each frame the screen's size. transparent: colour 0 is see-through.
inline std::string Gif(const std::vector<std::vector<std::string>>& frames, bool transparent = false) {
  const int w = static_cast<int>(frames[0][0].size()), h = static_cast<int>(frames[0].size());
  std::string g = "GIF89a";
  auto le16 = [&g](int v) {
    g += static_cast<char>(v & 0xFF);
    g += static_cast<char>(v >> 8 & 0xFF);
  };
  le16(w);
  le16(h);
  g += std::string("\x80\x00\x00", 3);              // a global table of two colours
  g += std::string("\xFF\xFF\xFF\x00\x00\x00", 6);  // white, black
  for (const auto& frame : frames) {
    if (transparent) g += std::string("\x21\xF9\x04\x01\x00\x00\x00\x00", 8);
    g += '\x2C';
    le16(0);
    le16(0);
    le16(w);
    le16(h);
    g += '\x00';
    g += '\x02';  // LZW codes start at 3 bits
    // Each pixel as a clear code and its literal: the code width never grows.
    std::string data;
    uint32_t bits = 0;
    int count = 0;
    auto put = [&](uint32_t code) {
      bits |= code << count;
      count += 3;
      while (count >= 8) {
        data += static_cast<char>(bits & 0xFF);
        bits >>= 8;
        count -= 8;
      }
    };
    for (const std::string& row : frame)
      for (char c : row) {
        put(4);
        put(c == '#' ? 1 : 0);
      }
    put(5);
    if (count > 0) data += static_cast<char>(bits & 0xFF);
    for (size_t at = 0; at < data.size(); at += 255) {
      const std::string block = data.substr(at, 255);
      g += static_cast<char>(block.size());
      g += block;
    }
    g += '\x00';
  }
  g += '\x3B';
  return g;
}

}  // namespace fixture
