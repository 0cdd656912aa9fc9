/*
 * Turns the byte streams of printer connections into a shared command log and printed pages. Each
 * Session decodes its own bytes into events while holding the printer's mutex. OnEvent either
 * holds an event while printing waits, or applies it to the shared model; it then logs the event,
 * counts printed boxes, adds any reply, and passes cuts and roll growth on to the page sink.
 * VirtualPrinter keeps the log as a capped deque numbered from logStart_ and bumps version_ for
 * each line. Session::End drains the decoder, logs the job's summary and writes the uncut rest of
 * the paper.
 */
#include "printer/virtual_printer.h"

#include <cstdio>

namespace printset::vprinter {
namespace {
// Unknown bytes beyond this many in a row start a new line.
constexpr size_t kUnknownPerLine = 16;
// Descriptions start in one column, long commands' counts included.
constexpr size_t kHexColumn = 52;

std::string Line(size_t offset, std::string_view bytes, const std::string& description) {
  char head[32];
  // The offset is zero-padded to eight digits, so offset 1234 gives "00001234  ".
  std::snprintf(head, sizeof head, "%08zu  ", offset);
  std::string hex = ShortHex(bytes);
  // The ellipsis is one column wide in three bytes.
  const size_t shown = hex.size() - (hex.find("…") != std::string::npos ? 2 : 0);
  // Pads so that descriptions line up; with 40 columns shown, 12 spaces are added, and longer hex
  // is left unpadded.
  if (shown < kHexColumn) hex.append(kHexColumn - shown, ' ');
  return head + hex + "  " + description;
}
}  // namespace

std::string LogLine(const Event& e) { return Line(e.offset, e.bytes, Describe(e)); }

VirtualPrinter::VirtualPrinter(PrinterOptions options)
    : options_(options), model_(options.width, Conditions{}, options.identity) {
  std::lock_guard lock(mutex_);
  model_.SetPowerOn(options.kanji, options.codePage);
  ChangeLocked(options.state, "");
}

std::vector<std::string> VirtualPrinter::LogFrom(size_t from, size_t* next) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (size_t i = std::max(from, logStart_); i < logStart_ + log_.size(); ++i)
    out.push_back(log_[i - logStart_]);
  if (next) *next = logStart_ + log_.size();
  return out;
}

void VirtualPrinter::SetLogSink(std::function<void(const std::string&)> sink) {
  std::lock_guard lock(mutex_);
  logSink_ = std::move(sink);
  if (logSink_)
    for (const std::string& line : log_) logSink_(line);
}

void VirtualPrinter::Note(const std::string& line) {
  std::lock_guard lock(mutex_);
  Log("== " + line);
}

void VirtualPrinter::NoteLocked(const std::string& line) {
  // A page sink that returns an empty string adds no line.
  if (!line.empty()) Log("== " + line);
}

void VirtualPrinter::Log(std::string line) {
  // The sink is called before trimming, so it gets the line even when the cap drops it at once.
  if (logSink_) logSink_(line);
  log_.push_back(std::move(line));
  while (log_.size() > options_.logLines) {
    log_.pop_front();
    ++logStart_;
  }
  ++version_;
}

void VirtualPrinter::LogBoxesLocked(size_t offset, const std::vector<BoxPrinted>& boxes, int total,
                                    JobBoxes& job) {
  job.total += total;
  for (const BoxPrinted& box : boxes) {
    const std::string words = BoxWords(box);
    // Only a kind's first box in the job gets a line; the count still grows for BoxSummary.
    if (job.kinds[words]++ == 0) Log(Line(offset + box.at, box.bytes, words + ": a box is printed"));
  }
}

namespace {
// ", 3 characters printed as boxes (no character for byte D5 in code page 13 ×2, …)"
std::string BoxSummary(const JobBoxes& job) {
  // With no boxes, the end-of-job line gets no suffix.
  if (job.total == 0) return "";
  constexpr size_t kKindsShown = 6;
  std::string out = ", " + std::to_string(job.total) + (job.total == 1 ? " character" : " characters") +
                    " printed as boxes (";
  size_t shown = 0;
  for (const auto& [words, count] : job.kinds) {
    // Beyond six kinds the list stops with an ellipsis; with eight kinds, six are shown.
    if (shown == kKindsShown) {
      out += ", …";
      break;
    }
    out += (shown++ ? ", " : "") + words + (count > 1 ? " ×" + std::to_string(count) : "");
  }
  return out + ")";
}
}  // namespace

void VirtualPrinter::KeepRoll() {
  const Paper& paper = model_.paper();
  if (paper.Height() <= options_.rollRows) return;
  // Down to half the cap, so that this happens seldom. Rows below the last
  // cut have not been written yet: they go out as a part of their own.
  const int drop = paper.Height() - options_.rollRows / 2;
  if (drop > paper.LastCut()) {
    ++pages_;
    if (pageSink_) NoteLocked(pageSink_(paper.Rows(paper.LastCut(), drop), pages_, false));
  }
  model_.DropPaper(drop);
  // Row numbers shift after the drop, so the stored height no longer means anything.
  writtenRows_ = -1;
}

