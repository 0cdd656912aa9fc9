// Page mode: what comes between ESC L and FF is laid out on a page of its
// own and printed as one picture. The page is drawn as lines set one
// under another; moving up the page is not drawn, and the log says so.
#include <algorithm>

#include "printer/model.h"

namespace printset::vprinter {
namespace {
using namespace std::string_view_literals;

// Each row's code picks its case in Describe and ApplyPage.
enum Code : uint8_t { kPageMode, kStandardMode, kArea, kDirection, kPrintPage, kAbsolute, kRelative };

std::string Describe(const Event& e);

constexpr CommandEntry kCommands[] = {
    {"\x1BL"sv, Layout::Fixed, 0, Op::Standard, "ESC L", Group::Page, kPageMode, Describe},
    {"\x1BS"sv, Layout::Fixed, 0, Op::Standard, "ESC S", Group::Page, kStandardMode, Describe},
    {"\x1BW"sv, Layout::Fixed, 8, Op::Standard, "ESC W", Group::Page, kArea, Describe},
    {"\x1BT"sv, Layout::Fixed, 1, Op::Standard, "ESC T", Group::Page, kDirection, Describe},
    {"\x1B\x0C"sv, Layout::Fixed, 0, Op::Standard, "ESC FF", Group::Page, kPrintPage, Describe},
    {"\x1D$"sv, Layout::Fixed, 2, Op::Standard, "GS $", Group::Page, kAbsolute, Describe},
    {"\x1D\\"sv, Layout::Fixed, 2, Op::Standard, "GS \\", Group::Page, kRelative, Describe},
};

// Low byte first: parameters 0x40 0x02 give 64 + 2 × 256 = 576.
int Word(const Event& e, size_t i) { return e.Param(i) + 256 * e.Param(i + 1); }

std::string Describe(const Event& e) {
  switch (e.command->code) {
    case kPageMode:
      return "page mode";
    case kStandardMode:
      return "standard mode";
    case kArea:
      return "page area at " + std::to_string(Word(e, 0)) + ", " + std::to_string(Word(e, 2)) + ", " +
             std::to_string(Word(e, 4)) + " × " + std::to_string(Word(e, 6)) + " dots";
    case kDirection: {
      static const char* const kWays[] = {"left to right", "bottom to top", "right to left", "top to bottom"};
      // Both 0–3 and the digits '0'–'3' (48–51) are taken: 49 reads as 1, bottom to top.
      const int n = e.Param(0) >= 48 ? e.Param(0) - 48 : e.Param(0);
      return std::string("page direction ") + (n >= 0 && n < 4 ? kWays[n] : "unknown");
    }
    case kPrintPage:
      return "print the page";
    case kAbsolute:
      return "page: vertical position " + std::to_string(Word(e, 0)) + " dots";
    case kRelative: {
      const int v = static_cast<int16_t>(Word(e, 0));
      return "page: vertical position " + std::string(v >= 0 ? "+" : "") + std::to_string(v) + " dots";
    }
  }
  return e.command->name;
}

// A quarter turn: clockwise, or the other way.
Bitmap Turned(const Bitmap& b, bool clockwise) {
  // A quarter turn swaps width and height.
  Bitmap out(b.Height(), b.Width());
  // A page is mostly blank: whole blank bytes are passed over.
  for (int y = 0; y < b.Height(); ++y) {
    const uint8_t* row = b.Row(y);
    for (int bx = 0; bx < b.Stride(); ++bx) {
      if (!row[bx]) continue;
      for (int x = bx * 8; x < std::min(bx * 8 + 8, b.Width()); ++x) {
        if (!b.Get(x, y)) continue;
        // Clockwise, a dot at (x, y) goes to (height - 1 - y, x): in a 3 × 2 bitmap the top-left
        // dot lands at the top-right of the 2 × 3 result.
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

std::span<const CommandEntry> PageCommands() { return kCommands; }

// The pending line goes onto the page before the swap brings the roll back; page_ is then emptied
// so the finished page is not kept.
void Model::EndPage(bool print, bool stay) {
  if (!std_.page.on) return;
  PrintLine(false);
  // Roll() turns the page's counted feeds into rows, so the page's height includes them.
  Bitmap page = paper_.Roll();
  std::swap(paper_, page_);
  page_ = Paper(0);
  std_.page.on = false;
  if (print) {
    // The page area alone, turned as the direction asks.
    const int x = std::clamp(std_.page.x, 0, width_ - 1);
    const int w = std_.page.width > 0 ? std::min(std_.page.width, width_ - x) : width_ - x;
    Bitmap area(w, std_.page.height > 0 ? std_.page.y + std_.page.height : page.Height());
    // Drawn shifted left by x, so the area starts at page column x, and Print puts it back at x on
    // the roll.
    area.Draw(page, -x, 0);
    const int d = std_.page.direction;
    // Direction 2 is a half turn; 3 turns clockwise and 1 the other way.
    if (d == 2) area = area.Rotated180();
    if (d == 1 || d == 3) area = Turned(area, d == 3);
    paper_.Print(area, x);
  }
  // After ESC FF page mode goes on with a fresh page, fed down to the area's top like one ESC L
  // begins.
  if (stay) {
    std_.page.on = true;
    std::swap(paper_, page_);
    paper_ = Paper(width_);
    paper_.Feed(std_.page.y);
  }
}

// ESC L while a page is open changes nothing; otherwise the pending line prints on the roll, the
// roll moves into page_ and the page starts at the area's top. ESC W only stores the area, which
// is read when a page begins and when it prints.
void Model::ApplyPage(const Event& e, Effect& fx) {
  PageSettings& page = std_.page;
  switch (e.command->code) {
    case kPageMode:
      if (page.on) break;
      PrintLine(false);
      page.on = true;
      std::swap(paper_, page_);
      paper_ = Paper(width_);
      paper_.Feed(page.y);
      break;
    case kStandardMode:
      EndPage(false);
      break;
    case kArea:
      page.x = Word(e, 0);
      page.y = Word(e, 2);
      page.width = Word(e, 4);
      page.height = Word(e, 6);
      break;
    case kDirection: {
      const int n = e.Param(0) >= 48 ? e.Param(0) - 48 : e.Param(0);
      if (n >= 0 && n < 4) page.direction = n;
      if (n == 1 || n == 3) fx.note = ": text runs across the page as a quarter turn of the whole page";
      break;
    }
    case kPrintPage:
      EndPage(true, true);
      break;
    case kAbsolute:
    case kRelative: {
      // Outside page mode both are ignored.
      if (!page.on) break;
      PrintLine(false);
      const int target = e.command->code == kAbsolute ? page.y + Word(e, 0)
                                                      : paper_.Height() + static_cast<int16_t>(Word(e, 0));
      if (target >= paper_.Height()) {
        paper_.Feed(target - paper_.Height());
      } else {
        ++counters_.notDrawn;
        fx.note = ": moving up the page is not drawn; the next line goes below";
      }
      break;
    }
  }
}

}  // namespace printset::vprinter
