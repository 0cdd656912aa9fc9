// Applying a profile to a fleet: each printer on a link of its own, in
// parallel, remembered in the fleet store where there is one.
#include <functional>
#include <map>
#include <mutex>

#include "core/sha256.h"
#include "engine/fleet.h"
#include "link/link_stack.h"
#include "link/stall.h"
#include "link/status_text.h"
#include "link/worker_pool.h"

namespace printset {

namespace {
using Clock = std::chrono::steady_clock;

// A result before its printer is begun: not started, and where it is.
PrinterResult Unstarted(const FleetPrinter& printer, const DeviceMap& base) {
  PrinterResult result;
  result.printer = &printer;
  result.place = PlannedPlace(printer.Choice(), printer.Devices(base), printer.port);
  return result;
}

// Who answers at the printer's target: its serial, or the target itself
// where it gives none. None: the printer could not be asked, `why` says.
std::optional<PrinterKey> Identify(const FleetPrinter& printer,
                                   const std::function<ActionRun(RunRequest)>& run,
                                   const ChannelChoice& choice, std::string& why, bool& cancelled) {
  RunRequest ask;
  ask.action = FindAction("identify");
  ask.choice = choice;
  ask.port = printer.port;
  const ActionRun id = run(ask);
  cancelled = id.outcome == RunOutcome::Cancelled;
  if (id.outcome != RunOutcome::Sent) {
    why = id.record.error.empty() ? id.record.outcome : id.record.error;
    return std::nullopt;
  }
  if (id.result.identity && id.result.identity->serial && !id.result.identity->serial->empty())
    return PrinterKey{KeyKind::Serial, *id.result.identity->serial};
  return PrinterKey{KeyKind::Target, printer.Key()};
}

std::string NvBudgetText(int today, int planned, const FleetOptions& options) {
  return "NV memory: " + std::to_string(today) + " writes today and " + std::to_string(planned) +
         " more would pass the limit of " + std::to_string(options.nvLimit) + " a day (" +
         options.pastTheBudget + ")";
}

LineOutcome StoredOutcome(const ActionRun& r) {
  if (r.outcome != RunOutcome::Sent) return LineOutcome::Partial;
  return r.result.proof.state == DeliveryProof::Confirmed ? LineOutcome::Confirmed : LineOutcome::Sent;
}

PrinterResult ApplyOne(const Profile& profile, const FleetPrinter& printer, const FleetOptions& options,
                       const DeviceMap& base, Transfer& cancel, const FleetHooks& hooks) {
  PrinterResult result = Unstarted(printer, base);
  if (cancel.Cancelled()) return result;
  const auto progress = [&] {
    if (hooks.progress) hooks.progress(printer, result.lines.size(), profile.lines.size());
  };
  progress();
  const auto start = Clock::now();
  LinkStack stack(printer.Devices(base));
  if (options.connectTimeout.count() > 0) stack.Net().SetConnectTimeout(options.connectTimeout);
  PrinterLink& link = stack.Link();
  const ChannelChoice choice = printer.Choice();
  const std::function<ActionRun(RunRequest)> run = [&](RunRequest request) {
    Transfer transfer;
    transfer.SetStallLimit(options.stallLimit);
    // A signal on the command line's transfer reaches this send at once.
    Transfer::Follow follow(cancel, transfer);
    request.answers = options.answers;
    return RunAction(link, request, transfer);
  };
  const auto finish = [&](PrinterOutcome outcome) {
    result.outcome = outcome;
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return result;
  };
  FleetStore* const store = options.store;

  // Which lines the printer lacks: all of them without a store.
  std::vector<bool> has(profile.lines.size(), false);
  if (store) {
    bool cancelled = false;
    result.key = Identify(printer, run, choice, result.reason, cancelled);
    if (cancelled) return finish(PrinterOutcome::NotStarted);
    // A printer that cannot be reached fails here as its first line would.
    if (!result.key) return finish(PrinterOutcome::Failed);
    const auto before = store->LastSerialAt(printer.Key());
    if (result.key->kind == KeyKind::Serial && before && before->serial != result.key->value)
      result.formerSerial = before->serial;
    // Silent where a printer said its serial before: most likely that one,
    // slow or busy now. Taken for a new printer it would get every line
    // again, NV writes included.
    if (result.key->kind == KeyKind::Target && before && !options.force) {
      result.reason = "it did not say who it is, and serial " + before->serial +
                      " answered here before: nothing sent (--force sends it every line as a new printer)";
      return finish(PrinterOutcome::Skipped);
    }
    if (!options.dryRun) store->NoteSeen(*result.key, printer.name, printer.Key());
    int planned = 0;
    for (size_t i = 0; i < profile.lines.size(); ++i) {
      const ProfileLine& line = profile.lines[i];
      has[i] = !options.force && store->Has(*result.key, Sha256Hex(line.built), line.action->setting);
      if (!has[i] && WritesNvMemory(line)) ++planned;
    }
    const int today = store->NvWritesOn(*result.key, LocalDay(StoreClock::now()));
    if (!options.force && planned > 0 && today + planned > options.nvLimit) {
      result.reason = NvBudgetText(today, planned, options);
      return finish(PrinterOutcome::Skipped);
    }
  }

  // A reading: the dry run asks too, as the run would.
  if (options.checkStatus) {
    RunRequest ask;
    ask.action = FindAction("status");
    ask.choice = choice;
    ask.port = printer.port;
    const ActionRun status = run(ask);
    if (status.outcome == RunOutcome::Cancelled) return finish(PrinterOutcome::NotStarted);
    // A printer that cannot be reached has failed, whether asked first or not.
    if (!status.result.status) {
      result.reason = status.record.error.empty() ? "no answer to the status query" : status.record.error;
      return finish(PrinterOutcome::Failed);
    }
    if (!status.result.status->CanPrint()) {
      result.reason = StatusSummary(*status.result.status);
      return finish(PrinterOutcome::Skipped);
    }
    if (status.result.status->Has(Condition::PaperNearEnd)) result.warning = "paper near its end";
  }
  // The last line to send is confirmed, and every line a store records.
  size_t lastToSend = profile.lines.size();
  for (size_t i = 0; i < profile.lines.size(); ++i)
    if (!has[i]) lastToSend = i;
  bool sent = false;
  for (size_t i = 0; i < profile.lines.size(); ++i) {
    const ProfileLine& line = profile.lines[i];
    if (has[i]) {
      result.lines.push_back({&line, true, {}});
      progress();
      continue;
    }
    if (cancel.Cancelled()) {
      result.line = &line;
      result.reason = "interrupted before line " + std::to_string(line.number);
      return finish(sent ? PrinterOutcome::Cancelled : PrinterOutcome::NotStarted);
    }
    RunRequest request;
    request.action = line.action;
    request.values = line.values;
    request.choice = choice;
    request.port = printer.port;
    request.dryRun = options.dryRun;
    request.built = &line.built;
    request.confirm = options.confirm && (i == lastToSend || WritesNvMemory(line) || store);
    ActionRun r = run(request);
    sent = true;
    result.bytes += r.record.sent;
    // Recorded at once, so that a run killed now still knows it; a line
    // cut short counts as an NV write but never as applied.
    if (store && !options.dryRun && (r.outcome == RunOutcome::Sent || r.record.sent > 0))
      store->Record({*result.key, printer.name, printer.Key(), Sha256Hex(line.built), line.action->setting,
                     line.action->id, profile.path, line.number, StoreClock::now(), StoredOutcome(r),
                     WritesNvMemory(line)});
    const RunOutcome outcome = r.outcome;
    const SendRecord record = r.record;
    const DeliveryProof proof = r.result.proof;
    result.lines.push_back({&line, false, std::move(r)});
    progress();
    if (outcome == RunOutcome::Sent) {
      if (i == lastToSend) {
        result.confirmed = proof.state == DeliveryProof::Confirmed;
        if (proof.state == DeliveryProof::Unconfirmed) result.reason = "not confirmed: " + proof.why;
      }
      continue;
    }
    result.line = &line;
    if (outcome == RunOutcome::Cancelled) {
      result.reason = "interrupted: " + SentCountText(record.sent, record.bytes);
      return finish(PrinterOutcome::Cancelled);
    }
    result.reason = record.error.empty() ? record.outcome : record.error;
    return finish(PrinterOutcome::Failed);
  }
  if (!sent) return finish(PrinterOutcome::Unchanged);
  return finish(options.dryRun ? PrinterOutcome::DryRun : PrinterOutcome::Applied);
}
}  // namespace

bool WritesNvMemory(const ProfileLine& line) { return line.action->writesNv; }

int PrinterResult::Unchanged() const {
  int n = 0;
  for (const Line& l : lines) n += l.unchanged;
  return n;
}

bool PrinterResult::Changed() const {
  for (const Line& l : lines)
    if (!l.unchanged && (l.run.outcome == RunOutcome::Sent || l.run.record.sent > 0)) return true;
  return false;
}

const char* PrinterOutcomeWord(PrinterOutcome outcome) {
  switch (outcome) {
    case PrinterOutcome::Applied:
      return "applied";
    case PrinterOutcome::Unchanged:
      return "unchanged";
    case PrinterOutcome::DryRun:
      return "dry run";
    case PrinterOutcome::Failed:
      return "failed";
    case PrinterOutcome::Skipped:
      return "skipped";
    case PrinterOutcome::Cancelled:
      return "cancelled";
    case PrinterOutcome::NotStarted:
      break;
  }
  return "not started";
}

std::vector<PrinterResult> ApplyFleet(const Profile& profile, const std::vector<FleetPrinter>& printers,
                                      const FleetOptions& options, const DeviceMap& devices, Transfer& cancel,
                                      const FleetHooks& hooks) {
  const std::vector<std::vector<size_t>> groups = DeviceGroups(printers);
  std::vector<PrinterResult> results(printers.size());
  for (size_t i = 0; i < printers.size(); ++i) results[i] = Unstarted(printers[i], devices);
  std::mutex told;
  RunPool(groups.size(), options.parallel, [&](size_t g) {
    for (size_t i : groups[g]) {
      PrinterResult r = ApplyOne(profile, printers[i], options, devices, cancel, hooks);
      std::lock_guard lock(told);
      results[i] = std::move(r);
      if (hooks.finished) hooks.finished(results[i]);
    }
  });
  return results;
}

}  // namespace printset
