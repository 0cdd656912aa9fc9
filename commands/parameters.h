#pragma once
// The printer parameter commands of the feature panels, from the values
// the printer takes.
#include <cstdint>

#include "core/bytes.h"

namespace printset {

// Print H: 1F 1B 1F FB, then ESC d 6.
ByteString PrintHCommand();

// Set parameter T: 1F 1B 1F FC t.
ByteString HParameterCommand(uint8_t t);

// Set parameter t (code page): 1F 1B 1F FF n 0A 0A.
ByteString CodePageCommand(uint8_t n);

// Print the code page's upper half twice, normal and doubled, then cut.
ByteString CodePagePrintCommand();

// Serial baud: 1F 1B 1F FD b, b the rate's number: 0 4800, 1 9600, 2 19200,
// 3 38400, 4 57600, 5 115200, 6 2400.
ByteString SerialBaudCommand(uint8_t b);

// The values of the choice commands: what the printer is asked to do.
enum class Density { Light, Normal, Dark };
enum class Switch { On, Off };
enum class Emulation { EscPos, Star };

ByteString DensityCommand(Density density);      // 1F 1B 1F 60 04 05 06 d: 33, 55, 77
ByteString AutoLineFeedCommand(Switch setting);  // 1F 1B 1F 58 14 15 16 v: on 22, off 11
ByteString BuzzerCommand(Switch setting);        // 1F 1B 1F 42 65 65 70 v: on 08, off 06
ByteString ReprintCommand(Switch setting);       // 1F 1B 1F F4 11 22 33 v: on 55, off 33
ByteString EmulationCommand(Emulation mode);     // 1F 1B 1F DC 10 11 12 15 16 17 v: ESC/POS 55, STAR 33
ByteString SmallFontCommand(Switch setting);     // 1F 1B 1F E5 09 06 03 v: on AA, off 77

}  // namespace printset
