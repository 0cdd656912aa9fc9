#pragma once
// The questions a printer answers about itself: the real-time status query
// DLE EOT n and the identity query GS I n. The rows show these bytes in a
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

}  // namespace printset
