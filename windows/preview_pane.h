#pragma once
// What the printer will make of the picture: the dots of the raster bytes
// that the NV logo download would send, drawn from those bytes, beside the
// picture, with their count.
#include <QImage>
#include <QLabel>
#include <QWidget>
#include <cstdint>
#include <string>

#include "pictures/picture_dots.h"

namespace printset {

// The dots at their own size above a line that gives the byte count, in red
// with the download's refusal when they are over the limit.
class PreviewPane : public QWidget {
  Q_OBJECT
 public:
  explicit PreviewPane(QWidget* parent);

  void Show(DotsPreview preview);
  // No dots: the reason the download would refuse, in red.
  void ShowProblem(const std::string& text);

  const DotsPreview& Shown() const { return preview_; }
  QLabel* SizeLabel() const { return size_; }
  // The size the pane takes for its dots and line.
  QSize Needed() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Place();

  DotsPreview preview_;
  QLabel* size_;
};

}  // namespace printset
