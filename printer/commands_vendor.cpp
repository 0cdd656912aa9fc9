// The vendor's configuration family 1F 1B 1F: print speed, density, code
// page, baud rate and the other settings its configuration tool sends.
// Each setting is one row of data below (SettingRow, model.h): its prefix
// with the fixed bytes, the member of Settings it sets and what each value
// byte means; its decoder row, its words in the log and its line in
// Model::Table() are made from that row. Other bytes after the function
// byte, or another function byte, make the family's catch-all row.
#include <vector>

#include "printer/command_rows.h"
#include "printer/font.h"
#include "printer/model.h"

namespace printset::vprinter {
namespace {
using namespace std::string_view_literals;

constexpr SettingValue kSpeeds[] = {{0x55, 250}, {0x33, 300}};
constexpr SettingValue kDensities[] = {{0x33, 0x33, "light"}, {0x55, 0x55, "normal"}, {0x77, 0x77, "dark"}};
constexpr SettingValue kRates[] = {{0, 4800},  {1, 9600},   {2, 19200}, {3, 38400},
                                   {4, 57600}, {5, 115200}, {6, 2400}};
constexpr SettingValue kEmulations[] = {{0x55, 0x55, "EPSON ESC/POS"}, {0x33, 0x33, "STAR(Line/T)"}};
constexpr SettingValue kSmallFont[] = {{0xAA, 1, "on"}, {0x77, 0, "off"}};
constexpr SettingValue kBuzzer[] = {{0x08, 1, "on"}, {0x06, 0, "off"}};
constexpr SettingValue kReprint[] = {{0x55, 1, "on"}, {0x33, 0, "off"}};
constexpr SettingValue kLineFeed[] = {{0x22, 1, "on"}, {0x11, 0, "off"}};
constexpr SettingValue kDisconnect[] = {{0x5555, 0, "off"}};

// In the order of the settings table.
constexpr SettingRow kSettings[] = {
    {"\x1F\x1B\x1F\x96\x01\x02\x03\x11\x12\x13"sv, "1F 1B 1F 96", &Settings::speed, "print speed",
     SettingForm::ByteThenCr, kSpeeds, "mm/s"},
    {"\x1F\x1B\x1F\x60\x04\x05\x06"sv, "1F 1B 1F 60", &Settings::density, "print density", SettingForm::Byte,
     kDensities},
    {"\x1F\x1B\x1F\xFF"sv, "1F 1B 1F FF", &Settings::codePage, "code page t", SettingForm::Number},
    {"\x1F\x1B\x1F\xFC"sv, "1F 1B 1F FC", &Settings::hParameter, "H parameter T", SettingForm::Number},
    {"\x1F\x1B\x1F\xFD"sv, "1F 1B 1F FD", &Settings::baudRate, "serial baud rate", SettingForm::Code, kRates,
     "bps"},
    {"\x1F\x1B\x1F\xDC\x10\x11\x12\x15\x16\x17"sv, "1F 1B 1F DC", &Settings::emulation, "emulation",
     SettingForm::Byte, kEmulations},
    {"\x1F\x1B\x1F\xE5\x09\x06\x03"sv, "1F 1B 1F E5", &Settings::smallFont, "small font 9×17",
     SettingForm::Byte, kSmallFont},
    {"\x1F\x1B\x1F\x42\x65\x65\x70"sv, "1F 1B 1F 42", &Settings::buzzer, "buzzer", SettingForm::Byte,
     kBuzzer},
    {"\x1F\x1B\x1F\xF4\x11\x22\x33"sv, "1F 1B 1F F4", &Settings::reprint, "reprint", SettingForm::Byte,
     kReprint},
    {"\x1F\x1B\x1F\x58\x14\x15\x16"sv, "1F 1B 1F 58", &Settings::autoLineFeed, "automatic line feed",
     SettingForm::Byte, kLineFeed},
    {"\x1F\x1B\x1F\x95\x01\x02\x03\x11\x12\x13"sv, "1F 1B 1F 95", &Settings::autoDisconnect,
     "auto disconnect", SettingForm::TwoBytes, kDisconnect, "", "auto disconnect mode"},
};

// The value bytes of a setting's command as one code.
int Code(const SettingRow& s, const Event& e) {
  return s.form == SettingForm::TwoBytes ? e.Param(0) * 256 + e.Param(1) : e.Param(0);
}

const SettingValue* Known(const SettingRow& s, int code) {
  for (const SettingValue& v : s.values)
    if (v.code == code) return &v;
  return nullptr;
}

std::string SettingWords(const Event& e) {
  const SettingRow& s = *e.command->setting;
  const std::string key = s.logKey ? s.logKey : s.key;
  const int code = Code(s, e);
  const SettingValue* known = Known(s, code);
  std::string out;
  if (s.form == SettingForm::Number)
    out = key + " = " + std::to_string(code);
  else if (known)
    out = key + " " + s.Words(known->value) +
          (s.form == SettingForm::Code ? " (code " + std::to_string(code) + ")" : "");
  else if (s.form == SettingForm::Code)
    out = key + ": unknown code " + std::to_string(code);
  else
    out = key + ": unknown value 0x" + Hex2(e.Param(0)) +
          (s.form == SettingForm::TwoBytes ? " 0x" + Hex2(e.Param(1)) : "");
  if (s.form == SettingForm::ByteThenCr && e.Param(1) != 0x0D)
    out += " (ends 0x" + Hex2(e.Param(1)) + ", not CR)";
  return out;
}
}  // namespace

std::string SettingRow::Words(int value) const {
  for (const SettingValue& v : values)
    if (v.value == value && v.word) return v.word;
  return std::to_string(value) + (*unit ? std::string(" ") + unit : "");
}

std::span<const SettingRow> SettingRows() { return kSettings; }

std::span<const CommandEntry> CommandRows::VendorRows() {
  // A setting's effect: a known value sets it; another changes nothing.
  constexpr auto set = [](Model& m, const Event& e, Effect&) {
    const SettingRow& s = *e.command->setting;
    const int code = Code(s, e);
    if (s.form == SettingForm::Number)
      m.settings_.*s.member = code;
    else if (const SettingValue* known = Known(s, code))
      m.settings_.*s.member = known->value;
  };
  static const std::vector<CommandEntry> rows = [&] {
    std::vector<CommandEntry> out;
    for (const SettingRow& s : kSettings)
      out.push_back({s.prefix, Layout::Fixed, s.Params(), s.name, SettingWords, set, Reach::InTurn, &s});
    out.push_back({"\x1F\x1B\x1F\xFB"sv, Layout::Fixed, 0, "1F 1B 1F FB",
                   [](const Event&) -> std::string { return "print H"; },
                   [](Model& m, const Event&, Effect&) {
                     const int w = m.modes_.fontB ? kFontBWidth : kFontAWidth;
                     m.Text(std::string(static_cast<size_t>(m.width_ / w), 'H'));
                     m.PrintLine();
                   }});
    // Any other function byte of the family, or fixed bytes that differ.
    out.push_back({"\x1F\x1B\x1F"sv, Layout::Fixed, 1, "1F 1B 1F", [](const Event& e) {
                     return "configuration command 0x" + Hex2(e.Param(0)) + " (unknown form)";
                   }});
    return out;
  }();
  return rows;
}

}  // namespace printset::vprinter
