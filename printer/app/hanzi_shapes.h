#pragma once
// Chinese characters and code-page characters for the paper, drawn from
// the desktop's fonts.
#include "printer/model.h"

namespace printset::vprinter {

// Shapes from the installed fonts (WenQuanYi for Chinese, IPA Gothic for
// Japanese, where they are); a character no font draws gives false and
// prints as a box. Needs a QGuiApplication.
Model::HanziShapes DesktopHanziShapes();

// Code-page characters beyond ASCII by code point, in the cell of the font
// asked for; false where no font draws the character.
Model::GlyphShapes DesktopGlyphShapes();

}  // namespace printset::vprinter
