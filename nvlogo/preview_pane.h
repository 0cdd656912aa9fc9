#pragma once
// What the printer will make of the picture: the dots of the raster bytes
// that the NV logo download would send, drawn from those bytes, beside the
// picture, with their count.
#include <QImage>
#include <QLabel>
#include <QWidget>
#include <cstdint>
#include <string>

#include "core/bytes.h"
#include "nvlogo/conversion.h"
#include "nvlogo/geometry.h"

namespace printset {

// The NV logo download's geometry and raster bytes for a prepared picture,
// and the dots those bytes make.
struct DotsPreview {
  RasterGeometry geometry;
  ByteString raster;
  QImage dots;
};

// The window's client area with the picture where the window places it.
inline constexpr ClientArea kDefaultArea = {750, 539, 272, 40};

DotsPreview PreviewDots(const Picture& prepared, int crop = 0, int32_t threshold = kDefaultThreshold,
                        const ClientArea& area = kDefaultArea);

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
