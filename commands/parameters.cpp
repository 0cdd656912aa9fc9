/*
 * Builds the printer parameter commands. Most start with VendorCommand's 1F 1B 1F prefix and a
 * function byte; the choice commands then append their fixed bytes and one value byte picked from
 * the enum. For example, DensityCommand(Density::Normal) gives 1F 1B 1F 60 04 05 06 55.
 * CodePagePrintCommand alone uses plain ESC, FS and GS bytes with no vendor prefix.
 */
#include "commands/parameters.h"

#include <initializer_list>
#include <string_view>

#include "commands/vendor.h"

namespace printset {

namespace {
ByteString Fixed(std::initializer_list<int> values) { return Bytes(values); }

int OnOff(Switch setting, int on, int off) { return setting == Switch::On ? on : off; }

// The fixed bytes and the value both pass through PutByte, so each keeps only its low 8 bits. The
// value always comes last.
ByteString ChoiceCommand(int function, std::initializer_list<int> fixed, int value) {
  ByteString out = VendorCommand(function, Fixed(fixed));
  PutByte(out, value);
  return out;
}

// Both ends are included, so 0x80 to 0xFF appends 128 bytes; a first above last appends nothing.
void AppendRange(ByteString& out, int first, int last) {
  for (int b = first; b <= last; ++b) PutByte(out, b);
}
}  // namespace

ByteString PrintHCommand() {
  ByteString out = VendorCommand(0xFB);
  out += Bytes({ctl::ESC, 0x64, 0x06});
  return out;
}

ByteString HParameterCommand(uint8_t t) {
  ByteString out = VendorCommand(0xFC);
  PutByte(out, t);
  return out;
}

ByteString CodePageCommand(uint8_t n) {
  ByteString out = VendorCommand(0xFF);
  PutByte(out, n);
  out += Bytes({ctl::LF, ctl::LF});
  return out;
}

// The same 128 upper-half bytes go out twice, once after ESC ! 0 and once after ESC ! 0x30, before
// the reset and the cut.
ByteString CodePagePrintCommand() {
  ByteString out = Bytes({ctl::ESC, 0x40, ctl::FS, 0x2E, ctl::ESC, 0x21, 0x00});
  AppendRange(out, 0x80, 0xFF);
  out += Bytes({ctl::LF, ctl::LF, ctl::ESC, 0x21, 0x30});
  AppendRange(out, 0x80, 0xFF);
  out += Bytes({ctl::LF, ctl::ESC, 0x40, ctl::GS, 0x56, 0x41, 0x48, ctl::FS, 0x26});
  return out;
}

ByteString SerialBaudCommand(uint8_t b) {
  ByteString out = VendorCommand(0xFD);
  PutByte(out, b);
  return out;
}

ByteString DensityCommand(Density density) {
  // Anything other than Light or Normal falls to 0x77, so a new enumerator would be sent as Dark.
  const int value = density == Density::Light ? 0x33 : density == Density::Normal ? 0x55 : 0x77;
  return ChoiceCommand(0x60, {0x04, 0x05, 0x06}, value);
}

ByteString AutoLineFeedCommand(Switch setting) {
  return ChoiceCommand(0x58, {0x14, 0x15, 0x16}, OnOff(setting, 0x22, 0x11));
}

ByteString BuzzerCommand(Switch setting) {
  return ChoiceCommand(0x42, {0x65, 0x65, 0x70}, OnOff(setting, 0x08, 0x06));
}

ByteString ReprintCommand(Switch setting) {
  return ChoiceCommand(0xF4, {0x11, 0x22, 0x33}, OnOff(setting, 0x55, 0x33));
}

ByteString EmulationCommand(Emulation mode) {
  return ChoiceCommand(0xDC, {0x10, 0x11, 0x12, 0x15, 0x16, 0x17}, mode == Emulation::EscPos ? 0x55 : 0x33);
}

ByteString SmallFontCommand(Switch setting) {
  return ChoiceCommand(0xE5, {0x09, 0x06, 0x03}, OnOff(setting, 0xAA, 0x77));
}

}  // namespace printset
