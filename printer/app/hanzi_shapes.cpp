#include "printer/app/hanzi_shapes.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <tuple>

#include "printer/font.h"

namespace printset::vprinter {
namespace {
// The desktop's fonts the paper takes shapes from, in order: the first that
// has a character draws it. Japanese text wants Japanese forms of the
// characters it shares with Chinese.
constexpr const char* kFonts[] = {
    "WenQuanYi Micro Hei Mono", "DejaVu Sans Mono", "DejaVu Sans", "Loma", "Scheherazade", "IPAGothic"};
constexpr const char* kJapaneseFonts[] = {"IPAGothic", "WenQuanYi Micro Hei Mono"};

// One character in the first of `families` that has it, w × h dots, or
// nothing when none has a shape for it.
Bitmap Drawn(char32_t code, int w, int h, int pixelSize, Qt::Alignment where,
             std::span<const char* const> families) {
  // Printers on several endpoint threads draw; the font engines are shared.
  static std::mutex drawing;
  std::lock_guard lock(drawing);
  QFont font;
  bool found = false;
  for (const char* family : families) {
    font = QFont(QString::fromLatin1(family));
    font.setPixelSize(pixelSize);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoFontMerging));
    // A family that is not installed stands in for another; only the named one counts.
    if (QFontInfo(font).family() == font.family() && QFontMetrics(font).inFontUcs4(code)) {
      found = true;
      break;
    }
  }
  if (!found) return {};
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
  auto shared = std::make_shared<ShapeCache<std::pair<char32_t, bool>>>();
  return [shared](char32_t code, bool japanese, Bitmap& cell) {
    std::lock_guard lock(shared->mutex);
    auto* cache = &shared->shapes;
    const auto key = std::make_pair(code, japanese);
    if (auto hit = cache->find(key); hit != cache->end()) {
      cell = hit->second;
      return !cell.Empty();
    }
    const Bitmap shape = Drawn(code, kHanziSize, kHanziSize, kHanziSize - 2, Qt::AlignCenter,
                               japanese ? std::span<const char* const>(kJapaneseFonts) : kFonts);
    (*cache)[key] = shape;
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
    const Bitmap shape = Drawn(code, w, h, h - h / 6, Qt::AlignHCenter | Qt::AlignBottom, kFonts);
    (*cache)[key] = shape;
    cell = shape;
    return !shape.Empty();
  };
}

}  // namespace printset::vprinter
