/*
 * Turns an action and its values into link work and a record of what happened. PrepareWith checks
 * the action's channel rule, builds the bytes and fills a Plan with its total. Deliver carries a
 * Plan out on a PrinterLink by the action's delivery kind, gathering outcome, notices, proof and
 * readings into a RunResult. RunAction ties these together: it can swap in a dry-run connector,
 * prepares, runs Deliver, turns any exception into an outcome and reason, and ends with
 * FinishRecord, which writes the outcome word, the bytes sent and the place of the last
 * connection.
 */
#include "engine/run.h"

#include <stdexcept>
#include <utility>

#include "link/devices.h"
#include "link/stall.h"
#include "nvlogo/nvcommands.h"

namespace printset {

namespace {
// A Prepared with no plan: RunAction stops on it and reports the outcome and notice.
Prepared Stop(RunOutcome outcome, std::string window, std::string shell) {
  Prepared p;
  p.outcome = outcome;
  p.notice = {std::move(window), std::move(shell)};
  return p;
}

// The total counts every repetition: 100 bytes sent 3 times is 300, and a status exchange
// multiplies by kStatusCycles.
uint64_t Total(const Plan& plan) {
  const uint64_t size = plan.bytes.size();
  switch (plan.action->delivery) {
    case Delivery::Copies:
      return TestPageCopiesSize(plan.copies, size);
    case Delivery::StatusExchange:
      return size * timeouts::kStatusCycles;
    case Delivery::Send:
      return size * static_cast<uint64_t>(plan.action->sends);
    default:
      return size;
  }
}

std::string Where(const ChannelChoice& choice) {
  return choice.channel() == Channel::Network ? choice.address : choice.portText;
}

// What a send's outcome asks the user to know.
void Tell(SendOutcome outcome, const PrinterLink& link, const ChannelChoice& choice, RunResult& result) {
  // Only these three outcomes change result.outcome; every other one leaves it as it was, so
  // across several sends a failure is not undone by a later success.
  switch (outcome) {
    case SendOutcome::NothingSent:
      result.outcome = RunOutcome::NothingSent;
      break;
    case SendOutcome::PortCheckRefused:
      result.outcome = RunOutcome::PortCheckRefused;
      result.notices.push_back({kNoticeText, "no port selected"});
      break;
    case SendOutcome::ConnectFailed:
      result.outcome = RunOutcome::ConnectFailed;
      result.notices.push_back({kConnectError, ConnectFailedText(link, choice)});
      break;
    default:
      break;
  }
}

// A reading's answer where the printer was asked; its outcome told as a send's.
template <class A>
void TellReading(const Reading<A>& reading, const PrinterLink& link, const ChannelChoice& choice,
                 RunResult& result, std::optional<A>& answer) {
  // The answer is kept only while the outcome is still Sent, so a failed connection leaves it
  // empty.
  Tell(reading.outcome, link, choice, result);
  if (result.outcome == RunOutcome::Sent) answer = reading.answer;
}

// A connection that keeps what is written and answers nothing.
class DryRunConnection : public Connection {
 public:
  // writes is held by reference and must outlive the connection; RunAction passes run.writes.
  DryRunConnection(ConnectionInfo info, std::vector<ByteString>& writes)
      : Connection(std::move(info)), writes_(writes) {}
  void Open(Transfer& transfer) override { transfer.CheckCancelled(); }
  void Write(const ByteString& bytes, Transfer& transfer) override {
    writes_.push_back(bytes);
    // Counting the written bytes lets transfer.Sent() report a dry run as if the bytes went out.
    transfer.Count(bytes.size());
  }
  // Reads return nothing, so a dry-run reading gets no replies.
  ByteString Read(size_t, std::chrono::milliseconds, Transfer&) override { return {}; }
  void Close(Transfer&) override {}
  void Drop(Transfer&) noexcept override {}

 private:
  std::vector<ByteString>& writes_;
};

// The link as a dry run finds it, and as it was again afterwards.
class DryRunScope {
 public:
  // The status reply wait does nothing, so a dry run never waits on a port; the destructor sets
  // both back to nullptr.
  DryRunScope(PrinterLink& link, std::vector<ByteString>& writes) : link_(link) {
    link_.SetConnector(DryRunConnector(writes, link.Devices()));
    link_.SetStatusReplyWait([](TComPort&, Transfer&) {});
  }
  ~DryRunScope() {
    link_.SetConnector(nullptr);
    link_.SetStatusReplyWait(nullptr);
  }

