/*
 * Turns a status, an identity and a set of counters into the text people read. It gives one line
 * per condition, value or counter, a one-line summary, and one word for lists of printers.
 * Condition names, texts and order come from kConditionBits. A value whose query went unanswered
 * is shown as a no-answer text and never as a guessed one.
 */
#include "link/status_text.h"

#include <algorithm>

namespace printset {

namespace {
std::string YesNo(bool value) { return value ? "yes" : "no"; }

template <class T, class F>
std::string Shown(const std::optional<T>& value, F text) {
  return value ? text(*value) : std::string(kNoAnswer);
}

std::string Number(uint8_t id) { return std::to_string(id); }
std::string Text(const std::string& text) { return text; }
}  // namespace

std::string StatusSummary(const PrinterStatus& status) {
  // When no reply came at all the summary is plain "no answer". A reading that was answered in
  // part goes on to say what it did answer.
  if (std::none_of(status.replies.begin(), status.replies.end(), [](const auto& r) { return r.has_value(); }))
    return kNoAnswer;
  if (status.Ready()) return kReadyToPrint;
  std::string why;
  // Only conditions marked notReady are listed, in kConditionBits order.
  for (const ConditionBits& bits : kConditionBits)
    if (bits.notReady && status.Has(bits.condition))
      why += (why.empty() ? "" : ", ") + std::string(bits.text);
  std::string unanswered;
  // Queries are numbered from 1 and replies are indexed from 0. With replies 3 and 4 missing, this
  // builds "DLE EOT 3, 4".
  for (int n = 1; n <= kStatusQueries; ++n)
    if (!status.replies[static_cast<size_t>(n - 1)])
      unanswered += (unanswered.empty() ? "DLE EOT " : ", ") + std::to_string(n);
  if (unanswered.empty()) return "not ready: " + why;
  // What was answered stands; what was not is said, never guessed.
  return (why.empty() ? std::string() : "not ready: " + why + "; ") + "no answer to " + unanswered;
}

std::string StatusWord(const PrinterStatus& status) {
  // The worst first: what needs a hand at the printer before what passes.
  static constexpr Condition kBySeverity[] = {
      Condition::PaperEnd,
      Condition::CoverOpen,
      Condition::CutterError,
      Condition::UnrecoverableError,
      Condition::AutoRecoverableError,
      Condition::ErrorOccurred,
      Condition::StoppedByPaperEnd,
      Condition::Offline,
      Condition::WaitingForOnlineRecovery,
      Condition::FeedButtonPressed,
      Condition::PaperFedByButton,
      Condition::PaperNearEnd,
  };
  // Has looks only at answered replies. A status answered in part can therefore still give a
  // condition's name, and "no-status" only comes after every listed condition was found clear.
  for (const Condition condition : kBySeverity)
    if (status.Has(condition)) return BitsOf(condition).name;
  if (!status.Answered()) return "no-status";
  return status.Ready() ? "ready" : "not-ready";
}

std::vector<std::string> StatusLines(const PrinterStatus& status) {
  std::vector<std::string> lines;
  for (const ConditionBits& bits : kConditionBits) {
    // Query numbers in kConditionBits start at 1, so one is taken off to index the replies.
    const bool answered = status.replies[static_cast<size_t>(bits.query - 1)].has_value();
    lines.push_back(std::string(bits.text) + ": " +
                    (answered ? YesNo(status.Has(bits.condition)) : kNoAnswer));
  }
  lines.push_back(StatusSummary(status));
  return lines;
}

std::vector<std::string> IdentityLines(const PrinterIdentity& identity) {
  // Shown calls this only when typeId holds a value, the case in which the three type-id accessors
  // have an answer to give.
  auto type = [&](uint8_t id) {
    return Number(id) + " (two-byte characters: " + YesNo(*identity.TwoByteCharacters()) +
           ", cutter: " + YesNo(*identity.Cutter()) +
           ", black-mark sensor: " + YesNo(*identity.BlackMarkSensor()) + ")";
  };
  return {"model id: " + Shown(identity.modelId, Number),
          "type id: " + Shown(identity.typeId, type),
          "firmware id: " + Shown(identity.firmwareId, Number),
          "firmware: " + Shown(identity.firmware, Text),
          "maker: " + Shown(identity.maker, Text),
          "model name: " + Shown(identity.model, Text),
          "serial number: " + Shown(identity.serial, Text),
          "multi-byte fonts: " + Shown(identity.fonts, Text)};
}

std::vector<std::string> CounterLines(const PrinterCounters& counters) {
  std::vector<std::string> lines;
  // When only one value is answered, the other reads "not answered". A missing total gives "not
  // answered (since reset 34)". A missing since-reset value gives "1234 (since reset: not
  // answered)".
  const auto shown = [](const std::optional<long long>& v) { return v ? std::to_string(*v) : kNotAnswered; };
  for (size_t i = 0; i < kMaintenanceCounters.size(); ++i) {
    const CounterValues& c = counters.counters[i];
    std::string line = std::string(kMaintenanceCounters[i].name) + ": ";
    if (!c.total && !c.sinceReset)
      line += kNotAnswered;
    else
      line += shown(c.total) + " (since reset" + (c.sinceReset ? " " : ": ") + shown(c.sinceReset) + ")";
    lines.push_back(line);
  }
  return lines;
}

// True when any one of the eight identity fields holds a value.
bool AnyAnswer(const PrinterIdentity& identity) {
  return identity.modelId || identity.typeId || identity.firmwareId || identity.firmware || identity.maker ||
         identity.model || identity.serial || identity.fonts;
}

}  // namespace printset
