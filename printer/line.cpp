// The print line: characters and items are set side by side in the print
// area, and the whole line goes onto the paper at LF, a full line or a
// command that prints.
#include <algorithm>
#include <cstring>

#include "printer/font.h"
#include "printer/model.h"

namespace printset::vprinter {

void Paper::Drop(int rows) {
  rows = std::clamp(rows, 0, roll_.Height());
  if (rows == 0) return;
  roll_ = roll_.Rows(rows, roll_.Height());
  for (int& c : cuts_) c -= rows;
  cuts_.erase(std::remove_if(cuts_.begin(), cuts_.end(), [](int c) { return c < 0; }), cuts_.end());
  dropped_ += rows;
}

namespace {
// East Asian wide characters: CJK, kana, Hangul, full-width forms.
bool IsWide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || c >= 0x20000;
}
}  // namespace

void Model::Text(std::string_view bytes) {
  if (std_.utf8) {
    Utf8Text(bytes);
    return;
  }
  for (const char ch : bytes) {
    const uint8_t b = static_cast<uint8_t>(ch);
    if (lead_) {
      const uint8_t lead = *lead_;
      lead_.reset();
      if (IsGbkTrail(b)) {
        Hanzi(static_cast<uint16_t>(lead << 8 | b));
        continue;
      }
      SingleByteChar(lead);
    }
    if (modes_.chinese && IsGbkLead(b)) {
      lead_ = b;
      continue;
    }
    SingleByteChar(b);
  }
}

void Model::Utf8Text(std::string_view bytes) {
  utf8Pending_.append(bytes);
  size_t i = 0;
  while (i < utf8Pending_.size()) {
    char32_t code = 0;
    const std::string_view rest = std::string_view(utf8Pending_).substr(i);
    const size_t n = DecodeUtf8(rest, code);
    if (n == 0) {
      // The rest of a character may come with the next text.
      const uint8_t b = static_cast<uint8_t>(rest[0]);
      const size_t want = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
      bool whole = rest.size() >= want;
      for (size_t k = 1; !whole && k < rest.size(); ++k)
        whole = (static_cast<uint8_t>(rest[k]) & 0xC0) != 0x80;
      if (want > 0 && !whole) break;
      Character(0, b);  // no character: a box with its byte
      ++i;
      continue;
    }
    i += n;
    if (code < 0x80) {
      SingleByteChar(static_cast<uint8_t>(code));
      continue;
    }
    // Wide characters take a double-byte cell, from the Chinese font.
    const uint16_t gbk = GbkCode(code);
    if (gbk >= 0x8140 && IsWide(code)) {
      Hanzi(gbk);
      continue;
    }
    Character(code, static_cast<uint8_t>(code & 0xFF));
  }
  utf8Pending_.erase(0, i);
}

void Model::Hanzi(uint16_t code) {
  const int sx = std_.hanziWidthMul, sy = std_.hanziHeightMul;
  const int left = modes_.hanziLeft, right = modes_.hanziRight;
  const int underline = modes_.hanziUnderline ? std::max(1, std_.hanziUnderline) : std_.hanziUnderline;
  Bitmap shape(kHanziSize, kHanziSize);
  const bool shaped = hanziShapes_ && hanziShapes_(code, shape);
  const int w = (left + kHanziSize + right) * sx, h = kHanziSize * sy;
  AddGlyph(w, h, [&](Bitmap& t, int x, int y) {
    if (shaped)
      t.Draw(sx == 1 && sy == 1 ? shape : shape.Scaled(sx, sy), x + left * sx, y);
    else
      DrawHanziBox(t, x + left * sx, y, code, sx, sy);
    if (underline) t.FillRect(x, y + h - underline, w, underline);
  });
}

void Model::SingleByteChar(uint8_t b) { Character(CodePoint(b), b); }

void Model::Character(char32_t code, uint8_t b) {
  const bool fontB = modes_.fontB || settings_.smallFont == 1;
  const int sx = std_.widthMul, sy = std_.heightMul;
  const int cw = fontB ? kFontBWidth : kFontAWidth, ch = fontB ? kFontBHeight : kFontAHeight;
  const int w = cw * sx, h = ch * sy, space = std_.charSpacing * sx;
  const bool bold = modes_.emphasised || std_.doubleStrike;
  const int underline = std_.underline;
  Bitmap shape;
  // Rules and blocks are the printer's own: they join from cell to cell.
  const bool rule = IsRule(code);
  const bool shaped = !rule && code >= 0x80 && glyphShapes_ && glyphShapes_(code, cw, ch, shape);
  auto draw = [&](Bitmap& t, int x, int y) {
    if (code > 0 && code < 0x80) {
      DrawAscii(t, x, y, static_cast<uint8_t>(code), fontB, sx, sy, bold);
    } else if (rule) {
      DrawRule(t, x, y, code, cw + std_.charSpacing, ch, sx, sy);
    } else if (shaped) {
      const Bitmap scaled = sx == 1 && sy == 1 ? shape : shape.Scaled(sx, sy);
      t.Draw(scaled, x, y);
      if (bold) t.Draw(scaled, x + sx, y);
    } else {
      DrawCodePageBox(t, x, y, b, sx, sy);
    }
    if (underline) t.FillRect(x, y + h - underline, w + space, underline);
  };
  if (!std_.reverse && !std_.italic && !std_.rotate90) {
    AddGlyph(w + space, h, draw);
    return;
  }
  Bitmap cell(w + space, h);
  draw(cell, 0, 0);
  const Bitmap styled = StyledCell(cell);
  // A slanted character reaches into the next cell; the print position
  // moves by the cell alone.
  const int advance = std_.rotate90 ? styled.Width() : w + space;
  AddGlyph(
      styled.Width(), styled.Height(), [&](Bitmap& t, int x, int y) { t.Draw(styled, x, y); }, advance);
}

