#pragma once
// What the printer is: its settings, memories, mechanisms, display and
// paper, and what each decoded command does to them.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "printer/bitmap.h"
#include "printer/decoder.h"
#include "printer/model_state.h"
#include "printer/printer_state.h"
#include "printer/realtime_status.h"

namespace printset::vprinter {

// The configuration settings; -1 until a command sets one.
struct Settings {
  int speed = -1;           // mm/s
  int density = -1;         // value byte: 33 light, 55 normal, 77 dark
  int codePage = -1;        // t
  int hParameter = -1;      // T
  int baudRate = -1;        // bps
  int emulation = -1;       // value byte: 55, 33
  int smallFont = -1;       // 1 on, 0 off
  int buzzer = -1;          // 1 on, 0 off
  int reprint = -1;         // 1 on, 0 off
  int autoLineFeed = -1;    // 1 on, 0 off
  int autoDisconnect = -1;  // 0 off
};

// One configuration setting as data (printer/commands_vendor.cpp): its
// decoder row, its words in the log and its line in Model::Table() are
// all made from it.
struct SettingValue {
  int code;                    // the value bytes as sent (two bytes: high, low)
  int value;                   // what the setting takes
  const char* word = nullptr;  // its words; none: the value and the row's unit
};

// How the bytes after the prefix carry the value, and how it reads.
enum class SettingForm : uint8_t {
  Byte,        // one byte; "KEY WORD", "KEY: unknown value 0xNN"
  ByteThenCr,  // one byte and a CR; "(ends 0xNN, not CR)" when the CR is not there
  TwoBytes,    // two bytes; "KEY: unknown value 0xNN 0xNN"
  Code,        // one byte, a code; "KEY WORD (code N)", "KEY: unknown code N"
  Number,      // one byte, the setting itself; "KEY = N"
};

struct SettingRow {
  std::string_view prefix;  // 1F 1B 1F, the function byte and the fixed bytes after it
  const char* name;         // "1F 1B 1F 96"
  int Settings::*member;    // what it sets
  const char* key;          // its name in the table: "print speed"
  SettingForm form = SettingForm::Byte;
  std::span<const SettingValue> values = {};  // the values it knows; Number: none
  const char* unit = "";                      // after a value without words: "mm/s"
  const char* logKey = nullptr;               // its name in the log when not the key

  uint8_t Params() const { return form == SettingForm::ByteThenCr || form == SettingForm::TwoBytes ? 2 : 1; }
  // The value's words: "250 mm/s", "light", "on".
  std::string Words(int value) const;
};

// Every configuration setting, in the order of Model::Table().
std::span<const SettingRow> SettingRows();

// The modes ESC @ puts back.
struct PrintModes {
  bool fontB = false;
  bool emphasised = false;
  bool doubleWidth = false;
  bool doubleHeight = false;
  bool underline = false;
  int justification = 0;  // 0 left, 1 centre, 2 right
  int lineSpacing = 30;   // dots
  bool upsideDown = false;
  bool unidirectional = false;
  int colour = 1;
  bool chinese = true;
  bool hanziDoubleWidth = false;
  bool hanziDoubleHeight = false;
  bool hanziUnderline = false;
  int hanziLeft = 0, hanziRight = 0;
};

struct CustomerDisplay {
  bool unitPriceLamp = false;
  bool totalLamp = false;
  std::string text;  // UTF-8
};

struct BlackMarkOffsets {
  int printStart = 0;  // units, forward positive
  int cutTear = 0;
  int printStartSets = 0, cutTearSets = 0;
};

struct Counters {
  int fullCuts = 0;
  int partialCuts = 0;
  int drawerPulses = 0;
  int lastDrawerPin = 0;
  int beeps = 0;
  int statusQueries = 0;
  int identityQueries = 0;
  int unknownBytes = 0;
  int truncated = 0;
  int feedsToMark = 0;
  int nvPrints = 0;
  int downloadedPrints = 0;
  int panelButtonsOff = 0;  // 1 while ESC c 5 has the panel buttons off
  int nearEndStop = 0;      // 1 while ESC c 4 has the near-end sensor stop printing
  int barcodes = 0;         // barcodes and 2-D codes printed
  int notDrawn = 0;         // commands decoded but not drawn
  int boxes = 0;            // characters printed as boxes
};

// The maintenance counters of GS g, from what the printer did since it
// started, in the units kept (dots, dot rows, cuts, seconds). GS g 0 resets
// a counter by keeping what it stood at; the cumulative ones never reset.
struct Maintenance {
  long long fedDots = 0;  // the paper's movement
  long long dotRows = 0;  // dot rows the head printed
  long long cuts = 0;     // full and partial
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  std::array<long long, 4> resetAt{};  // counters 20, 21, 50, 70
};
// The resettable counters' numbers; each cumulative one is 128 more.
inline constexpr std::array<int, 4> kResettableCounters = {20, 21, 50, 70};
// What GS g 2 answers for counter n: lines, times, cuts or hours; none for
// a number the printer has no counter for.
std::optional<long long> MaintenanceValue(const Maintenance& m, int n);
// GS g 0: false for a number that is no resettable counter.
bool ResetMaintenance(Maintenance& m, int n);
// "fed lines", "head energizing", "cuts", "operating hours"; null for none.
const char* MaintenanceName(int n);

// The printed roll: rows are added as the paper moves; a cut marks a row.
class Paper {
 public:
  explicit Paper(int width) : roll_(width, 0) {}
  int Width() const { return roll_.Width(); }
  int Height() const { return roll_.Height() + blank_; }
  const Bitmap& Roll() const {
    Materialise();
    return roll_;
  }
  // Rows [from, to) as a bitmap of their own.
  Bitmap Rows(int from, int to) const;
  // Blank rows are only counted until something prints below them: a
  // sender's feeds cost nothing however long.
  void Feed(int rows) {
    // Kilometres of feeds with nothing printed below stop counting where
    // the row numbers would overflow.
    constexpr int kMostRows = 1 << 30;
    blank_ += std::clamp(rows, 0, std::max(0, kMostRows - Height()));
  }
  // Draws at the current row and moves the paper past it.
  void Print(const Bitmap& b, int x) {
    Materialise();
    const int top = roll_.Height();
    roll_.GrowTo(top + b.Height());
    roll_.Draw(b, x, top);
    printed_ += b.Height();
  }
  void Cut() { cuts_.push_back(Height()); }
  // Cut rows, counted from the top of the rows kept.
  const std::vector<int>& Cuts() const { return cuts_; }
  int LastCut() const { return cuts_.empty() ? 0 : cuts_.back(); }
  // Forgets the top rows; the cuts above them go too.
  void Drop(int rows);
  // Rows forgotten so far.
  long long Dropped() const { return dropped_; }
  // How far the paper has moved in all, and the rows printed on it.
  long long Moved() const { return Height() + dropped_; }
  long long Printed() const { return printed_; }

