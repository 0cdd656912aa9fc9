// The print line: characters and items are set side by side in the print
// area, and the whole line goes onto the paper at LF, a full line or a
// command that prints.
#include <algorithm>
#include <cstring>

#include "printer/font.h"
#include "printer/model.h"

namespace printset::vprinter {

Bitmap Paper::Rows(int from, int to) const {
  from = std::clamp(from, 0, Height());
  to = std::clamp(to, from, Height());
  Bitmap out = roll_.Rows(from, std::min(to, roll_.Height()));
  out.GrowTo(to - from);
  return out;
}

void Paper::Drop(int rows) {
  rows = std::clamp(rows, 0, Height());
  if (rows == 0) return;
  const int drawn = std::min(rows, roll_.Height());
  roll_.DropRows(drawn);
  blank_ -= rows - drawn;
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
  // Shift JIS reads double bytes whether Chinese mode is on or not: Japanese
  // software selects it with FS C and sends no FS &.
  const bool sjis = std_.shiftJis;
  for (size_t i = 0; i < bytes.size(); ++i) {
    textAt_ = i;
    const uint8_t b = static_cast<uint8_t>(bytes[i]);
    if (lead_) {
      const uint8_t lead = *lead_;
      lead_.reset();
      if (sjis ? IsSjisTrail(b) : IsGbkTrail(b)) {
        Hanzi(static_cast<uint16_t>(lead << 8 | b));
        continue;
      }
      SingleByteChar(lead);
    }
    if (sjis ? IsSjisLead(b) : modes_.chinese && IsGbkLead(b)) {
      lead_ = b;
      continue;
    }
    SingleByteChar(b);
  }
}

void Model::Utf8Text(std::string_view bytes) {
  // Bytes kept from the last text stand before this one.
  const size_t kept = utf8Pending_.size();
  utf8Pending_.append(bytes);
  size_t i = 0;
  while (i < utf8Pending_.size()) {
    textAt_ = i > kept ? i - kept : 0;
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
      Character(0, rest.substr(0, 1));  // no character: a box with its byte
      ++i;
      continue;
    }
    const std::string_view source = rest.substr(0, n);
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
    Character(code, source);
  }
  utf8Pending_.erase(0, i);
}

void Model::Boxed(std::string_view source, char32_t code, const char* encoding) {
  ++counters_.boxes;
  // A text of random bytes would otherwise keep a note for each of them;
  // the log names each kind of box once a job anyway.
  constexpr size_t kBoxesPerEvent = 4096;
  if (boxes_.size() >= kBoxesPerEvent) return;
  BoxPrinted box;
  box.at = textAt_;
  box.bytes = std::string(source);
  box.code = code;
  if (*encoding == 0 && code == 0) box.codePage = std_.codePage;
  box.encoding = encoding;
  boxes_.push_back(std::move(box));
}

