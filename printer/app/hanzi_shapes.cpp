#include "printer/app/hanzi_shapes.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>
#include <map>
#include <memory>
#include <tuple>

#include "printer/decoder.h"
#include "printer/font.h"

namespace printset::vprinter {

Model::HanziShapes DesktopHanziShapes() {
  // Each character is drawn once; the model calls under the printer's lock.
  auto cache = std::make_shared<std::map<uint16_t, Bitmap>>();
  return [cache](uint16_t gbk, Bitmap& cell) {
    if (auto hit = cache->find(gbk); hit != cache->end()) {
      cell = hit->second;
      return !cell.Empty();
    }
    const char bytes[] = {static_cast<char>(gbk >> 8), static_cast<char>(gbk & 0xFF)};
    const QString text = QString::fromUtf8(GbkToUtf8(std::string_view(bytes, 2)));
    Bitmap shape;
    QFont font(QStringLiteral("WenQuanYi Micro Hei Mono"));
    font.setPixelSize(kHanziSize - 2);
    font.setStyleStrategy(QFont::NoAntialias);
    // "\xNN" back means the bytes are no character.
    if (text.size() == 1 && QFontMetrics(font).inFontUcs4(text.at(0).unicode())) {
      QImage image(kHanziSize, kHanziSize, QImage::Format_Grayscale8);
      image.fill(Qt::white);
      {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRect(0, 0, kHanziSize, kHanziSize), Qt::AlignCenter, text);
      }
      shape = Bitmap(kHanziSize, kHanziSize);
      for (int y = 0; y < kHanziSize; ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < kHanziSize; ++x)
          if (row[x] < 128) shape.Set(x, y);
      }
    }
    (*cache)[gbk] = shape;
    cell = shape;
    return !shape.Empty();
  };
}

Model::GlyphShapes DesktopGlyphShapes() {
  auto cache = std::make_shared<std::map<std::tuple<char32_t, int, int>, Bitmap>>();
  return [cache](char32_t code, int w, int h, Bitmap& cell) {
    const auto key = std::make_tuple(code, w, h);
    if (auto hit = cache->find(key); hit != cache->end()) {
      cell = hit->second;
      return !cell.Empty();
    }
    const QString text = QString::fromUcs4(&code, 1);
    QFont font(QStringLiteral("WenQuanYi Micro Hei Mono"));
    font.setPixelSize(h - h / 6);
    font.setStyleStrategy(QFont::NoAntialias);
    Bitmap shape;
    if (QFontMetrics(font).inFontUcs4(code)) {
      QImage image(w, h, QImage::Format_Grayscale8);
      image.fill(Qt::white);
      {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRect(0, 0, w, h), Qt::AlignHCenter | Qt::AlignBottom, text);
      }
      shape = Bitmap(w, h);
      for (int y = 0; y < h; ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < w; ++x)
          if (row[x] < 128) shape.Set(x, y);
      }
    }
    (*cache)[key] = shape;
    cell = shape;
    return !shape.Empty();
  };
}

}  // namespace printset::vprinter
