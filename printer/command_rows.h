#pragma once
// The rows of the command table, one kind of command to a file
// (commands_<kind>.cpp). Each row holds a command's bytes, its name, its
// words for the log and its effect on the model. The rows are made inside
// CommandRows, which the model befriends, so that an effect reaches the
// model's insides from its row.
#include <cstdio>
#include <span>
#include <string>

#include "printer/decoder.h"

namespace printset::vprinter {

struct CommandRows {
  // Text and format: styles, sizes, Chinese mode, lines, feeds, positions.
  static std::span<const CommandEntry> TextRows();
  // Characters: code pages, international sets, encodings.
  static std::span<const CommandEntry> CharacterRows();
  // Graphics: bit images, raster images, NV and downloaded images, GS ( L.
  static std::span<const CommandEntry> GraphicsRows();
  // Barcodes and 2-D codes.
  static std::span<const CommandEntry> BarcodeRows();
  // Status and real time: queries, identity, automatic status back, recovery.
  static std::span<const CommandEntry> StatusRows();
  // Page mode.
  static std::span<const CommandEntry> PageRows();
  // Paper, cutter and drawer: cuts, black marks, drawer pulses.
  static std::span<const CommandEntry> PaperRows();
  // Devices: beeper, panel buttons, sensors, customer display (LED).
  static std::span<const CommandEntry> DeviceRows();
  // The vendor's configuration family 1F 1B 1F.
  static std::span<const CommandEntry> VendorRows();
};

// Words the rows share.

// Two hex digits.
inline std::string Hex2(int v) {
  char s[8];
  std::snprintf(s, sizeof s, "%02X", v & 0xFF);
  return s;
}

// Parameters i and i + 1 as a little-endian word.
inline int Word(const Event& e, size_t i = 0) { return e.Param(i) + 256 * e.Param(i + 1); }

// Size mode of FS p, GS / and GS v 0: 0-3 or '0'-'3'; -1 for another.
inline int SizeMode(int m) {
  if (m >= 48) m -= 48;
  return m >= 0 && m <= 3 ? m : -1;
}

}  // namespace printset::vprinter
