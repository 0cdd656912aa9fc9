#pragma once
// Barcodes and 2-D codes as dots, for the rows of commands_barcodes.cpp:
// the types of GS k, CODE128 as a printer encodes it, GS1 element strings,
// and the Zint library's symbols.
#include <string>
#include <string_view>
#include <vector>

#include "printer/bitmap.h"

namespace printset::vprinter {

struct BarcodeType {
  int a, b;  // m of GS k's two forms (-1: none)
  const char* name;
  int zint;
};

// The type of GS k m; nullptr for an m that names none.
const BarcodeType* FindBarcodeType(int m);

// CODE128 data with its code-set selectors ({A {B {C {1 …) as the text it
// stands for; in code set C each byte is two digits.
std::string Code128Text(std::string_view data, std::string* sets);
// CODE128 symbol values exactly as the data asks; empty when the data
// holds what its set cannot.
std::vector<int> Code128Values(std::string_view data);
// One row of CODE128 modules: the bars of each value, then the stop.
Bitmap Code128Modules(const std::vector<int>& values);
// The check digit of UPC and EAN digits: weights 3 and 1 from the right.
char CheckDigit(std::string_view digits);
// GS1 element strings: AIs in brackets, as Zint reads them.
std::string Gs1Bracketed(std::string data);
// Dots of a Zint symbol, one per module; empty with the error when Zint says no.
Bitmap Modules(int symbology, const std::string& data, int inputMode, int o1, int o2, int o3,
               std::string& error);
// Each module as sx × sy dots; empty, and `tooWide` set, when wider than `width`.
Bitmap Grown(const Bitmap& modules, int sx, int sy, int width, bool& tooWide);
// The bytes in quotes, those outside printable ASCII as \xNN.
std::string Quote(std::string_view s);

}  // namespace printset::vprinter