void Model::Hanzi(uint16_t code) {
  const int sx = std_.hanziWidthMul, sy = std_.hanziHeightMul;
  const int left = modes_.hanziLeft, right = modes_.hanziRight;
  const int underline = modes_.hanziUnderline ? std::max(1, std_.hanziUnderline) : std_.hanziUnderline;
  const bool sjis = std_.shiftJis && !std_.utf8;
  const char32_t unicode = DoubleByteChar(code, sjis);
  Bitmap shape(kHanziSize, kHanziSize);
  const bool shaped = unicode && hanziShapes_ && hanziShapes_(unicode, sjis, shape);
  if (!shaped) {
    const char bytes[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    Boxed(std::string_view(bytes, 2), unicode, std_.utf8 ? "UTF-8" : sjis ? "Shift JIS" : "GBK");
  }
  const int w = (left + kHanziSize + right) * sx, h = kHanziSize * sy;
  AddGlyph(w, h, [&](Bitmap& t, int x, int y) {
    if (shaped)
      t.Draw(sx == 1 && sy == 1 ? shape : shape.Scaled(sx, sy), x + left * sx, y);
    else
      DrawHanziBox(t, x + left * sx, y, code, sx, sy);
    if (underline) t.FillRect(x, y + h - underline, w, underline);
  });
}

void Model::SingleByteChar(uint8_t b) {
  const char source = static_cast<char>(b);
  Character(CodePoint(b), std::string_view(&source, 1));
}

void Model::Character(char32_t code, std::string_view source) {
  const uint8_t b = static_cast<uint8_t>(source.back());
  const bool fontB = modes_.fontB || settings_.smallFont == 1;
  const int sx = std_.widthMul, sy = std_.heightMul;
  const bool bold = modes_.emphasised || std_.doubleStrike;
  // Each character in each style is drawn once: a receipt, or a stream of
  // junk, repeats them.
  const uint64_t key = uint64_t{code} | uint64_t{b} << 21 | uint64_t{fontB} << 29 | uint64_t{bold} << 30 |
                       uint64_t{std_.reverse} << 31 | uint64_t{std_.italic} << 32 |
                       uint64_t{std_.rotate90} << 33 | static_cast<uint64_t>(sx - 1) << 34 |
                       static_cast<uint64_t>(sy - 1) << 37 | static_cast<uint64_t>(std_.underline & 3) << 40 |
                       static_cast<uint64_t>(std_.charSpacing & 0xFF) << 42;
  auto it = cells_.find(key);
  if (it == cells_.end()) {
    constexpr size_t kCellsKept = 1024;
    if (cells_.size() >= kCellsKept) cells_.clear();
    it = cells_.emplace(key, DrawCell(code, b, fontB, bold)).first;
  }
  const CharacterCell& cell = it->second;
  if (cell.boxed) Boxed(source, code, std_.utf8 ? "UTF-8" : "");
  AddGlyph(
      cell.dots.Width(), cell.dots.Height(), [&](Bitmap& t, int x, int y) { t.Draw(cell.dots, x, y); },
      cell.advance);
}

Model::CharacterCell Model::DrawCell(char32_t code, uint8_t b, bool fontB, bool bold) const {
  const int sx = std_.widthMul, sy = std_.heightMul;
  const int cw = fontB ? kFontBWidth : kFontAWidth, ch = fontB ? kFontBHeight : kFontAHeight;
  const int w = cw * sx, h = ch * sy, space = std_.charSpacing * sx;
  const int underline = std_.underline;
  Bitmap shape;
  // Rules and blocks are the printer's own: they join from cell to cell.
  const bool rule = IsRule(code);
  const bool shaped = !rule && code >= 0x80 && glyphShapes_ && glyphShapes_(code, cw, ch, shape);
  CharacterCell out;
  out.boxed = code == 0 || (code >= 0x80 && !rule && !shaped);
  Bitmap cell(w + space, h);
  if (code > 0 && code < 0x80) {
    DrawAscii(cell, 0, 0, static_cast<uint8_t>(code), fontB, sx, sy, bold);
  } else if (rule) {
    DrawRule(cell, 0, 0, code, cw + std_.charSpacing, ch, sx, sy);
  } else if (shaped) {
    const Bitmap scaled = sx == 1 && sy == 1 ? shape : shape.Scaled(sx, sy);
    cell.Draw(scaled, 0, 0);
    if (bold) cell.Draw(scaled, sx, 0);
  } else {
    DrawCodePageBox(cell, 0, 0, b, cw, ch, sx, sy);
  }
  if (underline) cell.FillRect(0, h - underline, w + space, underline);
  if (!std_.reverse && !std_.italic && !std_.rotate90) {
    out.advance = w + space;
    out.dots = std::move(cell);
    return out;
  }
  out.dots = StyledCell(cell);
  // A slanted character reaches into the next cell; the print position
  // moves by the cell alone.
  out.advance = std_.rotate90 ? out.dots.Width() : w + space;
  return out;
}

Bitmap Model::StyledCell(const Bitmap& cell) const {
  Bitmap out = cell;
  // Reversed first: a slanted cell stays black behind its character, and
  // what leans into the next cell is the cell's own.
  if (std_.reverse) out = out.Inverted();
  if (std_.italic) {
    // Slanted: the top leans right by a quarter of the height, in a cell
    // widened by the lean so that no dot is lost.
    const Bitmap upright = std::move(out);
    auto lean = [&](int y) { return (upright.Height() - 1 - y) * std_.widthMul / (4 * std_.heightMul); };
    out = Bitmap(upright.Width() + lean(0), upright.Height());
    for (int y = 0; y < upright.Height(); ++y) out.DrawRow(upright, y, lean(y), y);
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
    textAt_ = 0;
    for (size_t i = 0; i < utf8Pending_.size(); ++i)
      Character(0, std::string_view(utf8Pending_).substr(i, 1));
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
  // An italic last character leans past its cell: the line is aligned with
  // its lean, and moved back from the print area's end rather than cut.
  const int lean = std::max(0, lineRight_ - lineX_);
  int x = AreaLeft() + Shift(used + lean);
  if (lean > 0) x = std::max(0, std::min(x, AreaLeft() + AreaWidth() - (used + lean)));
  const Bitmap rows = line_.Crop(std::min(std::max(used, lineRight_), width_ - x), kLineRows - h, kLineRows);
  if (modes_.upsideDown) {
    // Half a turn of the whole paper width: what stood at x from the left
    // stands as far from the right.
    paper_.Print(rows.Rotated180(), width_ - x - rows.Width());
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
