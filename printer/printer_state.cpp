/*
 * Names each printer condition for control lines and the log, decides which conditions stop
 * printing, and carries the virtual printer through state changes. The public methods take mutex_
 * and call the Locked ones, which expect it held. ChangeLocked records new conditions, logs them,
 * starts or cancels the self-recovery alarm, sends automatic status back and resumes printing once
 * ready. While not ready, commands wait in held_, with a copy of the model showing their effect,
 * and ResumeLocked replays them in order. Control lines become SetState or SetCondition calls, for
 * one printer named by its address or for all.
 */
#include "printer/printer_state.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "printer/virtual_printer.h"

namespace printset::vprinter {
namespace {
using S = PrinterState;

struct StateText {
  PrinterState state;
  const char* name;
  const char* words;
};

// TextOf indexes this table by the enum's value, so the rows must stay in PrinterState's order;
// ParseStateName reads the first text, the log the second.
constexpr StateText kStateTexts[] = {
    {S::Online, "online", "online"},
    {S::Offline, "offline", "offline"},
    {S::Silent, "silent", "silent"},
    {S::CoverOpen, "cover-open", "cover open"},
    {S::PaperNearEnd, "paper-near-end", "paper near its end"},
    {S::PaperEnd, "paper-end", "paper end"},
    {S::CutterError, "cutter-error", "cutter error"},
    {S::RecoverableError, "recoverable-error", "recoverable error"},
};

const StateText& TextOf(PrinterState s) { return kStateTexts[static_cast<size_t>(s)]; }

// Paper near end is not here: it stops printing only while ESC c 4 asks it to.
bool StopsPrinting(PrinterState s) {
  return s == S::Offline || s == S::CoverOpen || s == S::PaperEnd || s == S::CutterError ||
         s == S::RecoverableError;
}

// With onlyStops, the cover open and paper near end conditions read "cover open" unless the
// near-end stop is on; names follow kAllStates' order.
std::string Join(const Conditions& c, bool onlyStops) {
  std::string out;
  for (PrinterState s : kAllStates)
    if (c.Has(s) && (!onlyStops || StopsPrinting(s) || (s == S::PaperNearEnd && c.NearEndStops())))
      out += (out.empty() ? "" : ", ") + std::string(StateWords(s));
  return out;
}
}  // namespace

bool Conditions::Ready() const {
  for (PrinterState s : kAllStates)
    if (Has(s) && StopsPrinting(s)) return false;
  return !(Has(S::PaperNearEnd) && nearEndStops_);
}

bool Conditions::PaperStopped() const { return Has(S::PaperEnd) || (Has(S::PaperNearEnd) && nearEndStops_); }

const char* StateName(PrinterState s) { return TextOf(s).name; }
const char* StateWords(PrinterState s) { return TextOf(s).words; }

std::optional<PrinterState> ParseStateName(std::string_view name) {
  for (const StateText& t : kStateTexts)
    if (name == t.name) return t.state;
  return std::nullopt;
}

std::string StateNameList() {
  std::string out;
  for (const StateText& t : kStateTexts) out += (out.empty() ? "" : "|") + std::string(t.name);
  return out;
}

std::string Words(const Conditions& c) { return c.None() ? "online" : Join(c, false); }
std::string StopReason(const Conditions& c) { return Join(c, true); }

// ---- alarm ----

Alarm::~Alarm() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

// A new time replaces any earlier one; the thread starts at the first Set and runs until
// destruction.
void Alarm::Set(std::chrono::milliseconds after) {
  std::lock_guard lock(mutex_);
  at_ = std::chrono::steady_clock::now() + after;
  if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  changed_.notify_all();
}

void Alarm::Cancel() {
  std::lock_guard lock(mutex_);
  at_.reset();
  changed_.notify_all();
}

void Alarm::Run() {
  std::unique_lock lock(mutex_);
  while (!stop_) {
    if (!at_) {
      changed_.wait(lock);
      continue;
    }
    // An early wake means Set or Cancel changed at_, or a spurious wake: the loop reads at_ again.
    if (changed_.wait_until(lock, *at_) != std::cv_status::timeout) continue;
    // Cancel or a later Set may come between the timeout and taking the lock back.
    if (!at_ || std::chrono::steady_clock::now() < *at_) continue;
    // Cleared before ringing, so each Set rings at most once.
    at_.reset();
    // Rung without the lock: the callback may set the alarm again.
    lock.unlock();
    ring_();
    lock.lock();
  }
}

// ---- the printer's state ----

void VirtualPrinter::SetState(Conditions state) {
  std::lock_guard lock(mutex_);
  ChangeLocked(state, "");
}

void VirtualPrinter::SetCondition(PrinterState condition, bool on) {
  std::lock_guard lock(mutex_);
  Conditions next = model_.State();
  next.Set(condition, on);
  ChangeLocked(next, "");
}

Conditions VirtualPrinter::State() const {
  std::lock_guard lock(mutex_);
  return model_.State();
}

bool VirtualPrinter::BufferFull() const {
  std::lock_guard lock(mutex_);
  return heldBytes_ >= options_.maxHeldBytes;
}

void VirtualPrinter::ChangeLocked(Conditions next, const std::string& cause) {
  const Conditions before = model_.State();
  // The near-end stop always follows the model's ESC c 4 counter, whatever the caller passed.
  next.SetNearEndStops(model_.counters().nearEndStop);
  if (next == before) return;
  model_.SetState(next);
  // ESC c 4 alone, with no near end for it to act on, changes nothing to tell.
  Conditions same = next;
  same.SetNearEndStops(before.NearEndStops());
  if (same == before && next.Ready() == before.Ready()) return;
  const char* printing = next.Ready() == before.Ready() ? ""
                         : next.Ready()                 ? " - printing goes on"
                                                        : " - printing stops";
  NoteLocked("state: " + Words(next) + (cause.empty() ? "" : " (" + cause + ")") + printing);
  // Only a recoverable error that has just appeared starts the timer; one that stays leaves it
  // running, and none cancels it.
  if (next.Has(S::RecoverableError) && !before.Has(S::RecoverableError) && options_.recoverAfterMs > 0) {
    const std::chrono::milliseconds after(options_.recoverAfterMs);
    recoverAt_ = std::chrono::steady_clock::now() + after;
    recovery_.Set(after);
  } else if (!next.Has(S::RecoverableError)) {
    recovery_.Cancel();
  }
  if (!next.Silent()) {
    const std::string status = AsbStatus(next);
    for (Session* s : sessions_)
      if (s->asb_ && s->send_ && AsbReports(before, next, s->asb_)) {
        s->send_(status);
        NoteLocked("automatic status back " + ShortHex(status));
      }
  }
  if (next.Ready() && !before.Ready()) ResumeLocked();
  // Only changes that got this far count.
  ++version_;
}

bool VirtualPrinter::MustHoldLocked(const Event& e) const {
  // Once anything waits, later commands wait too, even when ready, so they keep their order.
  return !AnsweredAtOnce(e) && !(model_.State().Ready() && held_.empty());
}

void VirtualPrinter::HoldLocked(const Event& e) {
  // The stop is noted once; ResumeLocked clears the flag for the next stop.
  if (!stopNoted_) {
    NoteLocked("not ready (" + StopReason(model_.State()) + "): printing stopped, commands wait until ready");
    stopNoted_ = true;
  }
  held_.push_back({e.offset, std::string(e.bytes), e.op, e.command});
  heldBytes_ += e.bytes.size();
  // The copy is taken at the first held command, so held text reads in the modes the held commands
  // set.
  if (!heldView_) heldView_.emplace(model_);
  heldView_->Apply(e);
}

std::string VirtualPrinter::HeldTextLocked(std::string_view bytes) const {
  return (heldView_ ? *heldView_ : model_).TextToUtf8(bytes);
}

// held_ is emptied before the replay, and its byte count and view reset, so the commands apply to
// the model once each, in arrival order.
void VirtualPrinter::ResumeLocked() {
  stopNoted_ = false;
  if (held_.empty()) return;
  NoteLocked("ready: printing the " + std::to_string(held_.size()) + " commands that waited");
  std::deque<Held> held;
  held.swap(held_);
  heldView_.reset();
  heldBytes_ = 0;
  JobBoxes boxes;
  for (const Held& h : held) {
    Event e;
    e.offset = h.offset;
    e.bytes = h.bytes;
    e.op = h.op;
    e.command = h.command;
    const int boxesBefore = model_.counters().boxes;
    const Effect fx = model_.Apply(e);
    LogBoxesLocked(e.offset, fx.boxes, model_.counters().boxes - boxesBefore, boxes);
    if (fx.cut) EmitPage(true);
    KeepRoll();
  }
  // No job will end to write what is left of the paper.
  if (sessions_.empty()) EmitPage(false);
  // A replayed ESC c 4 may have changed the near-end stop.
  FollowNearEndStopLocked();
}

void VirtualPrinter::FollowNearEndStopLocked() {
  if (model_.State().NearEndStops() != static_cast<bool>(model_.counters().nearEndStop))
    ChangeLocked(model_.State(), "ESC c 4");
}

void VirtualPrinter::RealTimeLocked(Session& session, const Event& e, std::string& reply) {
  const int n = e.Param(0);
  if (ReachOf(e) == Reach::AutoStatusBack) {
    // The mask keeps only the four status bits; a nonzero one also sends the status now, unless
    // silent.
    session.asb_ = n & (kAsbDrawer | kAsbOnline | kAsbError | kAsbPaper);
    // Enabling it sends the status as it is now.
    if (session.asb_ && !model_.State().Silent()) reply += AsbStatus(model_.State());
  } else if (ReachOf(e) == Reach::Recovery && (n == 1 || n == 2)) {
    Conditions next = model_.State();
    next.Set(S::CutterError, false);
    next.Set(S::RecoverableError, false);
    // With no error to clear, n = 2 drops nothing either.
    if (next == model_.State()) return;  // no error to recover from
    if (n == 2 && !held_.empty()) {
      NoteLocked(std::to_string(held_.size()) + " waiting commands dropped");
      held_.clear();
      heldView_.reset();
      heldBytes_ = 0;
    }
    ChangeLocked(next, "DLE ENQ " + std::to_string(n));
  }
}

void VirtualPrinter::RecoverByItself() {
  std::lock_guard lock(mutex_);
  // A ring before recoverAt_, or after the error is gone, changes nothing.
  if (!model_.State().Has(S::RecoverableError) || std::chrono::steady_clock::now() < recoverAt_) return;
  Conditions next = model_.State();
  next.Set(S::RecoverableError, false);
  ChangeLocked(next, "recovered by itself");
}

// ---- control lines ----

const char* const kControlLineHelp =
    "control lines on standard input (with --headless):\n"
    "  state NAME [NAME...]   exactly these conditions (state online clears all)\n"
    "  set NAME               one condition on, the others kept\n"
    "  clear NAME             one condition off\n"
    "  ADDR:PORT LINE         any of these for the one printer listening there;\n"
    "                         without it a line is for every printer\n";

// Every word after the verb must be a state name, checked before the verb; an empty or '#' line
// does nothing. A returned string is the problem; none means done.
std::optional<std::string> RunControlLine(VirtualPrinter& printer, std::string_view line) {
  std::istringstream in{std::string(line)};
  std::string verb;
  if (!(in >> verb) || verb[0] == '#') return std::nullopt;
  std::vector<PrinterState> states;
  for (std::string word; in >> word;) {
    const auto s = ParseStateName(word);
    if (!s) return "unknown state \"" + word + "\" (" + StateNameList() + ")";
    states.push_back(*s);
  }
  if (verb == "state") {
    if (states.empty()) return std::string("state needs a name: state " + StateNameList());
    Conditions next;
    for (PrinterState s : states) next.Set(s, true);
    printer.SetState(next);
    return std::nullopt;
  }
  if (verb == "set" || verb == "clear") {
    if (states.size() != 1 || states[0] == S::Online)
      return verb + " needs one condition: " + verb + " " + StateNameList().substr(sizeof "online");
    printer.SetCondition(states[0], verb == "set");
    return std::nullopt;
  }
  return "unknown control line \"" + std::string(line) + "\" (state, set or clear)";
}

std::optional<std::string> RunControlLine(const std::vector<NamedPrinter>& printers, std::string_view line) {
  std::istringstream in{std::string(line)};
  std::string first;
  if (!(in >> first) || first[0] == '#' || printers.empty()) return std::nullopt;
  // Verbs have no colon; a printer's name always has one.
  if (first.find(':') == std::string::npos) {
    // The line reads the same for each: a problem shows on the first,
    // before it changes anything.
    if (auto problem = RunControlLine(*printers.front().printer, line)) return problem;
    // The others read the line the same way, so their results add nothing.
    for (size_t i = 1; i < printers.size(); ++i) RunControlLine(*printers[i].printer, line);
    return std::nullopt;
  }
  const auto named =
      std::find_if(printers.begin(), printers.end(), [&](const NamedPrinter& p) { return p.name == first; });
  if (named == printers.end()) return "no printer listens on " + first;
  std::string rest;
  std::getline(in, rest);
  // A name alone, or with only blanks after it, has no line to run.
  if (rest.find_first_not_of(" \t") == std::string::npos)
    return first + " needs a control line: state, set or clear";
  return RunControlLine(*named->printer, rest);
}

}  // namespace printset::vprinter
