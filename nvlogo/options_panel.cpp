/*
 * Builds the panel whose settings reshape the picture before any conversion: fit to a paper width,
 * the conversion method, a brightness level and invert. Every control change re-enables the
 * dependent controls and emits changed, which the window answers by preparing the picture again.
 * Options reads the controls back and raises EPrepareError for a fit width outside kMinFitDots …
 * kMaxFitDots, or for conversion text that names no conversion.
 */
#include "nvlogo/options_panel.h"

#include <QLabel>

#include "core/numconv.h"
#include "widgets/vcl.h"

namespace printset {

namespace {
// The window's captions of the conversions, in the order of kConversions.
const std::vector<const char*> kConversionCaptions = {"颜色阈值(原有)", "亮度阈值",  "Floyd-Steinberg",
                                                      "Atkinson",       "Bayer 4x4", "Bayer 8x8"};
}  // namespace

OptionsPanel::OptionsPanel(QWidget* parent) : QWidget(parent) {
  fitToWidth = MakeCheck(this, "fitToWidth", "适应纸宽", {0, 0, 100, 24});
  // fitDots starts on its third item, and stays disabled until fit is ticked.
  fitDots = new TComboBox(this, "fitDots", {"384", "512", "576"}, 2);
  fitDots->setGeometry(104, 0, 80, 24);
  MakeLabel(this, "", "点", {190, 0, 40, 24});
  MakeLabel(this, "", "转换", {0, 28, 40, 24});
  conversion = new TComboBox(this, "conversion", kConversionCaptions, 0);
  conversion->setGeometry(44, 28, 200, 24);
  MakeLabel(this, "", "亮度", {0, 56, 40, 24});
  level = MakeControl<QSpinBox>(this, "level", {44, 56, 70, 24});
  level->setRange(0, 255);
  level->setValue(kDefaultLevel);
  // The level box is enabled only while the second conversion is chosen.
  level->setEnabled(false);
  invert = MakeCheck(this, "invert", "反色", {130, 56, 100, 24});
  fitDots->setEnabled(false);

  // One handler serves all five controls. It makes fitDots follow the fit tick and level follow
  // the conversion before it tells the window.
  auto emitChanged = [this] {
    fitDots->setEnabled(fitToWidth->isChecked());
    level->setEnabled(conversion->ItemIndex() == 1);
    emit changed();
  };
  connect(fitToWidth, &QCheckBox::toggled, this, emitChanged);
  connect(fitDots, &TComboBox::userChanged, this, emitChanged);
  connect(conversion, &TComboBox::userChanged, this, emitChanged);
  connect(level, &QSpinBox::valueChanged, this, emitChanged);
  connect(invert, &QCheckBox::toggled, this, emitChanged);
}

PictureOptions OptionsPanel::Options() const {
  PictureOptions o;
  if (fitToWidth->isChecked()) {
    const int i = fitDots->ItemIndex();
    // A negative item index means text typed into the box, which is read as a number; a listed
    // item takes its width from kPaperDots.
    o.fitDots = i >= 0 ? kPaperDots[i] : StrToInt(fitDots->Text());
    if (o.fitDots < kMinFitDots || o.fitDots > kMaxFitDots)
      throw EPrepareError("The width to fit must be " + std::to_string(kMinFitDots) + " to " +
                          std::to_string(kMaxFitDots) + " dots, not " + std::to_string(o.fitDots));
  }
  const int c = conversion->ItemIndex();
  if (c >= 0) {
    o.conversion = kConversions[c];
  } else if (auto named = ConversionNamed(conversion->Text())) {
    o.conversion = *named;  // the command line's name, typed
  } else {
    throw EPrepareError("'" + conversion->Text() + "' is no conversion");
  }
  // Level and invert are read even while level is disabled.
  o.level = level->value();
  o.invert = invert->isChecked();
  return o;
}

}  // namespace printset
