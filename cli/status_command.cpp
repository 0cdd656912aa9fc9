/*
 * Polls the printer once a second through RunAction on a single Transfer, which SignalCancel ties
 * to SIGINT and SIGTERM. A line or JSON record is printed only when the reading's summary or error
 * text differs from the previous one. The exit code follows the latest reading, and stays 1 if the
 * watch is cancelled before any reading completes.
 */
#include "cli/status_command.h"

#include <ostream>

#include "engine/records.h"
#include "link/signal_cancel.h"
#include "link/status_text.h"

namespace printset {

int WatchStatus(const ActionCommand& c, PrinterLink& link, const RunRequest& request, std::ostream& out,
                std::ostream& err) {
  using namespace std::chrono_literals;
  Transfer transfer;
  transfer.SetStallLimit(StallLimit(c));
  SignalCancel signals(transfer);
  int code = 1;
  std::optional<std::string> last;
  try {
    for (;;) {
      const ActionRun run = RunAction(link, request, transfer);
      if (run.outcome == RunOutcome::Cancelled) break;
      // A port that cannot be opened now may be there at the next reading.
      const std::string error = run.result.status ? std::string() : run.record.error;
      const PrinterStatus status = run.result.status.value_or(PrinterStatus{});
      code = status.Ready() ? 0 : 1;
      // The error text is joined to the summary for the comparison, so a port that starts or stops
      // failing counts as a change even while the summary text stays the same.
      const std::string now = StatusSummary(status) + error;
      if (now != last) {
        if (!error.empty()) err << "printset: " << error << std::endl;
        if (c.json)
          WriteRecordLine(out, StatusJson(c.action->id, run.record, status));
        else
          out << StatusSummary(status) << std::endl;
      }
      last = now;
      transfer.Sleep(1s);
    }
  } catch (const ESendCancelled&) {
  }
  return code;
}

}  // namespace printset
