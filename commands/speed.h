#pragma once
// The print-speed and auto-disconnect configuration commands.
#include "core/bytes.h"

namespace printset {

enum class PrintSpeed { Mm250, Mm300 };

// Set Print Speed: 1F 1B 1F 96 01 02 03 11 12 13 s 0D, where s is 55 for
// 250 mm/s and 33 for 300 mm/s.
ByteString PrintSpeedCommand(PrintSpeed speed);

// Auto disconnect mode OFF: 1F 1B 1F 95 01 02 03 11 12 13 55 55 (no CR).
ByteString AutoDisconnectOffCommand();

}  // namespace printset
