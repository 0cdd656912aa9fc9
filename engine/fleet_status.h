#pragma once
// The status of a fleet: every printer of an inventory asked DLE EOT 1 to 4
// on a link of its own, in parallel, and each reading put in one of a few
// groups that a line of counts, a monitoring check and a watch can share.
#include <chrono>
#include <string>
#include <vector>

#include "engine/fleet.h"

namespace printset {

struct FleetStatusOptions {
  int parallel = 16;
  std::chrono::milliseconds stallLimit = timeouts::kStallLimit;
  // 0: the network library's own.
  std::chrono::milliseconds connectTimeout{0};
  AnswerWindows answers;
};

// What one printer said.
struct PrinterStatusResult {
  const FleetPrinter* printer = nullptr;
  RecordPlace place;
  PrinterStatus status;  // no reply at all where it could not be asked
  std::string error;     // why it could not be asked: the connection's text
  bool cancelled = false;
  double seconds = 0;

  // Any of the four queries answered.
  bool AnyAnswer() const;
};

// The groups of the summary, the worst that needs a hand last.
enum class StatusGroup { Ready, NearEnd, PaperEnd, CoverOpen, Offline, Error, Other, NoAnswer };
inline constexpr StatusGroup kStatusGroups[] = {
    StatusGroup::Ready,   StatusGroup::NearEnd, StatusGroup::PaperEnd, StatusGroup::CoverOpen,
    StatusGroup::Offline, StatusGroup::Error,   StatusGroup::Other,    StatusGroup::NoAnswer};
// "ready", "near end", "paper end", "cover open", "offline", "error",
// "other", "no answer": the summary's words and its record's keys.
const char* StatusGroupWord(StatusGroup group);

// The group of a reading by its worst condition, as StatusWord names it;
// a printer that left a query unanswered with nothing amiss is "no answer": it
// cannot be called ready.
StatusGroup GroupOf(const PrinterStatusResult& result);
// Near the end of its paper a printer still prints: ready and near end
// need no hand now.
bool NeedsAHand(StatusGroup group);

// The condition in a word: StatusWord's, or "no-answer" where nothing answered.
std::string ConditionWord(const PrinterStatusResult& result);
// What keeps it from printing, in the status's own texts ("paper end, paper
// near its end"); why it could not be asked; empty for a ready printer and
// one that took the connection but answered nothing.
std::string ConditionsText(const PrinterStatusResult& result);

// Asks every printer; printers on one serial or parallel device take their
// turns. Cancelling `cancel` ends every reading in flight. Results in the
// inventory's order.
std::vector<PrinterStatusResult> ReadFleetStatus(const std::vector<FleetPrinter>& printers,
                                                 const FleetStatusOptions& options, const DeviceMap& devices,
                                                 Transfer& cancel);

}  // namespace printset
