#include "printer/app/hanzi_shapes.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include "printer/decoder.h"
#include "printer/font.h"

namespace printset::vprinter {
namespace {
// One character in the desktop's font, w × h dots, or nothing when the
// font has no shape for it.
Bitmap Drawn(char32_t code, int w, int h, int pixelSize, Qt::Alignment where) {
  // Printers on several endpoint threads draw; the font engines are shared.
  static std::mutex drawing;
  std::lock_guard lock(drawing);
  QFont font(QStringLiteral("WenQuanYi Micro Hei Mono"));
  font.setPixelSize(pixelSize);
  font.setStyleStrategy(QFont::NoAntialias);
  if (!QFontMetrics(font).inFontUcs4(code)) return {};
  QImage image(w, h, QImage::Format_Grayscale8);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 0, w, h), where, QString::fromUcs4(&code, 1));
  }
  Bitmap shape(w, h);
  for (int y = 0; y < h; ++y) {
    const uchar* row = image.constScanLine(y);
    for (int x = 0; x < w; ++x)
      if (row[x] < 128) shape.Set(x, y);
  }
  return shape;
}

// Drawn shapes by key, for every printer that shares the function: each
// printer calls under its own lock, so the cache has one of its own.
template <class Key>
struct ShapeCache {
  std::mutex mutex;
  std::map<Key, Bitmap> shapes;
};
}  // namespace

Model::HanziShapes DesktopHanziShapes() {
  // Each character is drawn once.
  auto shared = std::make_shared<ShapeCache<uint16_t>>();
  return [shared](uint16_t gbk, Bitmap& cell) {
    std::lock_guard lock(shared->mutex);
    auto* cache = &shared->shapes;
    if (auto hit = cache->find(gbk); hit != cache->end()) {
      cell = hit->second;
      return !cell.Empty();
    }
    const char bytes[] = {static_cast<char>(gbk >> 8), static_cast<char>(gbk & 0xFF)};
    const std::u32string text = QString::fromUtf8(GbkToUtf8(std::string_view(bytes, 2))).toStdU32String();
    // "\xNN" back means the bytes are no character.
    const Bitmap shape =
        text.size() == 1 ? Drawn(text[0], kHanziSize, kHanziSize, kHanziSize - 2, Qt::AlignCenter) : Bitmap();
    (*cache)[gbk] = shape;
    cell = shape;
    return !shape.Empty();
  };
}

Model::GlyphShapes DesktopGlyphShapes() {
  auto shared = std::make_shared<ShapeCache<std::tuple<char32_t, int, int>>>();
  return [shared](char32_t code, int w, int h, Bitmap& cell) {
    std::lock_guard lock(shared->mutex);
    auto* cache = &shared->shapes;
    const auto key = std::make_tuple(code, w, h);
    if (auto hit = cache->find(key); hit != cache->end()) {
      cell = hit->second;
      return !cell.Empty();
    }
    const Bitmap shape = Drawn(code, w, h, h - h / 6, Qt::AlignHCenter | Qt::AlignBottom);
    (*cache)[key] = shape;
    cell = shape;
    return !shape.Empty();
  };
}

}  // namespace printset::vprinter
