#pragma once
// The settings of the standard command set that ESC @ puts back: text
// styles, print area, characters, barcode and 2-D code settings, the
// graphics print buffer and page mode.
#include <string>
#include <vector>

#include "printer/bitmap.h"

namespace printset::vprinter {

struct BarcodeSettings {
  int height = 162;  // dots
  int module = 3;    // dots per narrow bar
  int hri = 0;       // 0 none, 1 above, 2 below, 3 both
  bool hriFontB = false;
};

// What GS ( k keeps between storing a symbol's data and printing it.
struct SymbolSettings {
  int qrModel = 2;  // 1, 2, or 3 for micro QR
  int qrModule = 3;
  char qrLevel = 'L';
  std::string qrData;
  int pdfColumns = 0, pdfRows = 0;  // 0: automatic
  int pdfModule = 3, pdfRowHeight = 3;
  int pdfLevel = -1;  // -1: by ratio
  bool pdfTruncated = false;
  std::string pdfData;
  int maxiMode = 2;
  std::string maxiData;
  int escZType = 0;  // GS Z: what ESC Z prints (0 PDF417, 1 DataMatrix, 2 QR)
};

struct PageSettings {
  bool on = false;
  int direction = 0;  // ESC T: 0 left to right, 1 bottom to top, 2 right to left, 3 top to bottom
  int x = 0, y = 0, width = 0, height = 0;  // ESC W; width 0: the paper width
};

struct StandardModes {
  int widthMul = 1, heightMul = 1;  // 1 … 8
  // Double-byte characters: GS ! sets them with the rest, FS ! and FS W alone.
  int hanziWidthMul = 1, hanziHeightMul = 1;
  int underline = 0;  // 0, 1 or 2 dots
  bool doubleStrike = false;
  bool reverse = false;
  bool rotate90 = false;
  bool italic = false;
  int charSpacing = 0;                                              // dots right of each character
  int leftMargin = 0;                                               // dots
  int areaWidth = 0;                                                // dots; 0: to the right edge
  std::vector<int> tabs = {8, 16, 24, 32, 40, 48, 56, 64, 72, 80};  // columns
  int codePage = 0;                                                 // ESC t
  bool utf8 = false;                                                // FS ( C: text is UTF-8
  bool shiftJis = false;                                            // FS C 1 or 2: Shift JIS, not GBK
  int internationalSet = 0;                                         // ESC R
  int hanziUnderline = 0;                                           // FS -
  BarcodeSettings barcode;
  SymbolSettings symbol;
  Bitmap printBuffer;  // GS ( L stored graphics, printed by GS ( L 2
  PageSettings page;
};

}  // namespace printset::vprinter
