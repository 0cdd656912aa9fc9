/*
 * Lays out the NV logo window's option controls at fixed positions and reads them back as
 * PictureOptions. Every control's change runs one lambda, which first updates which dependent
 * controls are enabled and then emits changed. Options reads each control, taking a listed item
 * where one is selected and otherwise the typed text.
 */
#include "windows/options_panel.h"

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
  fitToWidth_ = MakeCheck(this, "fitToWidth", "适应纸宽", {0, 0, 100, 24});
  // Starts on the third item, "576", and stays disabled until fitToWidth_ is ticked.
  fitDots_ = new TComboBox(this, "fitDots", {"384", "512", "576"}, 2);
  fitDots_->setGeometry(104, 0, 80, 24);
  MakeLabel(this, "", "点", {190, 0, 40, 24});
  MakeLabel(this, "", "转换", {0, 28, 40, 24});
  conversion_ = new TComboBox(this, "conversion", kConversionCaptions, 0);
  conversion_->setGeometry(44, 28, 200, 24);
  MakeLabel(this, "", "亮度", {0, 56, 40, 24});
  level_ = MakeControl<QSpinBox>(this, "level", {44, 56, 70, 24});
  level_->setRange(0, 255);
  level_->setValue(kDefaultLevel);
  // Only the brightness threshold, item 1 of the conversions, uses the level, so it starts
  // disabled while item 0 is selected.
  level_->setEnabled(false);
  invert_ = MakeCheck(this, "invert", "反色", {130, 56, 100, 24});
  fitDots_->setEnabled(false);

  auto emitChanged = [this] {
    fitDots_->setEnabled(fitToWidth_->isChecked());
    level_->setEnabled(conversion_->ItemIndex() == 1);
    emit changed();
  };
  connect(fitToWidth_, &QCheckBox::toggled, this, emitChanged);
  connect(fitDots_, &TComboBox::userChanged, this, emitChanged);
  connect(conversion_, &TComboBox::userChanged, this, emitChanged);
  connect(level_, &QSpinBox::valueChanged, this, emitChanged);
  connect(invert_, &QCheckBox::toggled, this, emitChanged);
}

PictureOptions OptionsPanel::Options() const {
  PictureOptions o;
  if (fitToWidth_->isChecked()) {
    const int i = fitDots_->ItemIndex();
    // A negative index means text was typed over the items; StrToInt then reads it and raises its
    // conversion error for text that is no number.
    o.fitDots = i >= 0 ? kPaperDots[i] : StrToInt(fitDots_->Text());
    // The range is checked only while fitting is on; otherwise fitDots keeps PictureOptions'
    // default.
    if (o.fitDots < kMinFitDots || o.fitDots > kMaxFitDots)
      throw EPrepareError("The width to fit must be " + std::to_string(kMinFitDots) + " to " +
                          std::to_string(kMaxFitDots) + " dots, not " + std::to_string(o.fitDots));
  }
  // The same order as for the fit width: a listed item by index, else the typed text as a
  // conversion name, else an error.
  const int c = conversion_->ItemIndex();
  if (c >= 0) {
    o.conversion = kConversions[c];
  } else if (auto named = ConversionNamed(conversion_->Text())) {
    o.conversion = *named;  // the command line's name, typed
  } else {
    throw EPrepareError("'" + conversion_->Text() + "' is no conversion");
  }
  o.level = level_->value();
  o.invert = invert_->isChecked();
  return o;
}

}  // namespace printset
