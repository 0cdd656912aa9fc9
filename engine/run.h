#pragma once
// The one run path of an action, for every front end: the windows (the
// delivery on their link's worker), a script's lines, the command line and
// a fleet's profile. It checks the channel rule, builds the bytes and does
// the row's delivery on the printer link; a dry run is the same path over a
// connection that records instead of sending.
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "actions/action.h"
#include "demos/status.h"
#include "engine/report.h"
#include "link/printer_link.h"
#include "link/transfer.h"

namespace printset {

// What the user is told: the window's box text and the shell's line.
struct Notice {
  std::string window;
  std::string shell;
};

enum class RunOutcome {
  Sent,              // every send went out (a reading: the printer was asked)
  NothingSent,       // no port selected
  PortCheckRefused,  // the port check found no port text
  Refused,           // the channel rule or the builder refused: a notice
  ConnectFailed,     // the printer refused the connection
  Cancelled,         // a cancel or a signal
  Stalled,           // the printer took no byte within the stall limit
  Failed,            // the channel's error
};

// A run that passed its checks: the bytes and how they go. Everything the
// delivery needs of the values is read here, once, when the plan is made.
struct Plan {
  const Action* action = nullptr;
  ChannelChoice choice;
  ByteString bytes;  // one send, one copy, or one query
  SendOptions options;
  uint64_t total = 0;  // every byte the delivery writes
  int copies = 0;      // Delivery::Copies: numbered copies of `bytes`
  // Delivery::StatusExchange: how the model family's replies read.
  StatusFamily family{};
};

// The refusal of the row's channel rule for this channel, if it refuses.
std::optional<Notice> ChannelRefusal(const Action& action, const ChannelChoice& choice);

// The checks before anything goes out: the channel rule, then the builder.
// No plan: `outcome` and `notice` say why. The builder's conversion errors
// are raised. When a window checks its port is the window's binding.
struct Prepared {
  std::optional<Plan> plan;
  RunOutcome outcome = RunOutcome::Refused;
  Notice notice;
};
Prepared Prepare(const Action& action, const Values& values, const ChannelChoice& choice);
// The same with the bytes the builder made of these values before: a
// fleet builds each profile line once for every printer.
Prepared Prepare(const Action& action, const Values& values, const ChannelChoice& choice,
                 const ByteString& built);

struct RunHooks {
  // Once the plan is made and before anything goes out, on the thread that
  // prepared it: a window's copy of the command, its boxes and edits.
  std::function<void(const Plan&)> prepared;
  // After copy i of a test page has gone out, on the delivery's thread.
  std::function<void(int)> afterCopy;
};

// What the delivery came to.
struct RunResult {
  RunOutcome outcome = RunOutcome::Sent;
  std::vector<Notice> notices;  // "Connect error" for each refused send, the NV logo's success
  std::optional<StatusVerdict> verdict;
  std::string replyDigits;
  std::optional<PrinterStatus> status;
  std::optional<PrinterIdentity> identity;
  std::optional<PrinterCounters> counters;
  // Where a confirmation was asked: confirmed only when every send was.
  DeliveryProof proof;
};

// The link work of a plan. Raises the channel's errors, ESendCancelled on
// a cancel.
RunResult Deliver(PrinterLink& link, const Plan& plan, Transfer& transfer, const RunHooks& hooks = {},
                  const AnswerWindows& answers = {});

// The whole path for front ends without a window: prepare, deliver, and
// one record of what happened. Never raises for the link's errors: they are
// in `error`. The builder's conversion error is raised.
struct ActionRun {
  RunOutcome outcome = RunOutcome::Sent;
  RunResult result;
  SendRecord record;
  // The bytes of each write, in order: what went out, or, in a dry run,
  // what would have.
  std::vector<ByteString> writes;
  std::optional<Notice> notice;
  std::exception_ptr error;
};
// The one maker of send records, for every front end. `record` holds the
// action, port, channel and bytes already; this adds what went out, how the
// work ended and the connection it made.
void FinishRecord(SendRecord& record, RunOutcome outcome, bool dryRun, const DeliveryProof& proof,
                  uint64_t sent, const PrinterLink& link);
// Where the link's last connection went, for a record of the port named
// `port`; the channel as given where the link made none.
RecordPlace PlaceOfLink(const PrinterLink& link, const std::string& port, const std::string& channel);
// Where a connection for this choice would go, before any is made.
RecordPlace PlannedPlace(const ChannelChoice& choice, const DeviceMap& devices, const std::string& port);
// Why a connection was refused, as every record and notice says it.
std::string ConnectFailedText(const PrinterLink& link, const ChannelChoice& choice);
// How link work that raised `error` ended, with the reason in `reason`.
RunOutcome OutcomeOfError(const std::exception_ptr& error, std::string& reason);
// A send's outcome as a run's.
RunOutcome RunOutcomeOf(SendOutcome outcome);
// "channel" of a record: "parallel", "serial", "network" or "none".
const char* ChannelWord(Channel channel);

struct RunRequest {
  const Action* action = nullptr;
  Values values;
  ChannelChoice choice;
  std::string port;  // the port's name for the record: "COM3", "Ethernet"
  bool dryRun = false;
  const ByteString* built = nullptr;  // the builder's bytes, made before
  // Ask the printer after each send whether it read it (a send's rows only).
  bool confirm = false;
  // How long the printer may take over a reading's answers.
  AnswerWindows answers;
};
ActionRun RunAction(PrinterLink& link, const RunRequest& request, Transfer& transfer);

// "online", "offline", "not detected".
const char* VerdictWord(Verdict verdict);

// The connector of a dry run: connections that take every write into
// `writes` and answer nothing.
PrinterLink::Connector DryRunConnector(std::vector<ByteString>& writes, const DeviceMap& devices);

}  // namespace printset
