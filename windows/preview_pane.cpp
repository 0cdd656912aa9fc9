/*
 * Shows a DotsPreview as its dots at their own size, with a wrapped label beneath that gives the
 * byte count. Show and ShowProblem both replace the stored preview and set the label's text and
 * colour, then call Place. Place resizes the pane to Needed and moves the label below the dots.
 * paintEvent draws only the exposed part of the dots, one band of rows at a time.
 */
#include "windows/preview_pane.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include "widgets/vcl.h"

namespace printset {

namespace {
constexpr int kGap = 6;
constexpr int kLineHeight = 40;  // two lines
constexpr int kLineWidth = 270;
// Rows drawn at a time: only a band of a very wide strip is ever converted
// for the screen.
constexpr int kPaintBand = 64;
}  // namespace

PreviewPane::PreviewPane(QWidget* parent) : QWidget(parent) {
  setObjectName("preview");
  size_ = MakeLabel(this, "previewSize", "", {0, 0, kLineWidth, kLineHeight});
  size_->setWordWrap(true);
  size_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void PreviewPane::Show(DotsPreview preview) {
  preview_ = std::move(preview);
  const int bytes = preview_.geometry.byteCount;
  // The limit itself already counts as over: a count equal to kByteCountLimit turns the line red
  // and adds the refusal.
  const bool over = bytes >= kByteCountLimit;
  std::string text = "下载数据: " + std::to_string(bytes) + " 字节";
  if (over) text += "\n" + std::string(kCannotDownload);
  size_->setText(U(text.c_str()));
  SetTextColor(size_, over ? Qt::red : Qt::black, {QPalette::WindowText});
  Place();
}

void PreviewPane::ShowProblem(const std::string& text) {
  // An empty preview has a null dots image, so Needed shrinks to the label's line and paintEvent
  // draws nothing.
  preview_ = DotsPreview{};
  size_->setText(QString::fromStdString(text));
  SetTextColor(size_, Qt::red, {QPalette::WindowText});
  Place();
}

QSize PreviewPane::Needed() const {
  const QSize dots = preview_.dots.size();
  return {std::max(dots.width(), kLineWidth), dots.height() + kGap + kLineHeight};
}

void PreviewPane::Place() {
  resize(Needed());
  size_->move(0, preview_.dots.height() + kGap);
  update();
}

void PreviewPane::paintEvent(QPaintEvent* event) {
  if (preview_.dots.isNull()) return;
  QPainter painter(this);
  const QRect exposed = event->rect() & preview_.dots.rect();
  for (int y = exposed.top(); y <= exposed.bottom(); y += kPaintBand) {
    const QRect band(exposed.left(), y, exposed.width(), std::min(kPaintBand, exposed.bottom() + 1 - y));
    painter.drawImage(band.topLeft(), preview_.dots.copy(band));
  }
}

}  // namespace printset