 private:
  PrinterLink& link_;
};

// Every send's proof in one: confirmed only when each was.
void Add(const DeliveryProof& proof, DeliveryProof& all, bool first) {
  // The first proof is taken whole; later ones replace it only while all so far were Confirmed, so
  // confirmed, unconfirmed, confirmed ends unconfirmed.
  if (first || all.state == DeliveryProof::Confirmed) all = proof;
}

std::string OutcomeWord(RunOutcome outcome, bool dryRun, const DeliveryProof& proof) {
  switch (outcome) {
    case RunOutcome::Sent:
      // A dry run is reported as "dry run" even where its proof would say confirmed.
      if (dryRun) return "dry run";
      return proof.state == DeliveryProof::Confirmed ? "confirmed" : "sent";
    case RunOutcome::NothingSent:
      return "nothing sent";
    case RunOutcome::PortCheckRefused:
      return "port check refused";
    case RunOutcome::Refused:
      return "refused";
    case RunOutcome::ConnectFailed:
      return "connect failed";
    case RunOutcome::Cancelled:
      return "cancelled";
    case RunOutcome::Stalled:
      return "stalled";
    case RunOutcome::Failed:
      return "error";
  }
  // An enum value outside the cases also gives "error".
  return "error";
}
}  // namespace

const char* ChannelWord(Channel channel) {
  switch (channel) {
    case Channel::Parallel:
      return "parallel";
    case Channel::Serial:
      return "serial";
    case Channel::Network:
      return "network";
    case Channel::None:
      break;
  }
  return "none";
}

std::string ConnectFailedText(const PrinterLink& link, const ChannelChoice& choice) {
  // The link's own connect error is preferred; the generic text names the address or port text.
  return link.LastConnectError().empty() ? "cannot connect to the printer at " + Where(choice)
                                         : link.LastConnectError();
}

RunOutcome RunOutcomeOf(SendOutcome outcome) {
  switch (outcome) {
    case SendOutcome::NothingSent:
      return RunOutcome::NothingSent;
    case SendOutcome::PortCheckRefused:
      return RunOutcome::PortCheckRefused;
    case SendOutcome::ConnectFailed:
      return RunOutcome::ConnectFailed;
    default:
      // Every other SendOutcome counts as sent.
      return RunOutcome::Sent;
  }
}

RunOutcome OutcomeOfError(const std::exception_ptr& error, std::string& reason) {
  try {
    // The handlers are tried in order and the first match sets the outcome; a cancel gives the
    // fixed reason "cancelled".
    std::rethrow_exception(error);
  } catch (const EConnectFailed& e) {
    reason = e.ShellText();
    return RunOutcome::ConnectFailed;
  } catch (const ESendCancelled&) {
    reason = "cancelled";
    return RunOutcome::Cancelled;
  } catch (const ESendStalled& e) {
    reason = e.ShellText();
    return RunOutcome::Stalled;
  } catch (const AppError& e) {
    reason = e.ShellText();
    return RunOutcome::Failed;
  } catch (const std::exception& e) {
    reason = e.what();
    return RunOutcome::Failed;
  } catch (...) {
    reason = "unknown error";
    return RunOutcome::Failed;
  }
}

void FinishRecord(SendRecord& record, RunOutcome outcome, bool dryRun, const DeliveryProof& proof,
                  uint64_t sent, const PrinterLink& link) {
  record.sent = sent;
  record.outcome = OutcomeWord(outcome, dryRun, proof);
  // A note only where the run was Sent and its proof Unconfirmed; proof.why says why.
  if (outcome == RunOutcome::Sent && proof.state == DeliveryProof::Unconfirmed) record.note = proof.why;
  // The port is copied first because the whole place is overwritten next.
  const std::string port = record.port;
  static_cast<RecordPlace&>(record) = PlaceOfLink(link, port, record.channel);
}

RecordPlace PlaceOfLink(const PrinterLink& link, const std::string& port, const std::string& channel) {
  // With no last connection the target stays empty and the rate 0, which SetPlace writes as null.
  RecordPlace place{port, channel, "", 0};
  if (const auto& connection = link.LastConnection()) {
    place.channel = connection->channel;
    place.target = connection->target;
    place.rate = connection->rate;
  }
  return place;
}

const char* VerdictWord(Verdict verdict) {
  switch (verdict) {
    case Verdict::Online:
      return "online";
    case Verdict::Offline:
      return "offline";
    case Verdict::NotDetected:
      break;
  }
  return "not detected";
}

RecordPlace PlannedPlace(const ChannelChoice& choice, const DeviceMap& devices, const std::string& port) {
  // Worked out from the choice alone, with no connection: a network choice with net port 9100
  // gives "address:9100".
  RecordPlace place{port, ChannelWord(choice.channel()), "", 0};
  switch (choice.channel()) {
    case Channel::None:
      break;
    case Channel::Parallel:
      place.target = devices.PathFor(choice.portName);
      break;
    case Channel::Serial:
      place.target = devices.PathFor(choice.SerialPortName());
      // Only a serial place has a rate.
      place.rate = choice.BaudRate();
      break;
    case Channel::Network:
      place.target = choice.address + ":" + std::to_string(devices.NetPort());
      break;
  }
  return place;
}

PrinterLink::Connector DryRunConnector(std::vector<ByteString>& writes, const DeviceMap& devices) {
  // writes and devices are captured by reference, so both must outlive the connector; no channel
  // means no connection.
  return [&writes, &devices](const ChannelChoice& choice, const SendOptions&) -> std::unique_ptr<Connection> {
    if (choice.channel() == Channel::None) return nullptr;
    const RecordPlace place = PlannedPlace(choice, devices, "");
    return std::make_unique<DryRunConnection>(ConnectionInfo{place.channel, place.target, place.rate},
                                              writes);
  };
}

std::optional<Notice> ChannelRefusal(const Action& action, const ChannelChoice& choice) {
  const Channel channel = choice.channel();
  const std::string where = choice.portText.empty() ? std::string("no port") : choice.portText;
  // The command sets the printer's serial rate: a parallel port, or no port
  // at all, cannot be where that printer is.
  if (action.channel == ChannelRule::SerialOrNetwork &&
      (channel == Channel::None || channel == Channel::Parallel))
    return Notice{kNeedsSerialOrNetwork, action.id + " needs a COM port or Ethernet, not " + where};
  // A serial-only action refuses every other channel, network included.
  if (action.channel == ChannelRule::SerialOnly && channel != Channel::Serial)
    return Notice{kSelectSerialPort, action.id + " needs a COM port, not " + where};
  return std::nullopt;
}

namespace {
Prepared PrepareWith(const Action& action, const Values& values, const ChannelChoice& choice,
                     const ByteString* built) {
  // An OpenWindow action is not refused with an outcome here: it throws.
  if (action.delivery == Delivery::OpenWindow) throw std::logic_error(action.id + " opens a window");
  if (auto refused = ChannelRefusal(action, choice))
    return Stop(RunOutcome::Refused, std::move(refused->window), std::move(refused->shell));
  Plan plan;
  try {
    // Bytes built beforehand are used as given; an ENotice from building becomes a Refused outcome
    // with its texts.
    plan.bytes = built ? *built : action.build(values);
  } catch (const ENotice& refused) {
    return Stop(RunOutcome::Refused, refused.what(), refused.ShellText());
  }
  plan.action = &action;
  plan.choice = choice;
  // A choice made by hand names its serial rate as text: read it here, once.
  if (choice.channel() == Channel::Serial) plan.choice.rate = choice.BaudRate();
  switch (action.delivery) {
    case Delivery::NvLogoDownload:
      plan.options.afterSendWait = timeouts::kNvDownloadAfterSend;
      break;
    case Delivery::Copies:
      plan.copies = values.Int("copies");
      break;
    case Delivery::StatusExchange:
      // The model value picks the reply mask and offline pattern that Deliver judges against.
      plan.family = StatusFamilyOfIndex(action.Code(values, "model"));
      break;
    default:
      break;
  }
  plan.total = Total(plan);
  Prepared prepared;
  prepared.plan = std::move(plan);
  prepared.outcome = RunOutcome::Sent;
  return prepared;
}

}  // namespace

Prepared Prepare(const Action& action, const Values& values, const ChannelChoice& choice) {
  return PrepareWith(action, values, choice, nullptr);
}

Prepared Prepare(const Action& action, const Values& values, const ChannelChoice& choice,
                 const ByteString& built) {
  return PrepareWith(action, values, choice, &built);
}

RunResult Deliver(PrinterLink& link, const Plan& plan, Transfer& transfer, const RunHooks& hooks,
                  const AnswerWindows& answers) {
  const Action& action = *plan.action;
  const ChannelChoice& choice = plan.choice;
  RunResult result;
  switch (action.delivery) {
    case Delivery::Send:
    case Delivery::OpenWindow:
      // Each send is a send of its own, as a second click would be.
      for (int i = 0; i < action.sends; ++i) {
        // Tell runs per send, so a failed send's outcome stays even if a later one gets through.
        Tell(link.SendToPrinter(plan.bytes, choice, plan.options, transfer), link, choice, result);
        Add(link.LastProof(), result.proof, i == 0);
      }
      break;
    case Delivery::NvLogoDownload: {
      const SendOutcome sent = link.SendToPrinter(plan.bytes, choice, plan.options, transfer);
      Tell(sent, link, choice, result);
      result.proof = link.LastProof();
      // The printer gets a moment to settle before success is reported.
      if (sent == SendOutcome::SentNetwork) {
        transfer.Sleep(timeouts::kNvDownloadSettle);
        result.notices.push_back({kDownloadDone, "NV logo stored"});
      }
      break;
    }
    case Delivery::Copies: {
      // Each copy is built from its index; hooks.afterCopy, when set, runs after each copy.
      const SendOutcome sent = link.SendCopies(
          choice, plan.copies, [&](int i) { return TestPageCopy(i, plan.bytes); },
          [&](int i) {
            if (hooks.afterCopy) hooks.afterCopy(i);
          },
          transfer);
      Tell(sent, link, choice, result);
      break;
    }
    case Delivery::StatusExchange: {
      // No Tell here: the outcome keeps its default, and the verdict comes from the masked reply
      // digits.
      const ByteString replies = link.ExchangeStatus(choice, plan.bytes, transfer);
      result.replyDigits = ReplyDigits(replies, plan.family.mask);
      result.verdict = JudgeReply(result.replyDigits, plan.family.offlinePattern);
      break;
    }
    case Delivery::ReadStatus:
      TellReading(link.ReadStatus(choice, transfer, answers), link, choice, result, result.status);
      break;
    case Delivery::ReadIdentity:
      TellReading(link.ReadIdentity(choice, transfer, answers), link, choice, result, result.identity);
      break;
    case Delivery::ReadCounters:
      TellReading(link.ReadCounters(choice, transfer, answers), link, choice, result, result.counters);
      break;
  }
  return result;
}

ActionRun RunAction(PrinterLink& link, const RunRequest& request, Transfer& transfer) {
  ActionRun run;
  std::optional<DryRunScope> dry;
  // The scope outlives FinishRecord, so the record reads the dry connection's place before the
  // connector is reset.
  if (request.dryRun) dry.emplace(link, run.writes);
  // Forgotten first, so the record never reports an earlier run's connection.
  link.ForgetLastConnection();
  run.record.action = request.action->id;
  run.record.port = request.choice.portText;
  // A given port name takes the place of the choice's port text.
  if (!request.port.empty()) run.record.port = request.port;
  run.record.channel = ChannelWord(request.choice.channel());

  Prepared prepared = PrepareWith(*request.action, request.values, request.choice, request.built);
  if (!prepared.plan) {
    run.outcome = prepared.outcome;
    run.notice = prepared.notice;
    // A refusal before delivery sends nothing; the notice's shell text is the record's error.
    run.record.outcome = OutcomeWord(run.outcome, request.dryRun, {});
    run.record.error = prepared.notice.shell;
    return run;
  }
  Plan& plan = *prepared.plan;
  // A dry run has nobody to ask.
  plan.options.confirm =
      request.confirm && !request.dryRun &&
      (request.action->delivery == Delivery::Send || request.action->delivery == Delivery::NvLogoDownload);
  transfer.SetTotal(plan.total);
  run.record.bytes = plan.total;
  try {
    Transfer::Watch watch(transfer);
    run.result = Deliver(link, plan, transfer, {}, request.answers);
    run.outcome = run.result.outcome;
    if (!run.result.notices.empty()) run.notice = run.result.notices.back();
    // The last notice is kept, but it becomes the record's error only when the run was not Sent,
    // so "NV logo stored" stays out of it.
    if (run.notice && run.outcome != RunOutcome::Sent) run.record.error = run.notice->shell;
  } catch (...) {
    // Any exception becomes an outcome and reason, and run.error keeps it for the caller.
    run.outcome = OutcomeOfError(std::current_exception(), run.record.error);
    run.error = std::current_exception();
  }
  // The sent count comes from the transfer, so a run stopped midway reports what did go out.
  FinishRecord(run.record, run.outcome, request.dryRun, run.result.proof, transfer.Sent(), link);
  return run;
}

}  // namespace printset