Bitmap Model::StyledCell(const Bitmap& cell) const {
  Bitmap out = cell;
  // Reversed first: a slanted cell stays black behind its character, and
  // what leans into the next cell is the cell's own.
  if (std_.reverse) {
    Bitmap inverted(out.Width(), out.Height());
    for (int y = 0; y < out.Height(); ++y)
      for (int x = 0; x < out.Width(); ++x)
        if (!out.Get(x, y)) inverted.Set(x, y);
    out = std::move(inverted);
  }
  if (std_.italic) {
    // Slanted: the top leans right by a quarter of the height, in a cell
    // widened by the lean so that no dot is lost.
    const Bitmap upright = std::move(out);
    auto lean = [&](int y) { return (upright.Height() - 1 - y) * std_.widthMul / (4 * std_.heightMul); };
    out = Bitmap(upright.Width() + lean(0), upright.Height());
    for (int y = 0; y < upright.Height(); ++y)
      for (int x = 0; x < upright.Width(); ++x)
        if (upright.Get(x, y)) out.Set(x + lean(y), y);
  }
  if (std_.rotate90) {
    // A quarter turn clockwise.
    Bitmap turned(out.Height(), out.Width());
    for (int y = 0; y < out.Height(); ++y)
      for (int x = 0; x < out.Width(); ++x)
        if (out.Get(x, y)) turned.Set(out.Height() - 1 - y, x);
    out = std::move(turned);
  }
  return out;
}

void Model::EndText() {
  if (!utf8Pending_.empty()) {
    // A character cut short by a command: its bytes print as boxes.
    for (const char c : utf8Pending_) Character(0, static_cast<uint8_t>(c));
    utf8Pending_.clear();
  }
  if (!lead_) return;
  const uint8_t lead = *lead_;
  lead_.reset();
  SingleByteChar(lead);
}

void Model::AddToLine(const Bitmap& item) {
  AddGlyph(item.Width(), item.Height(), [&](Bitmap& t, int x, int y) { t.Draw(item, x, y); });
}

void Model::AddGlyph(int w, int h, const std::function<void(Bitmap&, int, int)>& draw, int advance) {
  h = std::min(h, kLineRows);
  if (advance < 0) advance = w;
  if (lineX_ > 0 && lineX_ + advance > AreaWidth()) PrintLine();
  draw(line_, lineX_, kLineRows - h);
  lineRight_ = std::max(lineRight_, std::min(lineX_ + w, width_));
  lineX_ += advance;
  lineRight_ = std::max(lineRight_, lineX_);
  lineHeight_ = std::max(lineHeight_, h);
}

void Model::MoveTo(int x) { lineX_ = std::clamp(x, 0, AreaWidth()); }

void Model::PrintLine(bool feedEmpty, int spacing) {
  const int advance = spacing < 0 ? modes_.lineSpacing : spacing;
  if (lineX_ == 0 && lineHeight_ == 0) {
    if (feedEmpty) paper_.Feed(advance);
    return;
  }
  const int h = lineHeight_;
  // Only the part of the line that holds something is copied and drawn.
  const int used = std::min(lineX_, AreaWidth());
  const Bitmap rows = line_.Crop(std::max(used, lineRight_), kLineRows - h, kLineRows);
  const int x = AreaLeft() + Shift(used);
  if (modes_.upsideDown) {
    Bitmap out(width_, h);
    out.Draw(rows, x, 0);
    paper_.Print(out.Rotated180(), 0);
  } else {
    paper_.Print(rows, x);
  }
  paper_.Feed(advance - h);
  if (h > 0) std::memset(line_.Row(kLineRows - h), 0, static_cast<size_t>(line_.Stride()) * h);
  lineX_ = lineHeight_ = lineRight_ = 0;
}

void Model::PrintImage(const Bitmap& image) {
  PrintLine(false);
  paper_.Print(image, AreaLeft() + Shift(image.Width()));
}

void Model::Initialise() {
  if (std_.page.on) EndPage(false);
  modes_ = PrintModes{};
  std_ = StandardModes{};
  modes_.chinese = powerOnChinese_;
  std_.codePage = powerOnCodePage_;
  // What was in the print buffer is dropped.
  line_ = Bitmap(width_, kLineRows);
  lineX_ = lineHeight_ = lineRight_ = 0;
  lead_.reset();
  utf8Pending_.clear();
}

void Model::SetPowerOn(bool chinese, int codePage) {
  powerOnChinese_ = chinese;
  powerOnCodePage_ = codePage;
  modes_.chinese = chinese;
  std_.codePage = codePage;
}

int Model::AreaLeft() const {
  const int left = std_.page.on ? std_.page.x : std_.leftMargin;
  return std::clamp(left, 0, width_ - 1);
}

int Model::AreaWidth() const {
  const int rest = width_ - AreaLeft();
  const int w = std_.page.on ? std_.page.width : std_.areaWidth;
  return std::max(1, w > 0 ? std::min(w, rest) : rest);
}

int Model::Shift(int width) const {
  if (modes_.justification == 1) return std::max(0, (AreaWidth() - width) / 2);
  if (modes_.justification == 2) return std::max(0, AreaWidth() - width);
  return 0;
}

}  // namespace printset::vprinter
