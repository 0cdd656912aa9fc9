#pragma once
// The questions a printer answers about itself: the real-time status query
// DLE EOT n, the identity query GS I n and the maintenance counters GS g 2. The rows show these bytes in a
// dry run and the link asks them, so both take them from here.
#include <array>

#include "core/bytes.h"

namespace printset {

// DLE EOT 1 … 4: printer, offline cause, error cause, paper sensor.
inline constexpr int kStatusQueries = 4;
inline ByteString StatusQuery(int n) { return ByteString{0x10, 0x04, static_cast<char>(n)}; }

// GS I 1, 2, 3 (ids) and 65 … 69 (texts), in the order they are asked.
inline constexpr std::array<int, 8> kIdentityQueries = {1, 2, 3, 65, 66, 67, 68, 69};
inline ByteString IdentityQuery(int n) { return ByteString{0x1D, 'I', static_cast<char>(n)}; }

// A maintenance counter and the numbers GS g 2 asks it by: the one GS g 0
// resets and the cumulative one, 128 on.
struct MaintenanceCounter {
  const char* key;   // the report's key
  const char* name;  // the line's words
  int resettable;
  int cumulative;
};
inline constexpr std::array<MaintenanceCounter, 4> kMaintenanceCounters = {{
    {"fed-lines", "fed lines", 20, 148},
    {"head-energizing", "head energizing", 21, 149},
    {"cuts", "cuts", 50, 178},
    {"operating-hours", "operating hours", 70, 198},
}};
// GS g 2 0 nL nH: the printer answers "_", the decimal digits and NUL.
inline ByteString CounterQuery(int n) {
  return ByteString{0x1D, 'g', '2', 0, static_cast<char>(n & 0xFF), static_cast<char>(n >> 8)};
}
// GS g 0 0 nL nH: a resettable counter back to 0.
inline ByteString CounterReset(int n) {
  return ByteString{0x1D, 'g', '0', 0, static_cast<char>(n & 0xFF), static_cast<char>(n >> 8)};
}

}  // namespace printset
