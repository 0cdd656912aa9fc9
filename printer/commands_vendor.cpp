// The vendor's configuration family 1F 1B 1F: print speed, density, code
// page, baud rate and the other settings its configuration tool sends.
// Most carry fixed bytes after the function byte; other bytes there, or
// another function byte, make the family's catch-all row.
#include "printer/command_rows.h"
#include "printer/font.h"
#include "printer/model.h"

namespace printset::vprinter {
namespace {
using namespace std::string_view_literals;

std::string OnOff(int v, int on, int off, const char* what) {
  if (v == on) return std::string(what) + " on";
  if (v == off) return std::string(what) + " off";
  return std::string(what) + ": unknown value 0x" + Hex2(v);
}

std::string SpeedWords(const Event& e) {
  const int v = e.Param(0);
  std::string out = v == 0x55   ? "print speed 250 mm/s"
                    : v == 0x33 ? "print speed 300 mm/s"
                                : "print speed: unknown value 0x" + Hex2(v);
  if (e.Param(1) != 0x0D) out += " (ends 0x" + Hex2(e.Param(1)) + ", not CR)";
  return out;
}

constexpr int kRates[] = {4800, 9600, 19200, 38400, 57600, 115200, 2400};

std::string BaudWords(const Event& e) {
  const int code = e.Param(0);
  if (code < 7)
    return "serial baud rate " + std::to_string(kRates[code]) + " bps (code " + std::to_string(code) + ")";
  return "serial baud rate: unknown code " + std::to_string(code);
}

std::string DensityWords(const Event& e) {
  const int v = e.Param(0);
  if (v == 0x33) return "print density light";
  if (v == 0x55) return "print density normal";
  if (v == 0x77) return "print density dark";
  return "print density: unknown value 0x" + Hex2(v);
}

std::string EmulationWords(const Event& e) {
  const int v = e.Param(0);
  if (v == 0x55) return "emulation EPSON ESC/POS";
  if (v == 0x33) return "emulation STAR(Line/T)";
  return "emulation: unknown value 0x" + Hex2(v);
}
}  // namespace

std::span<const CommandEntry> CommandRows::VendorRows() {
  static constexpr CommandEntry kRows[] = {
      // Speed and auto-disconnect carry their value and one more byte.
      {"\x1F\x1B\x1F\x96\x01\x02\x03\x11\x12\x13"sv, Layout::Fixed, 2, "1F 1B 1F 96", SpeedWords,
       [](Model& m, const Event& e, Effect&) {
         if (e.Param(0) == 0x55) m.settings_.speed = 250;
         if (e.Param(0) == 0x33) m.settings_.speed = 300;
       }},
      {"\x1F\x1B\x1F\x95\x01\x02\x03\x11\x12\x13"sv, Layout::Fixed, 2, "1F 1B 1F 95",
       [](const Event& e) {
         if (e.Param(0) == 0x55 && e.Param(1) == 0x55) return std::string("auto disconnect mode off");
         return "auto disconnect mode: unknown value 0x" + Hex2(e.Param(0)) + " 0x" + Hex2(e.Param(1));
       },
       [](Model& m, const Event& e, Effect&) {
         if (e.Param(0) == 0x55 && e.Param(1) == 0x55) m.settings_.autoDisconnect = 0;
       }},
      {"\x1F\x1B\x1F\xFB"sv, Layout::Fixed, 0, "1F 1B 1F FB",
       [](const Event&) -> std::string { return "print H"; },
       [](Model& m, const Event&, Effect&) {
         const int w = m.modes_.fontB ? kFontBWidth : kFontAWidth;
         m.Text(std::string(static_cast<size_t>(m.width_ / w), 'H'));
         m.PrintLine();
       }},
      {"\x1F\x1B\x1F\xFC"sv, Layout::Fixed, 1, "1F 1B 1F FC",
       [](const Event& e) { return "H parameter T = " + std::to_string(e.Param(0)); },
       [](Model& m, const Event& e, Effect&) { m.settings_.hParameter = e.Param(0); }},
      {"\x1F\x1B\x1F\xFF"sv, Layout::Fixed, 1, "1F 1B 1F FF",
       [](const Event& e) { return "code page t = " + std::to_string(e.Param(0)); },
       [](Model& m, const Event& e, Effect&) { m.settings_.codePage = e.Param(0); }},
      {"\x1F\x1B\x1F\xFD"sv, Layout::Fixed, 1, "1F 1B 1F FD", BaudWords,
       [](Model& m, const Event& e, Effect&) {
         if (e.Param(0) < 7) m.settings_.baudRate = kRates[e.Param(0)];
       }},
      {"\x1F\x1B\x1F\x60\x04\x05\x06"sv, Layout::Fixed, 1, "1F 1B 1F 60", DensityWords,
       [](Model& m, const Event& e, Effect&) {
         const int v = e.Param(0);
         if (v == 0x33 || v == 0x55 || v == 0x77) m.settings_.density = v;
       }},
      {"\x1F\x1B\x1F\x58\x14\x15\x16"sv, Layout::Fixed, 1, "1F 1B 1F 58",
       [](const Event& e) { return OnOff(e.Param(0), 0x22, 0x11, "automatic line feed"); },
       [](Model& m, const Event& e, Effect&) {
         const int v = e.Param(0);
         if (v == 0x22 || v == 0x11) m.settings_.autoLineFeed = v == 0x22;
       }},
      {"\x1F\x1B\x1F\x42\x65\x65\x70"sv, Layout::Fixed, 1, "1F 1B 1F 42",
       [](const Event& e) { return OnOff(e.Param(0), 0x08, 0x06, "buzzer"); },
       [](Model& m, const Event& e, Effect&) {
         const int v = e.Param(0);
         if (v == 0x08 || v == 0x06) m.settings_.buzzer = v == 0x08;
       }},
      {"\x1F\x1B\x1F\xF4\x11\x22\x33"sv, Layout::Fixed, 1, "1F 1B 1F F4",
       [](const Event& e) { return OnOff(e.Param(0), 0x55, 0x33, "reprint"); },
       [](Model& m, const Event& e, Effect&) {
         const int v = e.Param(0);
         if (v == 0x55 || v == 0x33) m.settings_.reprint = v == 0x55;
       }},
      {"\x1F\x1B\x1F\xDC\x10\x11\x12\x15\x16\x17"sv, Layout::Fixed, 1, "1F 1B 1F DC", EmulationWords,
       [](Model& m, const Event& e, Effect&) {
         const int v = e.Param(0);
         if (v == 0x55 || v == 0x33) m.settings_.emulation = v;
       }},
      {"\x1F\x1B\x1F\xE5\x09\x06\x03"sv, Layout::Fixed, 1, "1F 1B 1F E5",
       [](const Event& e) { return OnOff(e.Param(0), 0xAA, 0x77, "small font 9×17"); },
       [](Model& m, const Event& e, Effect&) {
         const int v = e.Param(0);
         if (v == 0xAA || v == 0x77) m.settings_.smallFont = v == 0xAA;
       }},
      // Any other function byte of the family, or fixed bytes that differ.
      {"\x1F\x1B\x1F"sv, Layout::Fixed, 1, "1F 1B 1F",
       [](const Event& e) { return "configuration command 0x" + Hex2(e.Param(0)) + " (unknown form)"; }},
  };
  return kRows;
}

}  // namespace printset::vprinter
