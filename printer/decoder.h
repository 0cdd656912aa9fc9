#pragma once
// The printer's command decoder: a table of every command the printer
// knows (prefix bytes, parameter layout, name, its words and its effect)
// and a small state machine that walks it over bytes fed in chunks of any
// size. A command split across chunks decodes exactly as when it came
// whole.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace printset::vprinter {

// One motion unit of the paper feed, in millimetres (black-mark offsets).
inline constexpr double kMotionUnitMm = 0.1764;

// What an event is: a command of the table, or bytes that are none.
enum class Op : uint8_t {
  Command,         // a row of the table (`command`), whole
  Text,            // printable bytes: ASCII, GBK pairs, code-page characters
  NulRun,          // NUL bytes, which the printer skips
  Unknown,         // one byte that begins no known command
  UnknownCommand,  // ESC, FS or GS and a code byte that names no command: skipped
  Truncated,       // the connection ended inside a command
  TooLarge,        // a header asking for more data than any printer buffers
};

// How the bytes after the prefix are laid out.
enum class Layout : uint8_t {
  Fixed,             // `params` parameter bytes
  UntilCr,           // text up to and with a CR
  BitImage,          // m nL nH, then n columns of 1 or 3 bytes
  NvDefine,          // n, then n images of xL xH yL yH and x * y * 8 bytes
  DownloadDefine,    // x y, then x * y * 8 bytes
  Raster,            // m xL xH yL yH, then x * y bytes
  LengthPrefixed,    // pL pH, then p bytes
  Cut,               // m, and n when m is 65, 66, 97, 98, 103 or 104
  UntilNul,          // bytes up to and with a NUL (at most 64)
  Barcode,           // m; m 0 … 6: data up to a NUL, else n and n bytes
  LengthPrefixed32,  // p1 p2 p3 p4, then p bytes
  DleDc4,            // fn, then as many bytes as fn takes
  FixedThenLength,   // `params` parameter bytes, dL dH, then d bytes
};

// When a command is dealt with, and who besides the model deals with it.
enum class Reach : uint8_t {
  InTurn,          // in its turn: it waits while printing has stopped
  AtOnce,          // as it comes, also while printing has stopped (a status query)
  AutoStatusBack,  // at once; the connection sends status changes (GS a)
  Recovery,        // at once; the printer recovers from an error (DLE ENQ)
};

struct Event;
class Model;
struct Effect;
struct SettingRow;

// One command: one row of the table (printer/commands_*.cpp).
struct CommandEntry {
  std::string_view prefix;
  Layout layout;
  uint8_t params;  // Fixed and FixedThenLength only
  const char* name;
  // What it does, in words for the log: one line, no newline.
  std::string (*describe)(const Event&);
  // What it does to the model; nullptr: nothing.
  void (*apply)(Model&, const Event&, Effect&) = nullptr;
  Reach reach = Reach::InTurn;
  // A configuration setting's row is made from its data (model.h), which
  // its words and its effect read.
  const SettingRow* setting = nullptr;
};

// The whole table: every row of every kind, in no particular order.
std::span<const CommandEntry> CommandTable();

// One decoded command. `bytes` lives only as long as the callback runs.
struct Event {
  size_t offset = 0;  // from the start of the job
  std::string_view bytes;
  Op op = Op::Unknown;
  // The row; for Truncated and TooLarge the command it was to be, when known.
  const CommandEntry* command = nullptr;

  // Parameter byte i after the prefix.
  int Param(size_t i) const {
    const size_t at = (command ? command->prefix.size() : 0) + i;
    return at < bytes.size() ? static_cast<uint8_t>(bytes[at]) : -1;
  }
  size_t PrefixLength() const { return command ? command->prefix.size() : 0; }
};

// Text and NUL runs are cut into pieces of at most this many bytes.
inline constexpr size_t kMaxRun = 4096;
// A display text without its CR ends after this many bytes.
inline constexpr size_t kMaxUntilCr = 256;
// No command may carry more data than this.
inline constexpr size_t kMaxCommandBytes = size_t{16} << 20;

class Decoder {
 public:
  using Sink = std::function<void(const Event&)>;

  // Decodes what is whole and keeps the rest for the next chunk.
  void Feed(std::string_view chunk, const Sink& sink);
  // End of the job: what is left is reported (runs as they are, a command
  // cut short as Truncated), and offsets start again from 0.
  void Finish(const Sink& sink);

 private:
  // Decodes from the start of buf; returns the count of bytes used.
  size_t Parse(std::string_view buf, size_t base, bool final, const Sink& sink);

  std::string pending_;
  size_t offset_ = 0;  // job offset of the first byte not yet decoded
};

// "print speed 300 mm/s", "cut paper (partial)", … One line, no newline.
std::string Describe(const Event& e);

// "text \"…\"" for text already turned into UTF-8 from `bytes` bytes.
std::string DescribeText(const std::string& utf8, size_t bytes);

// The bytes as hex, shortened to the first few with the count when long.
std::string ShortHex(std::string_view bytes, size_t shown = 12);

// The text of GBK bytes as UTF-8; bytes that are no GBK become \xNN.
std::string GbkToUtf8(std::string_view gbk);

// A GBK lead byte and a byte that may follow it.
inline bool IsGbkLead(uint8_t b) { return b >= 0x81 && b <= 0xFE; }
inline bool IsGbkTrail(uint8_t b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }

}  // namespace printset::vprinter
