// Page mode: what comes between ESC L and FF is laid out on a page of its
// own and printed as one picture. The page is drawn as lines set one
// under another; moving up the page is not drawn, and the log says so.
#include <algorithm>

#include "printer/command_rows.h"
#include "printer/model.h"

namespace printset::vprinter {
namespace {
using namespace std::string_view_literals;

// ESC T n: 0-3 or '0'-'3'.
int Direction(const Event& e) { return e.Param(0) >= 48 ? e.Param(0) - 48 : e.Param(0); }

// A quarter turn: clockwise, or the other way.
Bitmap Turned(const Bitmap& b, bool clockwise) {
  Bitmap out(b.Height(), b.Width());
  // A page is mostly blank: whole blank bytes are passed over.
  for (int y = 0; y < b.Height(); ++y) {
    const uint8_t* row = b.Row(y);
    for (int bx = 0; bx < b.Stride(); ++bx) {
      if (!row[bx]) continue;
      for (int x = bx * 8; x < std::min(bx * 8 + 8, b.Width()); ++x) {
        if (!b.Get(x, y)) continue;
        if (clockwise)
          out.Set(b.Height() - 1 - y, x);
        else
          out.Set(y, b.Width() - 1 - x);
      }
    }
  }
  return out;
}
}  // namespace

void Model::EndPage(bool print, bool stay) {
  if (!std_.page.on) return;
  PrintLine(false);
  Bitmap page = paper_.Roll();
  std::swap(paper_, page_);
  page_ = Paper(0);
  std_.page.on = false;
  if (print) {
    // The page area alone, turned as the direction asks.
    const int x = std::clamp(std_.page.x, 0, width_ - 1);
    const int w = std_.page.width > 0 ? std::min(std_.page.width, width_ - x) : width_ - x;
    Bitmap area(w, std_.page.height > 0 ? std_.page.y + std_.page.height : page.Height());
    area.Draw(page, -x, 0);
    const int d = std_.page.direction;
    if (d == 2) area = area.Rotated180();
    if (d == 1 || d == 3) area = Turned(area, d == 3);
    paper_.Print(area, x);
  }
  if (stay) {
    std_.page.on = true;
    std::swap(paper_, page_);
    paper_ = Paper(width_);
    paper_.Feed(std_.page.y);
  }
}

std::span<const CommandEntry> CommandRows::PageRows() {
  // GS $ and GS \: down the page to `target`; up is not drawn.
  static constexpr auto moveTo = [](Model& m, int target, Effect& fx) {
    if (target >= m.paper_.Height()) {
      m.paper_.Feed(target - m.paper_.Height());
    } else {
      ++m.counters_.notDrawn;
      fx.note = ": moving up the page is not drawn; the next line goes below";
    }
  };

  static constexpr CommandEntry kRows[] = {
      {"\x1BL"sv, Layout::Fixed, 0, "ESC L", [](const Event&) -> std::string { return "page mode"; },
       [](Model& m, const Event&, Effect&) {
         PageSettings& page = m.std_.page;
         if (page.on) return;
         m.PrintLine(false);
         page.on = true;
         std::swap(m.paper_, m.page_);
         m.paper_ = Paper(m.width_);
         m.paper_.Feed(page.y);
       }},
      {"\x1BS"sv, Layout::Fixed, 0, "ESC S", [](const Event&) -> std::string { return "standard mode"; },
       [](Model& m, const Event&, Effect&) { m.EndPage(false); }},
      {"\x1BW"sv, Layout::Fixed, 8, "ESC W",
       [](const Event& e) {
         return "page area at " + std::to_string(Word(e, 0)) + ", " + std::to_string(Word(e, 2)) + ", " +
                std::to_string(Word(e, 4)) + " × " + std::to_string(Word(e, 6)) + " dots";
       },
       [](Model& m, const Event& e, Effect&) {
         PageSettings& page = m.std_.page;
         page.x = Word(e, 0);
         page.y = Word(e, 2);
         page.width = Word(e, 4);
         page.height = Word(e, 6);
       }},
      {"\x1BT"sv, Layout::Fixed, 1, "ESC T",
       [](const Event& e) {
         static const char* const kWays[] = {"left to right", "bottom to top", "right to left",
                                             "top to bottom"};
         const int n = Direction(e);
         return std::string("page direction ") + (n >= 0 && n < 4 ? kWays[n] : "unknown");
       },
       [](Model& m, const Event& e, Effect& fx) {
         const int n = Direction(e);
         if (n >= 0 && n < 4) m.std_.page.direction = n;
         if (n == 1 || n == 3) fx.note = ": text runs across the page as a quarter turn of the whole page";
       }},
      {"\x1B\x0C"sv, Layout::Fixed, 0, "ESC FF", [](const Event&) -> std::string { return "print the page"; },
       [](Model& m, const Event&, Effect&) { m.EndPage(true, true); }},
      {"\x1D$"sv, Layout::Fixed, 2, "GS $",
       [](const Event& e) { return "page: vertical position " + std::to_string(Word(e, 0)) + " dots"; },
       [](Model& m, const Event& e, Effect& fx) {
         if (!m.std_.page.on) return;
         m.PrintLine(false);
         moveTo(m, m.std_.page.y + Word(e, 0), fx);
       }},
      {"\x1D\\"sv, Layout::Fixed, 2, "GS \\",
       [](const Event& e) {
         const int v = static_cast<int16_t>(Word(e, 0));
         return "page: vertical position " + std::string(v >= 0 ? "+" : "") + std::to_string(v) + " dots";
       },
       [](Model& m, const Event& e, Effect& fx) {
         if (!m.std_.page.on) return;
         m.PrintLine(false);
         moveTo(m, m.paper_.Height() + static_cast<int16_t>(Word(e, 0)), fx);
       }},
  };
  return kRows;
}

}  // namespace printset::vprinter
