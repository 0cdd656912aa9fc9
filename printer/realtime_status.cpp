#include "printer/realtime_status.h"

namespace printset::vprinter {
namespace {
using S = PrinterState;

// Bits 1 and 4 of every DLE EOT reply are on, bits 0 and 7 off: a host
// tells a status byte from other bytes by them.
constexpr int kFixed = 0x12;
// So are bit 4 on and bits 0, 1 and 7 off in the first byte of ASB.
constexpr int kAsbFixed = 0x10;

bool WaitsForRecovery(const Conditions& c) { return c.Has(S::CutterError); }
bool Error(const Conditions& c) { return c.Has(S::CutterError) || c.Has(S::RecoverableError); }

int AsbByte(const Conditions& c, int i) {
  switch (i) {
    case 0:  // drawer pin 3 (low), offline, cover, paper fed by the button
      return kAsbFixed | (c.Ready() ? 0 : 0x08) | (c.Has(S::CoverOpen) ? 0x20 : 0);
    case 1:  // waiting for online recovery, autocutter, automatically recoverable
      return (WaitsForRecovery(c) ? 0x01 : 0) | (c.Has(S::CutterError) ? 0x08 : 0) |
             (c.Has(S::RecoverableError) ? 0x40 : 0);
    case 2:  // roll paper near end, roll paper end
      return (c.Has(S::PaperNearEnd) ? 0x03 : 0) | (c.Has(S::PaperEnd) ? 0x0C : 0);
    default:
      return 0;
  }
}

std::string Text(const std::string& text) { return "_" + text + std::string(1, '\0'); }
std::string Byte(int v) { return std::string(1, static_cast<char>(v & 0xFF)); }

struct IdentityQuery {
  int n;
  const char* what;
  std::string (*reply)(const Identity&);
};

constexpr IdentityQuery kIdentityQueries[] = {
    {1, "model id", [](const Identity& id) { return Byte(id.modelId); }},
    {2, "type id", [](const Identity& id) { return Byte(id.typeId); }},
    {3, "firmware version id", [](const Identity& id) { return Byte(id.firmwareId); }},
    {65, "firmware version", [](const Identity& id) { return Text(id.firmware); }},
    {66, "maker", [](const Identity& id) { return Text(id.maker); }},
    {67, "model name", [](const Identity& id) { return Text(id.modelName); }},
    {68, "serial number", [](const Identity& id) { return Text(id.serial); }},
    {69, "fonts", [](const Identity& id) { return Text(id.fonts); }},
};

// n = 49-51 ask the same as 1-3.
const IdentityQuery* FindIdentityQuery(int n) {
  if (n >= 49 && n <= 51) n -= 48;
  for (const IdentityQuery& q : kIdentityQueries)
    if (q.n == n) return &q;
  return nullptr;
}
}  // namespace

std::string DleEotReply(const Conditions& c, int n) {
  if (c.Silent()) return {};
  int b = kFixed;
  switch (n) {
    case 1:  // printer status: offline, waiting for online recovery
      b |= (c.Ready() ? 0 : 0x08) | (WaitsForRecovery(c) ? 0x20 : 0);
      break;
    case 2:  // offline cause: cover open, stopped by paper end, error
      b |= (c.Has(S::CoverOpen) ? 0x04 : 0) | (c.PaperStopped() ? 0x20 : 0) | (Error(c) ? 0x40 : 0);
      break;
    case 3:  // error cause: autocutter, automatically recoverable
      b |= (c.Has(S::CutterError) ? 0x08 : 0) | (c.Has(S::RecoverableError) ? 0x40 : 0);
      break;
    case 4:  // roll paper sensor: near end, end
      b |= (c.Has(S::PaperNearEnd) ? 0x0C : 0) | (c.Has(S::PaperEnd) ? 0x60 : 0);
      break;
    default:
      return {};
  }
  return std::string(1, static_cast<char>(b));
}

std::string EscVReply(const Conditions& c) {
  if (c.Silent()) return {};
  const int b = (c.Has(S::PaperNearEnd) ? 0x03 : 0) | (c.Ready() ? 0 : 0x0C);
  return std::string(1, static_cast<char>(b));
}

std::string IdentityReply(const Identity& id, const Conditions& c, int n) {
  const IdentityQuery* q = FindIdentityQuery(n);
  return c.Silent() || !q ? std::string() : q->reply(id);
}

std::string AsbStatus(const Conditions& c) {
  std::string out;
  for (int i = 0; i < 4; ++i) out += static_cast<char>(AsbByte(c, i));
  return out;
}

bool AsbReports(const Conditions& before, const Conditions& after, int mask) {
  // Which bits of which byte each bit of GS a n covers.
  struct Part {
    int enable, byte, bits;
  };
  static constexpr Part kParts[] = {
      {kAsbDrawer, 0, 0x04},
      {kAsbOnline, 0, 0x68},
      {kAsbError, 1, 0xFF},
      {kAsbPaper, 2, 0xFF},
  };
  for (const Part& p : kParts)
    if ((mask & p.enable) && ((AsbByte(before, p.byte) ^ AsbByte(after, p.byte)) & p.bits)) return true;
  return false;
}

const char* IdentityQueryName(int n) {
  const IdentityQuery* q = FindIdentityQuery(n);
  return q ? q->what : nullptr;
}

}  // namespace printset::vprinter
