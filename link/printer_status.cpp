#include "link/printer_status.h"

#include <algorithm>

#include "link/connection.h"
#include "link/transfer.h"

namespace printset {

namespace {
using Clock = std::chrono::steady_clock;

constexpr char kDle = 0x10, kEot = 0x04, kGs = 0x1D;
// A text reply of GS I 65 … 69: 5F, the text, 00.
constexpr char kTextHeader = 0x5F;
constexpr size_t kMaxText = 80;

// The time a query may still wait: its own, or what is left of the total.
class Budget {
 public:
  explicit Budget(const StatusTimeouts& timeouts)
      : perQuery_(timeouts.perQuery), end_(Clock::now() + timeouts.total) {}
  std::chrono::milliseconds Next() const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end_ - Clock::now());
    return std::max(std::chrono::milliseconds(0), std::min(perQuery_, left));
  }
  bool Over() const { return Clock::now() >= end_; }

 private:
  std::chrono::milliseconds perQuery_;
  Clock::time_point end_;
};

// Asks one query and waits for `count` reply bytes: none when the time runs
// out first. What arrived before the query (a late answer to an earlier
// one) belongs to no one and goes.
ByteString Ask(Connection& connection, Transfer& transfer, const ByteString& query, size_t count,
               const Budget& budget) {
  if (budget.Over()) return {};
  for (int i = 0; i < 16 && !connection.Read(64, std::chrono::milliseconds(0), transfer).empty(); ++i) {
  }
  connection.Write(query, transfer);
  return connection.Read(count, budget.Next(), transfer);
}

std::optional<uint8_t> AskByte(Connection& connection, Transfer& transfer, const ByteString& query,
                               const Budget& budget) {
  const ByteString reply = Ask(connection, transfer, query, 1, budget);
  if (reply.empty()) return std::nullopt;
  return static_cast<uint8_t>(reply[0]);
}

// Reads a text reply byte by byte up to its closing zero, within the query's time.
std::optional<std::string> AskText(Connection& connection, Transfer& transfer, const ByteString& query,
                                   const Budget& budget) {
  const auto end = Clock::now() + budget.Next();
  ByteString reply = Ask(connection, transfer, query, 1, budget);
  if (reply.empty() || reply[0] != kTextHeader) return std::nullopt;
  std::string text;
  while (text.size() <= kMaxText) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    const ByteString next = connection.Read(1, std::max(left, std::chrono::milliseconds(0)), transfer);
    if (next.empty()) return std::nullopt;  // cut short: no answer
    if (next[0] == '\0') return text;
    text += next[0];
  }
  return std::nullopt;
}

std::optional<bool> TypeBit(const std::optional<uint8_t>& typeId, uint8_t mask) {
  if (!typeId) return std::nullopt;
  return (*typeId & mask) != 0;
}
}  // namespace

// DLE EOT n (n = 1 … 4), each reply a byte; bits 0, 1, 4, 7 are fixed.
const std::array<ConditionBits, 13> kConditionBits = {{
    {Condition::DrawerPinHigh, 1, 0x04, "drawer-pin-high", "drawer kick connector pin 3 is high", false},
    {Condition::Offline, 1, 0x08, "offline", "offline", true},
    {Condition::WaitingForOnlineRecovery, 1, 0x20, "waiting-for-recovery", "waiting for online recovery",
     true},
    {Condition::FeedButtonPressed, 1, 0x40, "feed-button-pressed", "the paper feed button is pressed", true},
    {Condition::CoverOpen, 2, 0x04, "cover-open", "cover open", true},
    {Condition::PaperFedByButton, 2, 0x08, "paper-fed-by-button", "paper being fed by the feed button", true},
    {Condition::StoppedByPaperEnd, 2, 0x20, "stopped-by-paper-end", "printing stopped by the paper end",
     true},
    {Condition::ErrorOccurred, 2, 0x40, "error", "an error has occurred", true},
    {Condition::CutterError, 3, 0x08, "cutter-error", "cutter error", true},
    {Condition::UnrecoverableError, 3, 0x20, "unrecoverable-error", "unrecoverable error", true},
    {Condition::AutoRecoverableError, 3, 0x40, "auto-recoverable-error", "error that recovers by itself",
     true},
    {Condition::PaperNearEnd, 4, 0x0C, "paper-near-end", "paper near its end", true},
    {Condition::PaperEnd, 4, 0x60, "paper-end", "paper end", true},
}};

ByteString StatusQuery(int n) { return ByteString{kDle, kEot, static_cast<char>(n)}; }

ByteString IdentityQuery(int n) { return ByteString{kGs, 'I', static_cast<char>(n)}; }

const ConditionBits& BitsOf(Condition condition) {
  return *std::find_if(kConditionBits.begin(), kConditionBits.end(),
                       [&](const ConditionBits& bits) { return bits.condition == condition; });
}

bool PrinterStatus::Answered() const {
  return std::all_of(replies.begin(), replies.end(), [](const auto& reply) { return reply.has_value(); });
}

bool PrinterStatus::Has(Condition condition) const {
  const ConditionBits& bits = BitsOf(condition);
  const auto& reply = replies[static_cast<size_t>(bits.query - 1)];
  return reply && (*reply & bits.mask) != 0;
}

std::vector<Condition> PrinterStatus::Conditions() const {
  std::vector<Condition> found;
  for (const ConditionBits& bits : kConditionBits)
    if (Has(bits.condition)) found.push_back(bits.condition);
  return found;
}

bool PrinterStatus::Ready() const {
  if (!Answered()) return false;
  return std::none_of(kConditionBits.begin(), kConditionBits.end(),
                      [&](const ConditionBits& bits) { return bits.notReady && Has(bits.condition); });
}

PrinterStatus QueryStatus(Connection& connection, Transfer& transfer, const StatusTimeouts& timeouts) {
  const Budget budget(timeouts);
  PrinterStatus status;
  for (int n = 1; n <= kStatusQueries; ++n) {
    const auto reply = AskByte(connection, transfer, StatusQuery(n), budget);
    // A byte without the fixed bits answers something else.
    if (reply && IsStatusReply(*reply)) status.replies[static_cast<size_t>(n - 1)] = reply;
  }
  return status;
}

std::optional<bool> PrinterIdentity::TwoByteCharacters() const { return TypeBit(typeId, 0x01); }

std::optional<bool> PrinterIdentity::Cutter() const { return TypeBit(typeId, 0x02); }

std::optional<bool> PrinterIdentity::BlackMarkSensor() const { return TypeBit(typeId, 0x04); }

PrinterIdentity QueryIdentity(Connection& connection, Transfer& transfer, const StatusTimeouts& timeouts) {
  const Budget budget(timeouts);
  PrinterIdentity id;
  id.modelId = AskByte(connection, transfer, IdentityQuery(1), budget);
  id.typeId = AskByte(connection, transfer, IdentityQuery(2), budget);
  id.firmwareId = AskByte(connection, transfer, IdentityQuery(3), budget);
  id.firmware = AskText(connection, transfer, IdentityQuery(65), budget);
  id.maker = AskText(connection, transfer, IdentityQuery(66), budget);
  id.model = AskText(connection, transfer, IdentityQuery(67), budget);
  id.serial = AskText(connection, transfer, IdentityQuery(68), budget);
  id.fonts = AskText(connection, transfer, IdentityQuery(69), budget);
  return id;
}

}  // namespace printset
