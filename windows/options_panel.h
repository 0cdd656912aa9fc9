#pragma once
// The NV logo window's picture options, in the order they apply: fit to
// the paper's width, the conversion into dots, invert. Each starts off.
#include <QCheckBox>
#include <QSpinBox>
#include <QWidget>

#include "nvlogo/picture_prep.h"
#include "widgets/combobox.h"

namespace printset {

class OptionsPanel : public QWidget {
  Q_OBJECT
 public:
  explicit OptionsPanel(QWidget* parent);

  // The options as set. Raises the number conversion error for a fit width
  // that is not a number, EPrepareError for one out of range.
  PictureOptions Options() const;

 signals:
  // Any option changed, by the user or by a script.
  void changed();

 private:
  // Scripts reach these by their objectNames, nvf.fitToWidth and so on.
  QCheckBox* fitToWidth_;  // scale the picture to the width of fitDots_
  TComboBox* fitDots_;     // 384, 512, 576 dots, or a number typed in
  TComboBox* conversion_;  // the colour threshold, brightness, or a dithering
  QSpinBox* level_;        // the brightness threshold's level, 0-255
  QCheckBox* invert_;      // dots become blanks and blanks dots
};

}  // namespace printset
