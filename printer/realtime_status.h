#pragma once
// What the printer answers about itself: real-time status (DLE EOT n),
// the older ESC v, automatic status back (GS a) and its identity (GS I n),
// all from the conditions it is in. Pure byte building.
#include <string>

#include "printer/decoder.h"
#include "printer/printer_state.h"

namespace printset::vprinter {

// Bits of the type id (GS I 2).
inline constexpr int kTypeTwoByte = 0x01;    // double-byte character codes
inline constexpr int kTypeCutter = 0x02;     // autocutter fitted
inline constexpr int kTypeBlackMark = 0x08;  // black-mark sensor fitted

// Which printer it is, as GS I tells it.
struct Identity {
  int modelId = 0x20;
  int typeId = kTypeTwoByte | kTypeCutter | kTypeBlackMark;
  int firmwareId = 0x10;
  std::string firmware = "1.00";
  std::string maker = "printset";
  std::string modelName = "printset-printer";
  std::string serial = "VP00000001";
  std::string fonts = "CHINA GB18030";
};

// Bits of GS a n: what automatic status back reports.
inline constexpr int kAsbDrawer = 0x01;
inline constexpr int kAsbOnline = 0x02;
inline constexpr int kAsbError = 0x04;
inline constexpr int kAsbPaper = 0x08;

// DLE EOT n, n = 1 … 4: one byte; nothing for another n or a silent printer.
std::string DleEotReply(const Conditions& c, int n);
// ESC v: one byte (bits 0-1 paper near end, bits 2-3 not ready).
std::string EscVReply(const Conditions& c);
// GS I n: one byte for n = 1-3 (49-51), "_" text NUL for 65-69; nothing
// for another n or a silent printer.
std::string IdentityReply(const Identity& id, const Conditions& c, int n);
// The four bytes of automatic status back.
std::string AsbStatus(const Conditions& c);
// Whether going from `before` to `after` changes what GS a `mask` reports.
bool AsbReports(const Conditions& before, const Conditions& after, int mask);

// What GS I n asks for ("model id", "maker", …); nullptr for another n.
const char* IdentityQueryName(int n);

// The reach of an event's command (printer/decoder.h); InTurn for what is
// no command.
inline Reach ReachOf(const Event& e) { return e.op == Op::Command ? e.command->reach : Reach::InTurn; }
// Commands dealt with as they come, also while printing has stopped.
inline bool AnsweredAtOnce(const Event& e) { return ReachOf(e) != Reach::InTurn; }

}  // namespace printset::vprinter
