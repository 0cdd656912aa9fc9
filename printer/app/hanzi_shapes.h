#pragma once
// Chinese characters for the paper, drawn from the desktop's CJK font.
#include "printer/model.h"

namespace printset::vprinter {

// Shapes from the installed fonts (a CJK one, such as WenQuanYi, where there
// is one); a code that is no GBK character, or one no font draws, gives
// false and prints as a box. Needs a QGuiApplication.
Model::HanziShapes DesktopHanziShapes();

}  // namespace printset::vprinter
