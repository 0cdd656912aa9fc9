// Devices and control: beeper, drawer pulses, real-time requests, panel
// buttons and the settings a printer takes without printing.
#include "printer/model.h"

namespace printset::vprinter {
namespace {
using namespace std::string_view_literals;

// Row codes for this file's commands; both switches below dispatch on them, so a new row needs a
// code here and cases there, or it is logged by name only and does nothing.
enum Code : uint8_t {
  kBell,
  kBeepPattern,
  kBeeper,
  kRealTimeCommand,
  kPanelButtons,
  kPaperSensorStop,
  kPaperSensorOut,
  kPeripheral,
  kTestPrint,
  kPrintControl,
  kUserSetup,
  kColour,
  kTransmitStatus,
  kGsX,
};

// Declared ahead so the table rows can point to it before its body.
std::string Describe(const Event& e);

// The rows DeviceCommands hands out; each row's code picks its case in Describe and ApplyDevice.
constexpr CommandEntry kCommands[] = {
    {"\x07"sv, Layout::Fixed, 0, Op::Standard, "BEL", Group::Devices, kBell, Describe},
    {"\x1B(A"sv, Layout::LengthPrefixed, 0, Op::Standard, "ESC ( A", Group::Devices, kBeepPattern, Describe},
    {"\x1B"
     "B"sv,
     Layout::Fixed, 2, Op::Standard, "ESC B", Group::Devices, kBeeper, Describe},
    {"\x10\x14"sv, Layout::DleDc4, 0, Op::Standard, "DLE DC4", Group::Devices, kRealTimeCommand, Describe},
    {"\x1B"
     "c5"sv,
     Layout::Fixed, 1, Op::Standard, "ESC c 5", Group::Devices, kPanelButtons, Describe},
    {"\x1B"
     "c4"sv,
     Layout::Fixed, 1, Op::Standard, "ESC c 4", Group::Devices, kPaperSensorStop, Describe},
    {"\x1B"
     "c3"sv,
     Layout::Fixed, 1, Op::Standard, "ESC c 3", Group::Devices, kPaperSensorOut, Describe},
    {"\x1B="sv, Layout::Fixed, 1, Op::Standard, "ESC =", Group::Devices, kPeripheral, Describe},
    {"\x1D(A"sv, Layout::LengthPrefixed, 0, Op::Standard, "GS ( A", Group::Devices, kTestPrint, Describe},
    {"\x1D(K"sv, Layout::LengthPrefixed, 0, Op::Standard, "GS ( K", Group::Devices, kPrintControl, Describe},
    {"\x1D(E"sv, Layout::LengthPrefixed, 0, Op::Standard, "GS ( E", Group::Devices, kUserSetup, Describe},
    {"\x1D(N"sv, Layout::LengthPrefixed, 0, Op::Standard, "GS ( N", Group::Devices, kColour, Describe},
    // GS r n: paper sensors (1, 49), as ESC v answers, or the drawer (2, 50).
    {"\x1Dr"sv, Layout::Fixed, 1, Op::Standard, "GS r", Group::Devices, kTransmitStatus, Describe},
    // GS x n: a one-byte setting of some 80 mm printers that prints nothing.
    {"\x1Dx"sv, Layout::Fixed, 1, Op::Standard, "GS x", Group::Devices, kGsX, Describe},
};

std::string Describe(const Event& e) {
  // Param gives -1 for a byte past the event's end, so a short event logs -1 instead of reading
  // out of range.
  auto p = [&](size_t i) { return e.Param(i); };
  switch (e.command->code) {
    case kBell:
      return "beep";
    case kBeepPattern:
      // For LengthPrefixed rows parameters 0 and 1 are pL pH, so p(4) and p(5) are the third and
      // fourth data bytes.
      return "beep pattern " + std::to_string(p(4)) + ", " + std::to_string(p(5)) + " times";
    case kBeeper:
      return "beeper: " + std::to_string(p(0)) + " beeps, time " + std::to_string(p(1));
    case kRealTimeCommand:
      switch (p(0)) {
        case 1:
          // Bit 0 of the second byte picks the pin (odd: 5, even: 2); the third byte counts 100 ms
          // steps, e.g. 3 gives 300 ms.
          return std::string("real-time drawer pulse on pin ") + (p(1) & 1 ? "5" : "2") + ", " +
                 std::to_string(p(2) * 100) + " ms";
        case 2:
          return "real-time power off (not done)";
        case 7:
          return "real-time status transmission " + std::to_string(p(1)) + " (no answer)";
        case 8:
          return "real-time clear of the buffers";
      }
      // Any fn without a case above.
      return "real-time command " + std::to_string(p(0)) + " (ignored)";
    case kPanelButtons:
      return std::string("panel buttons ") + (p(0) & 1 ? "off" : "on");
    case kPaperSensorStop:
      return "paper sensors that stop printing: " + std::to_string(p(0));
    case kPaperSensorOut:
      return "paper sensors that signal paper end: " + std::to_string(p(0));
    case kPeripheral:
      return std::string("peripheral device ") + (p(0) & 1 ? "printer on" : "printer off");
    case kTestPrint:
      return "test print (not printed)";
    case kPrintControl:
      // p(2) is the first data byte after pL pH.
      return "print control function " + std::to_string(p(2));
    case kUserSetup:
      return "user setup function " + std::to_string(p(2)) + " (ignored)";
    case kColour:
      return "character colour function " + std::to_string(p(2));
    case kTransmitStatus:
      // Both the binary value and its ASCII digit ('1' is 49, '2' is 50) are accepted.
      if (p(0) == 1 || p(0) == 49) return "status query (GS r): paper sensors";
      if (p(0) == 2 || p(0) == 50) return "status query (GS r): drawer";
      return "status query (GS r): unknown value " + std::to_string(p(0)) + " (no answer)";
    case kGsX:
      return "GS x " + std::to_string(p(0)) + " (a setting that prints nothing)";
  }
  return e.command->name;
}
}  // namespace

std::span<const CommandEntry> DeviceCommands() { return kCommands; }

// Only the codes with cases change the model; the sensor, peripheral, print control, user setup,
// colour and GS x rows are only logged. fx carries a reply or a note back to the caller.
void Model::ApplyDevice(const Event& e, Effect& fx) {
  auto p = [&](size_t i) { return e.Param(i); };
  switch (e.command->code) {
    case kBell:
    case kBeepPattern:
      // BEL and ESC ( A count one beep each, whatever the pattern's repeat count.
      ++counters_.beeps;
      break;
    case kBeeper:
      // ESC B adds its first parameter, e.g. ESC B 3 9 adds 3 beeps.
      counters_.beeps += p(0);
      break;
    case kRealTimeCommand:
      if (p(0) == 1) {
        ++counters_.drawerPulses;
        // Same pin rule as in Describe: odd second byte means pin 5.
        counters_.lastDrawerPin = p(1) & 1 ? 5 : 2;
      }
      if (p(0) == 8) {
        // The print line goes, as on a printer.
        line_ = Bitmap(width_, kLineRows);
        lineX_ = lineHeight_ = lineRight_ = 0;
      }
      break;
    case kPanelButtons:
      // Bit 0 set turns the buttons off.
      counters_.panelButtonsOff = p(0) & 1;
      break;
    case kTestPrint:
      ++counters_.notDrawn;
      fx.note = ": the test page is not drawn";
      break;
    case kTransmitStatus: {
      // Every GS r counts as a query, answered or not.
      ++counters_.statusQueries;
      // Sensor queries get the same answer as ESC v.
      if (p(0) == 1 || p(0) == 49) fx.reply = EscVReply(state_);
      // Bit 0: drawer connector pin 3, as DLE EOT 1 reports it in bit 2.
      const std::string printer = DleEotReply(state_, 1);
      if ((p(0) == 2 || p(0) == 50) && !printer.empty())
        fx.reply = std::string(1, static_cast<char>(printer[0] >> 2 & 1));
      break;
    }
    default:
      break;
  }
}

}  // namespace printset::vprinter
