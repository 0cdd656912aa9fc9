#pragma once
// The printer parameter commands of the feature panels. Texts are the
// controls' texts as the user left them; a text that does not convert
// raises the conversion error before anything is built.
#include <string>

#include "core/bytes.h"

namespace printset {

// Print H: 1F 1B 1F FB, then ESC d 6.
ByteString PrintHCommand();

// Set parameter T: 1F 1B 1F FC t, t the hexadecimal digit the box shows.
ByteString HParameterCommand(const std::string& digitText);

// Set parameter t (code page): 1F 1B 1F FF n 0A 0A, n a decimal number.
ByteString CodePageCommand(const std::string& numberText);

// Print the code page's upper half twice, normal and doubled, then cut.
ByteString CodePagePrintCommand();

// Serial baud: 1F 1B 1F FD b, b the number the choice text begins with.
ByteString SerialBaudCommand(const std::string& choiceText);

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