void VirtualPrinter::EmitPage(bool cut) {
  const Paper& paper = model_.paper();
  const std::vector<int>& cuts = paper.Cuts();
  if (cut) {
    // A page runs from the previous cut to the latest one, or from row 0 on the first cut.
    const int from = cuts.size() > 1 ? cuts[cuts.size() - 2] : 0;
    ++pages_;
    if (pageSink_) NoteLocked(pageSink_(paper.Rows(from, cuts.back()), pages_, true));
    writtenRows_ = -1;
    // In page mode the paper is the page being laid out: it stays whole.
    if (!options_.keepCutPaper && !model_.standard().page.on) model_.DropPaper(cuts.back());
    return;
  }
  // The uncut rest, when something new is on it.
  const int from = paper.LastCut();
  // Nothing is written when no rows lie past the last cut, or when the height is unchanged since
  // the last write.
  if (paper.Height() <= from || paper.Height() == writtenRows_) return;
  writtenRows_ = paper.Height();
  if (pageSink_) NoteLocked(pageSink_(paper.Rows(from, paper.Height()), pages_ + 1, false));
}

Session::Session(VirtualPrinter& printer, std::string name, Send send)
    : printer_(printer), send_(std::move(send)) {
  std::lock_guard lock(printer_.mutex_);
  printer_.NoteLocked("job: " + name);
  // Registered so the printer can reach this connection for automatic status back.
  printer_.sessions_.push_back(this);
}

Session::~Session() { End(); }

Session::Result Session::Feed(std::string_view bytes) {
  Result r;
  std::lock_guard lock(printer_.mutex_);
  bytes_ += bytes.size();
  decoder_.Feed(bytes, [&](const Event& e) { OnEvent(e, r); });
  // Counted even when the bytes only extend a command the decoder is still collecting.
  ++printer_.version_;
  return r;
}

void Session::End() {
  // Makes the destructor's call a no-op after an explicit End.
  if (ended_) return;
  ended_ = true;
  Result ignored;
  std::lock_guard lock(printer_.mutex_);
  decoder_.Finish([&](const Event& e) { OnEvent(e, ignored); });
  FlushUnknown();
  std::erase(printer_.sessions_, this);
  printer_.Log("== end of job, " + std::to_string(bytes_) + " bytes" + BoxSummary(boxes_));
  printer_.EmitPage(false);
}

void Session::OnEvent(const Event& e, Result& r) {
  if (e.op == Op::Unknown) {
    // A run of unknown bytes continues only if contiguous and under 16 bytes: with 3 bytes at 100,
    // a byte at 103 joins, one at 105 flushes first.
    if (!unknown_.empty() &&
        (unknownOffset_ + unknown_.size() != e.offset || unknown_.size() >= kUnknownPerLine))
      FlushUnknown();
    if (unknown_.empty()) unknownOffset_ = e.offset;
    unknown_ += e.bytes;
  }
  if (AnsweredAtOnce(e)) ++r.queries;
  // A held event is logged now but applied later; held unknown bytes get no line of their own.
  if (printer_.MustHoldLocked(e)) {
    if (e.op != Op::Unknown) {
      FlushUnknown();
      printer_.Log(e.op == Op::Text ? Line(e.offset, e.bytes,
                                           DescribeText(printer_.HeldTextLocked(e.bytes), e.bytes.size()))
                                    : LogLine(e));
    }
    printer_.HoldLocked(e);
    return;
  }
  // Text reads as the printer reads it: GBK, or the code page in force.
  const std::string text = e.op == Op::Text ? printer_.model_.TextToUtf8(e.bytes) : std::string();
  // Boxes of this event are the counter's growth across Apply.
  const int boxesBefore = printer_.model_.counters().boxes;
  const Effect fx = printer_.model_.Apply(e);
  if (e.op != Op::Unknown) {
    FlushUnknown();
    printer_.Log(
        (e.op == Op::Text ? Line(e.offset, e.bytes, DescribeText(text, e.bytes.size())) : LogLine(e)) +
        fx.note);
  }
  printer_.LogBoxesLocked(e.offset, fx.boxes, printer_.model_.counters().boxes - boxesBefore, boxes_);
  r.reply += fx.reply;
  printer_.RealTimeLocked(*this, e, r.reply);
  if (fx.cut) printer_.EmitPage(true);
  printer_.KeepRoll();
  printer_.FollowNearEndStopLocked();
}

void Session::FlushUnknown() {
  if (unknown_.empty()) return;
  const size_t n = unknown_.size();
  printer_.Log(
      Line(unknownOffset_, unknown_, n == 1 ? "unknown byte" : "unknown bytes (" + std::to_string(n) + ")"));
  unknown_.clear();
}

}  // namespace printset::vprinter