 private:
  void Materialise() const {
    if (blank_ == 0) return;
    roll_.GrowTo(roll_.Height() + blank_);
    blank_ = 0;
  }
  mutable Bitmap roll_;
  mutable int blank_ = 0;  // blank rows below roll_
  std::vector<int> cuts_;
  long long dropped_ = 0;
  long long printed_ = 0;
};

// A character printed as a box, and why: bytes that are no character in
// what reads them, or a character no font has a shape for.
struct BoxPrinted {
  size_t at = 0;              // where its bytes start in the event
  std::string bytes;          // its bytes
  char32_t code = 0;          // the character; 0: the bytes are none
  int codePage = -1;          // the code page that read them; -1: encoding
  const char* encoding = "";  // "UTF-8", "GBK" or "Shift JIS" when not a code page
};
// "no character for byte D5 in code page 13", "no shape for U+0E01 ก".
std::string BoxWords(const BoxPrinted& box);

// What one command caused that the world outside sees.
struct Effect {
  std::string reply;  // status answer bytes
  bool cut = false;
  std::string note;  // what the printer could not do, for the log
  std::vector<BoxPrinted> boxes;
};

// The first UTF-8 character of s: its length, 0 when s begins with no
// whole character.
size_t DecodeUtf8(std::string_view s, char32_t& code);
// The GBK code of a character; 0 when GBK has none.
uint16_t GbkCode(char32_t code);
// The character of a double-byte code in GBK or Shift JIS; 0 when none.
char32_t DoubleByteChar(uint16_t code, bool shiftJis);
// Shift JIS: a byte that begins a double-byte character, and one that may end it.
inline bool IsSjisLead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
inline bool IsSjisTrail(uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

class Model {
 public:
  explicit Model(int paperWidth = 576, Conditions state = {}, Identity identity = {});

  // What an event does: a command, what its row says; text prints.
  Effect Apply(const Event& e);

  // What power-on and ESC @ set: Chinese (double-byte) mode and the code
  // page. Shop software for single-byte printers never sends FS .
  void SetPowerOn(bool chinese, int codePage);

  // What status queries answer; the printer decides what it prints.
  const Conditions& State() const { return state_; }
  void SetState(Conditions s) { state_ = s; }
  const Identity& identity() const { return identity_; }

  const Settings& settings() const { return settings_; }
  const PrintModes& modes() const { return modes_; }
  const CustomerDisplay& display() const { return display_; }
  const BlackMarkOffsets& blackMark() const { return blackMark_; }
  const Counters& counters() const { return counters_; }
  const Maintenance& maintenance() const { return maintenance_; }
  const Paper& paper() const { return paper_; }
  // NV images 1 … n, as stored.
  const std::vector<Bitmap>& nvImages() const { return nv_; }
  const Bitmap& downloaded() const { return downloaded_; }

  // Shapes of double-byte characters, 24 × 24, by code point, Japanese
  // forms when read as Shift JIS: the model carries no Chinese or Japanese
  // font of its own. Without shapes, or where they return false, a
  // character prints as a box holding its code.
  using HanziShapes = std::function<bool(char32_t code, bool japanese, Bitmap& cell)>;
  void SetHanziShapes(HanziShapes shapes) { hanziShapes_ = std::move(shapes); }
  // Shapes of code-page characters beyond ASCII by Unicode code point, in
  // a cell of the font's size; where they return false, a box.
  using GlyphShapes = std::function<bool(char32_t code, int width, int height, Bitmap& cell)>;
  void SetGlyphShapes(GlyphShapes shapes) {
    glyphShapes_ = std::move(shapes);
    cells_.clear();
  }

  // Text bytes as the printer reads them now (GBK or the code page), as UTF-8.
  std::string TextToUtf8(std::string_view bytes) const;
  // The code point a single byte prints as now.
  char32_t CodePoint(uint8_t b) const;
  const StandardModes& standard() const { return std_; }
  // NV graphics by key code.
  const std::map<uint16_t, Bitmap>& nvGraphics() const { return nvGraphics_; }
  // Forgets the top rows of the roll.
  void DropPaper(int rows) { paper_.Drop(rows); }

  // The settings and states in words, for the window and the log.
  std::vector<std::pair<std::string, std::string>> Table() const;

 private:
  void Text(std::string_view bytes);
  void EndText();
  // One single-byte character: ASCII, or a code-page box.
  void SingleByteChar(uint8_t b);
  // Text in UTF-8 (FS ( C), whole characters at a time.
  void Utf8Text(std::string_view bytes);
  // A character by its code point, read from `source`; a box holding its
  // last byte where none prints.
  void Character(char32_t code, std::string_view source);
  // A character's dots in the styles in force, and how far it moves the
  // print position; boxed when it prints as a box.
  struct CharacterCell {
    Bitmap dots;
    int advance = 0;
    bool boxed = false;
  };
  CharacterCell DrawCell(char32_t code, uint8_t b, bool fontB, bool bold) const;
  // A double-byte character by its GBK or Shift JIS code.
  void Hanzi(uint16_t code);
  // Notes a box for the log.
  void Boxed(std::string_view source, char32_t code, const char* encoding);
  // Adds an item to the print line, printing the line first when it is full.
  void AddToLine(const Bitmap& item);
  // A character cell w × h: draw(line, x, y) paints it at its place, and
  // the print position moves by `advance` (w when -1).
  void AddGlyph(int w, int h, const std::function<void(Bitmap&, int, int)>& draw, int advance = -1);
  // Prints the line and moves the paper by `spacing` dots (the line
  // spacing when -1) or the line's height when that is more.
  void PrintLine(bool feedEmpty = true, int spacing = -1);
  void PrintImage(const Bitmap& image);
  void Initialise();
  int Shift(int width) const;
  // Where the print area starts and how wide it is.
  int AreaLeft() const;
  int AreaWidth() const;
  // A character cell with the text styles that need one of its own.
  Bitmap StyledCell(const Bitmap& cell) const;
  // Moves the print position to column x of the print area.
  void MoveTo(int x);
  // Leaves page mode, printing the page or not; `stay`: a new page begins.
  void EndPage(bool print, bool stay = false);

  // Each command's effect is in its row (printer/commands_*.cpp), and
  // works on what is here.
  friend struct CommandRows;

  int width_;
  Conditions state_;
  Identity identity_;
  Settings settings_;
  PrintModes modes_;
  CustomerDisplay display_;
  BlackMarkOffsets blackMark_;
  Counters counters_;
  Maintenance maintenance_;
  Paper paper_;
  std::vector<Bitmap> nv_;
  Bitmap downloaded_;

  // The line being composed: items stand on its bottom row.
  static constexpr int kLineRows = 192;
  Bitmap line_;
  int lineX_ = 0;
  int lineRight_ = 0;  // the right end of what the line holds
  int lineHeight_ = 0;
  HanziShapes hanziShapes_;
  GlyphShapes glyphShapes_;
  std::unordered_map<uint64_t, CharacterCell> cells_;  // by character and style
  std::optional<uint8_t> lead_;                        // a GBK lead byte waiting for its partner
  std::string utf8Pending_;                            // the start of a UTF-8 character
  size_t textAt_ = 0;                                  // the byte of the text event being printed
  std::vector<BoxPrinted> boxes_;                      // of the event being applied
  bool powerOnChinese_ = true;
  int powerOnCodePage_ = 0;
  StandardModes std_;
  std::map<uint16_t, Bitmap> nvGraphics_;
  Paper page_{0};  // page mode: the page being laid out, swapped with the roll
};

}  // namespace printset::vprinter
