#pragma once
// The printers' code pages, as data: codepage_tables.cpp.
#include <cstddef>

namespace printset::vprinter {

struct CodePageTable {
  int number;           // n of ESC t
  const char* name;     // as printers' manuals list it
  char32_t upper[128];  // bytes 80 … FF; 0: no character
};

extern const CodePageTable kCodePageTables[];
extern const size_t kCodePageTableCount;

}  // namespace printset::vprinter
