// Events in words for the log: each command's row has its own words
// (printer/commands_*.cpp); these are the words of what is no command.
#include "printer/decoder.h"

namespace printset::vprinter {
namespace {
// Counts characters by skipping UTF-8 continuation bytes (10xxxxxx), so a cut always falls before
// a lead byte and never splits a multi-byte character. With 50 ASCII characters and maxChars 48,
// the check at i = 48 finds chars == 48, so cut = 48 and the first 48 characters get the ellipsis;
// a text of exactly 48 characters keeps cut == size and is shown whole.
std::string Quoted(const std::string& text, size_t maxChars = 48) {
  // Cut at a character boundary.
  size_t chars = 0, cut = text.size();
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<uint8_t>(text[i]) & 0xC0) == 0x80) continue;
    if (chars++ == maxChars) {
      cut = i;
      break;
    }
  }
  if (cut < text.size()) return "\"" + text.substr(0, cut) + "…\"";
  return "\"" + text + "\"";
}
}  // namespace

std::string DescribeText(const std::string& utf8, size_t bytes) {
  // `bytes` is the count of raw GBK bytes, not characters, so 30 two-byte characters (60 bytes)
  // show the count even though the quote is not shortened.
  return "text " + Quoted(utf8) + (bytes > 48 ? " (" + std::to_string(bytes) + " bytes)" : "");
}

std::string Describe(const Event& e) {
  switch (e.op) {
    case Op::Command:
      return e.command->describe(e);
    case Op::Text:
      return DescribeText(GbkToUtf8(e.bytes), e.bytes.size());
    case Op::NulRun:
      return "NUL × " + std::to_string(e.bytes.size()) + " (ignored)";
    case Op::Unknown:
      return "unknown byte";
    case Op::UnknownCommand: {
      static const char* const kPrefix[] = {"ESC", "FS", "GS"};
      // The first byte is ESC 0x1B, FS 0x1C or GS 0x1D, so subtracting 0x1B indexes the three
      // names; the code byte e.bytes[1] is appended as a raw character.
      return std::string("unknown command ") + kPrefix[static_cast<uint8_t>(e.bytes[0]) - 0x1B] + " " +
             e.bytes[1] + " (skipped)";
    }
    case Op::Truncated:
      // The command is null when the decoder could not tell which command was cut short.
      return std::string("truncated: ") + (e.command ? e.command->name : "command") + " cut short after " +
             std::to_string(e.bytes.size()) + (e.bytes.size() == 1 ? " byte" : " bytes");
    case Op::TooLarge:
      // 16 MiB shifted right by 20 gives 16.
      return std::string(e.command->name) + " asks for more than " + std::to_string(kMaxCommandBytes >> 20) +
             " MiB of data: header ignored";
  }
  // Reached only for a value outside the enumerators.
  return "?";
}

}  // namespace printset::vprinter
