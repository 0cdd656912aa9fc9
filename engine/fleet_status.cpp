/*
 * Reads the status of every printer of an inventory and sorts each reading into a summary group.
 * ReadFleetStatus splits the printers with DeviceGroups and hands RunPool one task per group, so
 * printers that share a device are read one after another inside a task. ReadOne builds a fresh
 * LinkStack for each printer, runs the "status" action through RunAction and turns the ActionRun
 * into a PrinterStatusResult. GroupOf, ConditionWord and ConditionsText then read a result, and
 * AnyAnswer decides first whether there is anything to read.
 */
#include "engine/fleet_status.h"

#include <algorithm>
#include <map>

#include "link/link_stack.h"
#include "link/status_text.h"
#include "link/worker_pool.h"

namespace printset {

namespace {
using Clock = std::chrono::steady_clock;

PrinterStatusResult ReadOne(const FleetPrinter& printer, const FleetStatusOptions& options,
                            const DeviceMap& base, Transfer& cancel) {
  PrinterStatusResult result;
  result.printer = &printer;
  const DeviceMap devices = printer.Devices(base);
  // The planned place is set before the cancel check, so a printer skipped by a cancel still names
  // where it would have been reached.
  result.place = PlannedPlace(printer.Choice(), devices, printer.port);
  // Once cancelled, the rest of a group return at once with no connection tried and an empty
  // error.
  if (cancel.Cancelled()) {
    result.cancelled = true;
    return result;
  }
  const auto start = Clock::now();
  LinkStack stack(devices);
  if (options.connectTimeout.count() > 0) stack.Net().SetConnectTimeout(options.connectTimeout);
  RunRequest ask;
  ask.action = FindAction("status");
  ask.choice = printer.Choice();
  ask.port = printer.port;
  ask.answers = options.answers;
  Transfer transfer;
  transfer.SetStallLimit(options.stallLimit);
  // The shared cancel reaches this printer's own transfer while follow lives, which spans the run;
  // each printer keeps its own stall limit and byte counts.
  Transfer::Follow follow(cancel, transfer);
  const ActionRun run = RunAction(stack.Link(), ask, transfer);
  result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // The run's record replaces the planned place, so a made connection reports the channel, target
  // and rate it actually used.
  result.place = run.record;
  result.cancelled = run.outcome == RunOutcome::Cancelled;
  if (run.result.status) result.status = *run.result.status;
  // Set when no status came back or the run did not end as Sent; the record's error is preferred,
  // else its outcome word, e.g. "connect failed".
  if (!run.result.status || run.outcome != RunOutcome::Sent)
    result.error = run.record.error.empty() ? run.record.outcome : run.record.error;
  return result;
}

bool AnyOf(const std::string& word, std::initializer_list<const char*> words) {
  return std::any_of(words.begin(), words.end(), [&](const char* w) { return word == w; });
}
}  // namespace

bool PrinterStatusResult::AnyAnswer() const {
  return std::any_of(status.replies.begin(), status.replies.end(),
                     [](const auto& r) { return r.has_value(); });
}

const char* StatusGroupWord(StatusGroup group) {
  switch (group) {
    case StatusGroup::Ready:
      return "ready";
    case StatusGroup::NearEnd:
      return "near end";
    case StatusGroup::PaperEnd:
      return "paper end";
    case StatusGroup::CoverOpen:
      return "cover open";
    case StatusGroup::Offline:
      return "offline";
    case StatusGroup::Error:
      return "error";
    case StatusGroup::Other:
      return "other";
    case StatusGroup::NoAnswer:
      break;
  }
  return "no answer";
}

StatusGroup GroupOf(const PrinterStatusResult& result) {
  // No reply to any of the four queries is NoAnswer whatever the status word would say.
  if (!result.AnyAnswer()) return StatusGroup::NoAnswer;
  const std::string word = StatusWord(result.status);
  if (word == "ready") return StatusGroup::Ready;
  if (word == "paper-near-end") return StatusGroup::NearEnd;
  if (AnyOf(word, {"paper-end", "stopped-by-paper-end"})) return StatusGroup::PaperEnd;
  if (word == "cover-open") return StatusGroup::CoverOpen;
  if (AnyOf(word, {"offline", "waiting-for-recovery"})) return StatusGroup::Offline;
  if (AnyOf(word, {"cutter-error", "unrecoverable-error", "auto-recoverable-error", "error"}))
    return StatusGroup::Error;
  // StatusWord's "no-status" is grouped with the unanswered, never with ready.
  if (word == "no-status") return StatusGroup::NoAnswer;
  return StatusGroup::Other;
}

// Everything but Ready and NearEnd needs a hand, Other and NoAnswer included.
bool NeedsAHand(StatusGroup group) { return group != StatusGroup::Ready && group != StatusGroup::NearEnd; }

std::string ConditionWord(const PrinterStatusResult& result) {
  return result.AnyAnswer() ? StatusWord(result.status) : "no-answer";
}

std::string ConditionsText(const PrinterStatusResult& result) {
  // Nothing answered: the connection's reason, empty for a printer skipped by a cancel.
  if (!result.AnyAnswer()) return result.error;
  if (result.status.Ready()) return "";
  // Some queries unanswered: the summary text stands in for the condition list.
  if (!result.status.Answered()) return StatusSummary(result.status);
  std::string text;
  // Only bits marked notReady and set are listed, comma-joined in kConditionBits order, so two
  // such bits give "A, B".
  for (const ConditionBits& bits : kConditionBits)
    if (bits.notReady && result.status.Has(bits.condition))
      text += (text.empty() ? "" : ", ") + std::string(bits.text);
  return text;
}

std::vector<PrinterStatusResult> ReadFleetStatus(const std::vector<FleetPrinter>& printers,
                                                 const FleetStatusOptions& options, const DeviceMap& devices,
                                                 Transfer& cancel) {
  const std::vector<std::vector<size_t>> groups = DeviceGroups(printers);
  std::vector<PrinterStatusResult> results(printers.size());
  // results is sized up front and each task writes only its own indices, so no lock is needed and
  // index i keeps the inventory's order.
  RunPool(groups.size(), options.parallel, [&](size_t g) {
    for (size_t i : groups[g]) results[i] = ReadOne(printers[i], options, devices, cancel);
  });
  return results;
}

}  // namespace printset
