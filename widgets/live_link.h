#pragma once
// The printer link as the windows use it. The link's blocking work runs on
// a worker thread while this thread keeps its event loop: windows repaint
// and the clock ticks. A send still running after a moment shows its
// progress (a dialog with Cancel over the window that started it); until
// it is over, no click of any window starts another send.
#include <QWidget>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>

#include "engine/report.h"
#include "engine/run.h"
#include "link/printer_link.h"
#include "link/stall.h"
#include "link/transfer.h"

namespace printset {

class LinkStack;

// How a long send shows itself: a dialog on screen, a line on a terminal
// (script mode with standard error on a terminal), or not at all.
enum class ProgressStyle { Dialog, TerminalLine, Silent };

// "12345 of 86983 bytes sent, 960 bytes/s, 1:17 left".
std::string ProgressText(uint64_t sent, uint64_t total, std::optional<double> bytesPerSecond,
                         std::optional<std::chrono::seconds> left);
// The information box after a cancel; a command cut short gets
// kCutShortAdvice (link/stall.h).
std::string CancelledText(uint64_t sent, uint64_t total);

using SendObserver = std::function<void(const SendRecord&)>;

// The service view's "Record profile": hears each click of a row that
// sends, once the whole command went out.
class ActionRecorder {
 public:
  virtual ~ActionRecorder() = default;
  // The click records its row and sends nothing: no connection is made.
  virtual bool WithoutSending() const = 0;
  // The row, the values the click read and the bytes it built.
  virtual void Record(const Action& action, const Values& values, const ByteString& bytes) = 0;
};

// Where a piece of link work goes: the channel of a click, or a file.
struct SendTarget {
  std::optional<ChannelChoice> choice;
  std::string file;
};

class LiveLink {
 public:
  // Works on the stack's link. Both must outlive it.
  LiveLink(LinkStack& stack, const ChannelSelectors& selectors);

  ChannelChoice Choice(NameSource names) const { return ReadChannelChoice(selectors_, names); }

  // SendToPrinter off this thread. The notice and "Connect error" are shown
  // from the outcome; the channel's errors are raised, and a cancel ends
  // the handler with an information box of the bytes that went out.
  SendOutcome Send(QWidget* owner, const ByteString& bytes, NameSource names,
                   const SendOptions& options = {});

  // Any other work of the link off this thread, in the same way; totalBytes
  // is what the work will send, for the progress.
  template <class R>
  R Run(QWidget* owner, uint64_t totalBytes, const SendTarget& target,
        const std::function<R(PrinterLink&, Transfer&)>& work) {
    std::optional<R> result;
    RunOnWorker(owner, totalBytes, target, [&](Transfer& t) {
      result.emplace(work(link_, t));
      if constexpr (std::is_same_v<R, SendOutcome>) return WorkEnd{RunOutcomeOf(*result), link_.LastProof()};
      return WorkEnd{};
    });
    return std::move(*result);
  }
  void Run(QWidget* owner, uint64_t totalBytes, const SendTarget& target,
           const std::function<void(PrinterLink&, Transfer&)>& work) {
    RunOnWorker(owner, totalBytes, target, [&](Transfer& t) {
      work(link_, t);
      return WorkEnd{};
    });
  }

  // The delivery of an action's plan off this thread, as the other work;
  // the send observer's record names the action and its port.
  RunResult Deliver(QWidget* owner, const Plan& plan, const RunHooks& hooks = {});

  // Shows what the outcome asks the user to know: the notice, "Connect error".
  void ShowOutcome(SendOutcome outcome) const;

  // Runs f on the interface thread and waits for it, for work that updates
  // a control between two writes; an error of f ends the work.
  static void OnInterfaceThread(const std::function<void()>& f);

  // How a long send shows itself; a dialog by default.
  void SetProgressStyle(ProgressStyle style) { style_ = style; }
  // Called on the interface thread after each piece of link work; none by default.
  void SetSendObserver(SendObserver observer) { observer_ = std::move(observer); }

  PrinterLink& Link() { return link_; }

  // Who records the clicks that send; none by default. Not owned.
  void SetRecorder(ActionRecorder* recorder) { recorder_ = recorder; }
  ActionRecorder* Recorder() const { return recorder_; }

  // What the port check shows; the main window sets it at start.
  std::string noticeText = kNoticeText;

 private:
  // How the work ended, for the send observer.
  struct WorkEnd {
    RunOutcome outcome = RunOutcome::Sent;
    DeliveryProof proof;
  };
  void RunOnWorker(QWidget* owner, uint64_t totalBytes, const SendTarget& target,
                   const std::function<WorkEnd(Transfer&)>& work, const std::string& action = {});

  SendRecord Record(uint64_t totalBytes, const SendTarget& target, const Transfer& transfer,
                    const WorkEnd& end, const std::exception_ptr& error) const;

  PrinterLink& link_;
  const ChannelSelectors& selectors_;
  ProgressStyle style_ = ProgressStyle::Dialog;
  SendObserver observer_;
  ActionRecorder* recorder_ = nullptr;
  bool busy_ = false;
};

}  // namespace printset
