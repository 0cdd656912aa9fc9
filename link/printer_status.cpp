#include "link/printer_status.h"

#include <algorithm>
#include <functional>

#include "link/connection.h"
#include "link/transfer.h"

namespace printset {

namespace {
using Clock = std::chrono::steady_clock;

// A text reply of GS I 65 … 69: 5F, the text, 00.
constexpr char kTextHeader = 0x5F;
constexpr size_t kMaxText = 80;

using std::chrono::milliseconds;

// What arrived before a query answers something else (a late answer to an
// earlier one): it goes.
void DropWaiting(Connection& connection, Transfer& transfer) {
  for (int i = 0; i < 16 && !connection.Read(64, milliseconds(0), transfer).empty(); ++i) {
  }
}

milliseconds Since(Clock::time_point start) {
  return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

milliseconds Until(Clock::time_point end) {
  return std::max(milliseconds(0), std::chrono::ceil<milliseconds>(end - Clock::now()));
}

// Asks one query and waits for `count` reply bytes within the window;
// none when the time runs out first. An unanswered query's late answer is
// waited out and dropped, so the next query gets its own.
ByteString Ask(Connection& connection, Transfer& transfer, const ByteString& query, size_t count,
               AnswerClock& clock) {
  DropWaiting(connection, transfer);
  const milliseconds window = clock.Window();
  const auto start = Clock::now();
  connection.Write(query, transfer);
  ByteString reply = connection.Read(count, window, transfer);
  if (reply.empty()) {
    transfer.Sleep(window);
    DropWaiting(connection, transfer);
    return {};
  }
  clock.Answered(Since(start));
  return reply;
}

std::optional<uint8_t> AskByte(Connection& connection, Transfer& transfer, const ByteString& query,
                               AnswerClock& clock) {
  const ByteString reply = Ask(connection, transfer, query, 1, clock);
  if (reply.empty()) return std::nullopt;
  return static_cast<uint8_t>(reply[0]);
}

// Reads a text reply byte by byte up to its closing zero, within the query's window.
std::optional<std::string> AskText(Connection& connection, Transfer& transfer, const ByteString& query,
                                   AnswerClock& clock) {
  const auto end = Clock::now() + clock.Window();
  const ByteString reply = Ask(connection, transfer, query, 1, clock);
  if (reply.empty() || reply[0] != kTextHeader) return std::nullopt;
  std::string text;
  while (text.size() <= kMaxText) {
    const ByteString next = connection.Read(1, Until(end), transfer);
    if (next.empty()) {
      // Cut short: no answer, and the rest of it must not become the next one's.
      transfer.Sleep(clock.Window());
      DropWaiting(connection, transfer);
      return std::nullopt;
    }
    if (next[0] == '\0') return text;
    text += next[0];
  }
  return std::nullopt;
}

// A counter's value: 1 to 10 decimal digits.
std::optional<long long> CounterValue(const std::optional<std::string>& text) {
  if (!text || text->empty() || text->size() > 10) return std::nullopt;
  if (!std::all_of(text->begin(), text->end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return std::stoll(*text);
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

bool PrinterStatus::CanPrint() const {
  if (!Answered()) return false;
  return std::none_of(kConditionBits.begin(), kConditionBits.end(), [&](const ConditionBits& bits) {
    return bits.notReady && bits.condition != Condition::PaperNearEnd && Has(bits.condition);
  });
}

milliseconds AnswerClock::Window() const {
  if (windows_.fixed || !measured_) return windows_.first;
  return std::clamp(*measured_ * 4 + milliseconds(50), milliseconds(100), windows_.first);
}

void AnswerClock::Answered(milliseconds took) {
  if (!measured_) measured_ = took;
}

PrinterStatus QueryStatus(Connection& connection, Transfer& transfer, AnswerClock& clock) {
  DropWaiting(connection, transfer);
  ByteString burst;
  for (int n = 1; n <= kStatusQueries; ++n) burst += StatusQuery(n);
  PrinterStatus status;
  const auto start = Clock::now();
  auto end = start + clock.Window();
  connection.Write(burst, transfer);
  size_t answered = 0;
  while (answered < kStatusQueries) {
    const ByteString reply = connection.Read(1, Until(end), transfer);
    if (reply.empty()) break;
    const auto byte = static_cast<uint8_t>(reply[0]);
    // A byte without the fixed bits answers something else.
    if (!IsStatusReply(byte)) continue;
    if (answered == 0) {
      clock.Answered(Since(start));
      end = std::min(end, Clock::now() + clock.Window());
    }
    status.replies[answered++] = byte;
  }
  if (answered < kStatusQueries) {
    // The rest may still come: they must not answer whatever is asked next.
    transfer.Sleep(Until(end));
    DropWaiting(connection, transfer);
  }
  return status;
}

std::optional<bool> PrinterIdentity::TwoByteCharacters() const { return TypeBit(typeId, 0x01); }

std::optional<bool> PrinterIdentity::Cutter() const { return TypeBit(typeId, 0x02); }

std::optional<bool> PrinterIdentity::BlackMarkSensor() const { return TypeBit(typeId, 0x04); }

PrinterIdentity QueryIdentity(Connection& connection, Transfer& transfer, AnswerClock& clock) {
  PrinterIdentity id;
  int unanswered = 0;
  // Silent twice before any answer on this connection: no printer to wait on.
  const auto giveUp = [&](bool answered) { return !answered && !clock.Measured() && ++unanswered >= 2; };
  const auto byte = [&](std::optional<uint8_t>& slot, int n) {
    slot = AskByte(connection, transfer, IdentityQuery(n), clock);
    return giveUp(slot.has_value());
  };
  const auto text = [&](std::optional<std::string>& slot, int n) {
    slot = AskText(connection, transfer, IdentityQuery(n), clock);
    return giveUp(slot.has_value());
  };
  const std::function<bool()> queries[] = {
      [&] { return byte(id.modelId, 1); },    [&] { return byte(id.typeId, 2); },
      [&] { return byte(id.firmwareId, 3); }, [&] { return text(id.firmware, 65); },
      [&] { return text(id.maker, 66); },     [&] { return text(id.model, 67); },
      [&] { return text(id.serial, 68); },    [&] { return text(id.fonts, 69); },
  };
  for (const auto& ask : queries)
    if (ask()) break;
  return id;
}

bool PrinterCounters::AnyAnswer() const {
  return std::any_of(counters.begin(), counters.end(),
                     [](const CounterValues& c) { return c.sinceReset || c.total; });
}

PrinterCounters QueryCounters(Connection& connection, Transfer& transfer, AnswerClock& clock) {
  PrinterCounters read;
  int unanswered = 0;
  const auto ask = [&](std::optional<long long>& slot, int n) {
    slot = CounterValue(AskText(connection, transfer, CounterQuery(n), clock));
    // Silent twice before any answer on this connection: no printer to wait on.
    return !slot && !clock.Measured() && ++unanswered >= 2;
  };
  for (size_t i = 0; i < kMaintenanceCounters.size(); ++i) {
    CounterValues& c = read.counters[i];
    if (ask(c.sinceReset, kMaintenanceCounters[i].resettable) ||
        ask(c.total, kMaintenanceCounters[i].cumulative))
      break;
  }
  return read;
}

PrinterHealth QueryHealth(Connection& connection, Transfer& transfer, AnswerClock& clock,
                          const HealthQueries& queries) {
  PrinterHealth health;
  health.status = QueryStatus(connection, transfer, clock);
  const bool answered = std::any_of(health.status.replies.begin(), health.status.replies.end(),
                                    [](const auto& r) { return r.has_value(); });
  // An offline printer takes no command but the real-time ones until it is
  // back: asking it more would hold its port for nothing.
  if (!answered || health.status.Has(Condition::Offline)) return health;
  if (queries.identity) health.identity = QueryIdentity(connection, transfer, clock);
  if (queries.counters) health.counters = QueryCounters(connection, transfer, clock);
  return health;
}

}  // namespace printset
