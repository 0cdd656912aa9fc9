#pragma once
// What state the printer is in and which printer it is: the real-time
// status queries DLE EOT 1 to 4 and the identity queries GS I, asked on the
// connection a send uses, each reply decoded into named conditions. A
// printer that does not answer within the named time-outs is "no answer",
// never ready.
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "core/realtime_queries.h"
#include "link/timeouts.h"

namespace printset {

class Connection;
class Transfer;

// The four real-time queries: printer, offline cause, error cause, paper sensor.

enum class Condition {
  Offline,
  DrawerPinHigh,  // the drawer kick connector's pin 3
  WaitingForOnlineRecovery,
  FeedButtonPressed,
  CoverOpen,
  PaperFedByButton,
  StoppedByPaperEnd,
  ErrorOccurred,
  CutterError,
  UnrecoverableError,
  AutoRecoverableError,
  PaperNearEnd,
  PaperEnd,
};

// One condition's place in the replies: the query and its bits (any of them
// set: printers with two near-end sensors report each on a bit of its
// own), its name for scripts and its text, and whether it keeps the printer
// from printing (the drawer pin does not).
struct ConditionBits {
  Condition condition;
  int query;
  uint8_t mask;
  const char* name;
  const char* text;
  bool notReady;
};
extern const std::array<ConditionBits, 13> kConditionBits;

// A status reply has fixed bits: 0 and 7 clear, 1 and 4 set. Anything else
// is not an answer to the query (noise, a late reply of something else).
inline bool IsStatusReply(uint8_t reply) { return (reply & 0x93) == 0x12; }

struct PrinterStatus {
  // The reply to DLE EOT 1 … 4; none where the printer did not answer.
  std::array<std::optional<uint8_t>, kStatusQueries> replies;

  // Every query answered.
  bool Answered() const;
  // Set in an answered reply.
  bool Has(Condition condition) const;
  std::vector<Condition> Conditions() const;
  // Answered, and nothing that keeps it from printing.
  bool Ready() const;
  // Answered, and nothing that stops it printing now: near the end of its
  // paper it still prints.
  bool CanPrint() const;
};

const ConditionBits& BitsOf(Condition condition);

// How long the printer may take over an answer. The first may take up to
// `first`; once one has come, each later query waits a generous multiple of
// how long that took (a link behind a VPN is slow for every answer alike),
// never more than `first`. `fixed` (--answer-timeout): every query waits
// `first`, as given.
struct AnswerWindows {
  std::chrono::milliseconds first = timeouts::kFirstAnswerWait;
  bool fixed = false;
};

// The answer windows of one connection, measured on its first answer.
class AnswerClock {
 public:
  explicit AnswerClock(const AnswerWindows& windows = {}) : windows_(windows) {}
  std::chrono::milliseconds Window() const;
  // An answer came `took` after its query.
  void Answered(std::chrono::milliseconds took);
  bool Measured() const { return measured_.has_value(); }

 private:
  AnswerWindows windows_;
  std::optional<std::chrono::milliseconds> measured_;
};

// Asks the four queries on an open connection that can be read, in one
// burst: the printer answers them in order, so the replies that came
// within the window are the first queries' and the rest went unanswered.
// A cancel of the transfer ends it at once (ESendCancelled).
PrinterStatus QueryStatus(Connection& connection, Transfer& transfer, AnswerClock& clock);

// GS I n: the one-byte ids and the text replies of GS I 65 … 69.
struct PrinterIdentity {
  std::optional<uint8_t> modelId;       // GS I 1
  std::optional<uint8_t> typeId;        // GS I 2
  std::optional<uint8_t> firmwareId;    // GS I 3
  std::optional<std::string> firmware;  // GS I 65
  std::optional<std::string> maker;     // GS I 66
  std::optional<std::string> model;     // GS I 67
  std::optional<std::string> serial;    // GS I 68
  std::optional<std::string> fonts;     // GS I 69: the multi-byte fonts

  // Bits of the type id, where it was answered.
  std::optional<bool> TwoByteCharacters() const;
  std::optional<bool> Cutter() const;
  std::optional<bool> BlackMarkSensor() const;
};

// One query after another, each within the clock's window. An answer that
// comes after its window is dropped before the next query is asked, so it
// is never taken for the next one's; a port that answers none of the first
// two is asked no more.
PrinterIdentity QueryIdentity(Connection& connection, Transfer& transfer, AnswerClock& clock);

// GS g 2: each maintenance counter of kMaintenanceCounters, since its last
// reset and since the printer started; none where it went unanswered.
struct CounterValues {
  std::optional<long long> sinceReset;
  std::optional<long long> total;
};
struct PrinterCounters {
  std::array<CounterValues, kMaintenanceCounters.size()> counters;
  bool AnyAnswer() const;
};

// One query after another, as the identity's: a port that answers none of
// the first two is asked no more.
PrinterCounters QueryCounters(Connection& connection, Transfer& transfer, AnswerClock& clock);

// A monitor's look at a printer: the status, and where asked the identity
// and the counters, on one connection. A printer that leaves the status
// unanswered is asked nothing more, so that a busy one is not held, nor is
// one offline, which would answer nothing else.
struct PrinterHealth {
  PrinterStatus status;
  std::optional<PrinterIdentity> identity;
  std::optional<PrinterCounters> counters;
};
struct HealthQueries {
  bool identity = true;
  bool counters = true;
};
PrinterHealth QueryHealth(Connection& connection, Transfer& transfer, AnswerClock& clock,
                          const HealthQueries& queries);

}  // namespace printset
