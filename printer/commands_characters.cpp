// Characters: the code page of ESC t, the international set of ESC R, the
// encoding of FS ( C and the Kanji settings a GBK printer takes and
// leaves. The tables they choose from are in codepages.cpp.
#include "printer/codepages.h"
#include "printer/command_rows.h"
#include "printer/model.h"

namespace printset::vprinter {
namespace {
using namespace std::string_view_literals;

// FS ( … pL pH fn m: fn and m, -1 where the command is too short.
int Fn(const Event& e) { return e.Param(0) + 256 * e.Param(1) >= 1 ? e.Param(2) : -1; }
int FnArg(const Event& e, size_t i) {
  return e.Param(0) + 256 * e.Param(1) >= 2 + static_cast<int>(i) ? e.Param(3 + i) : -1;
}

std::string EncodingWords(const Event& e) {
  const int fn = Fn(e), m = FnArg(e, 0);
  if (fn == 48 && (m == 1 || m == 49)) return "character encoding: one byte (code page)";
  if (fn == 48 && (m == 2 || m == 50)) return "character encoding: UTF-8";
  if (fn == 48) return "character encoding: unknown value " + std::to_string(m) + " (ignored)";
  if (fn == 60) return "font priority " + std::to_string(m) + " (one font for each script built in)";
  return "FS ( C function " + std::to_string(fn) + " (ignored)";
}
}  // namespace

std::span<const CommandEntry> CommandRows::CharacterRows() {
  static constexpr CommandEntry kRows[] = {
      {"\x1Bt"sv, Layout::Fixed, 1, "ESC t",
       [](const Event& e) {
         const int n = e.Param(0);
         const char* name = CodePageName(n);
         return "code page " + std::to_string(n) +
                (name ? std::string(": ") + name : ": not built in (boxes print)");
       },
       [](Model& m, const Event& e, Effect&) { m.std_.codePage = e.Param(0); }},
      {"\x1BR"sv, Layout::Fixed, 1, "ESC R",
       [](const Event& e) {
         const int n = e.Param(0);
         const char* name = InternationalSetName(n);
         if (name) return std::string("international character set ") + name;
         return "international character set " + std::to_string(n) + " (not built in, USA prints)";
       },
       [](Model& m, const Event& e, Effect&) {
         const int n = e.Param(0);
         m.std_.internationalSet = InternationalSetName(n) ? n : 0;
       }},
      // FS ( C fn 48: one-byte code pages (m 1) or UTF-8 (m 2); fn 60: font priority.
      {"\x1C(C"sv, Layout::LengthPrefixed, 0, "FS ( C", EncodingWords,
       [](Model& m, const Event& e, Effect&) {
         const int mode = FnArg(e, 0);
         if (Fn(e) == 48 && (mode == 1 || mode == 49 || mode == 2 || mode == 50))
           m.std_.utf8 = mode == 2 || mode == 50;
       }},
      // FS ( A fn 48: the Kanji font. One double-byte font is built in.
      {"\x1C(A"sv, Layout::LengthPrefixed, 0, "FS ( A",
       [](const Event& e) {
         if (Fn(e) == 48)
           return "Chinese character font " + std::to_string(FnArg(e, 0)) + " (one font built in)";
         return "FS ( A function " + std::to_string(Fn(e)) + " (ignored)";
       }},
      // FS C n: Shift JIS (n 1, 2) reads double bytes at its lead bytes,
      // with or without Chinese mode; JIS (0) gives back the printer's own
      // GBK, which Chinese mode turns on and off.
      {"\x1C"
       "C"sv,
       Layout::Fixed, 1, "FS C",
       [](const Event& e) {
         const int n = e.Param(0);
         if (n == 0 || n == 48) return std::string("Kanji code system JIS (GBK is read in Chinese mode)");
         if (n == 1 || n == 49) return std::string("Kanji code system Shift JIS");
         if (n == 2 || n == 50) return std::string("Kanji code system Shift JIS-2004 (read as Shift JIS)");
         return "Kanji code system " + std::to_string(n) + " (unknown value, ignored)";
       },
       [](Model& m, const Event& e, Effect&) {
         const int n = e.Param(0);
         if (n == 0 || n == 48 || n == 1 || n == 49 || n == 2 || n == 50)
           m.std_.shiftJis = !(n == 0 || n == 48);
       }},
  };
  return kRows;
}

}  // namespace printset::vprinter
