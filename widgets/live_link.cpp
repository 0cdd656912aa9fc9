/*
 * Runs sends and deliveries on a worker thread while the interface thread waits in a local event
 * loop, and shows progress only when a run lasts past kShowProgressAfter. Deliver goes through
 * RunOnWorker, which allows one run at a time, hands the observer a SendRecord for the run, and
 * then rethrows the worker's error, turning a cancelled send into an ENotice with the byte counts.
 * Progress shows, as style_ says, as a modal dialog with Cancel, as a line rewritten on standard
 * error, or not at all. OnInterfaceThread lets worker code run a function on the interface thread
 * and wait for it.
 */
#include "widgets/live_link.h"

#include <unistd.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <cstdio>
#include <exception>
#include <memory>
#include <thread>

#include "core/dialogs.h"
#include "core/errors.h"
#include "link/link_stack.h"

namespace printset {

namespace {
using namespace std::chrono_literals;

// Ordinary clicks finish well within this and never flash a dialog.
constexpr auto kShowProgressAfter = 300ms;
constexpr auto kProgressRefresh = 100ms;

// What a running send shows, refreshed every kProgressRefresh.
class ProgressView {
 public:
  virtual ~ProgressView() = default;
  virtual void Update(const std::string& text, uint64_t sent, uint64_t total) = 0;
};

class ProgressDialog : public QDialog, public ProgressView {
 public:
  ProgressDialog(QWidget* owner, Transfer& transfer) : QDialog(owner), transfer_(transfer) {
    setObjectName("sendProgress");
    setWindowTitle(QString::fromUtf8(kApplicationTitle));
    // Every window waits for the send, not only the one that started it.
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    text_ = new QLabel(this);
    text_->setObjectName("progressText");
    bar_ = new QProgressBar(this);
    bar_->setObjectName("progressBar");
    // 1000 steps give the bar a resolution of a tenth of a percent, whatever the byte total.
    bar_->setRange(0, kSteps);
    cancel_ = new QPushButton(tr("Cancel"), this);
    cancel_->setObjectName("cancel");
    layout->addWidget(text_);
    layout->addWidget(bar_);
    layout->addWidget(cancel_, 0, Qt::AlignRight);
    connect(cancel_, &QPushButton::clicked, this, [this] { Cancel(); });
    setMinimumWidth(420);
  }

  void Update(const std::string& text, uint64_t sent, uint64_t total) override {
    // Once cancelled, the "Cancelling…" text stays while the bar keeps following the bytes.
    if (!transfer_.Cancelled()) text_->setText(QString::fromStdString(text));
    // For example, 250 of 1000 bytes gives 250 steps. A zero total gives 0, and a count past the
    // total is held at 1000.
    bar_->setValue(total == 0 ? 0 : static_cast<int>(kSteps * std::min<double>(1.0, double(sent) / total)));
  }

  // Esc and the window's close button cancel too; the dialog stays until
  // the send has stopped.
  void reject() override { Cancel(); }

 protected:
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    Cancel();
  }

 private:
  // This only asks the transfer to stop. The dialog lives until RunOnWorker's loop ends and its
  // owning pointer deletes it.
  void Cancel() {
    transfer_.Cancel();
    cancel_->setEnabled(false);
    text_->setText(tr("Cancelling…"));
  }

  static constexpr int kSteps = 1000;
  Transfer& transfer_;
  QLabel* text_;
  QProgressBar* bar_;
  QPushButton* cancel_;
};

// "\r" returns to the line's start and "\x1b[K" erases what an older, longer text left there. The
// destructor ends the line only if one was written.
class TerminalLine : public ProgressView {
 public:
  ~TerminalLine() override {
    if (shown_) std::fputs("\n", stderr);
  }
  void Update(const std::string& text, uint64_t, uint64_t) override {
    std::fprintf(stderr, "\r%s\x1b[K", text.c_str());
    std::fflush(stderr);
    shown_ = true;
  }

 private:
  bool shown_ = false;
};

// 3725 seconds give "1:02:05"; 125 seconds give "2:05".
std::string Clock(std::chrono::seconds s) {
  const long long total = s.count();
  char text[32];
  if (total >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", total / 60, total % 60);
  return text;
}
}  // namespace

// With no rate this is just "500 of 1000 bytes sent". A rate of 1234.6 is rounded to 1235, and the
// time left is added only when known.
std::string ProgressText(uint64_t sent, uint64_t total, std::optional<double> bytesPerSecond,
                         std::optional<std::chrono::seconds> left) {
  std::string text = std::to_string(sent) + " of " + std::to_string(total) + " bytes sent";
  if (!bytesPerSecond) return text;
  // A printer that holds the line (XOFF, a full buffer) takes nothing for a while.
  if (*bytesPerSecond < 0.5) return text + ", waiting for the printer";
  text += ", " + std::to_string(static_cast<long long>(*bytesPerSecond + 0.5)) + " bytes/s";
  if (left) text += ", " + Clock(*left) + " left";
  return text;
}

std::string CancelledText(uint64_t sent, uint64_t total) {
  std::string text =
      "Send cancelled: " + std::to_string(sent) + " of " + std::to_string(total) + " bytes went out.";
  // The advice is added only for a partial send; none sent or all sent gets the plain text.
  if (sent > 0 && sent < total) text += std::string(" ") + kCutShortAdvice;
  return text;
}

LiveLink::LiveLink(LinkStack& stack, const ChannelSelectors& selectors)
    : link_(stack.Link()), selectors_(selectors) {}

void LiveLink::ShowOutcome(SendOutcome outcome) const {
  if (outcome == SendOutcome::PortCheckRefused) dialogs().ShowMessage(noticeText);
  if (outcome == SendOutcome::ConnectFailed) dialogs().ShowMessage(kConnectError);
}

SendOutcome LiveLink::Send(QWidget* owner, const ByteString& bytes, NameSource names,
                           const SendOptions& options) {
  // The choice is taken once, so the send and its record's target name the same port and channel.
  const ChannelChoice choice = Choice(names);
  const SendOutcome outcome = Run<SendOutcome>(
      owner, bytes.size(), {choice, {}},
      [&](PrinterLink& link, Transfer& t) { return link.SendToPrinter(bytes, choice, options, t); });
  ShowOutcome(outcome);
  return outcome;
}

void LiveLink::OnInterfaceThread(const std::function<void()>& f) {
  // On the interface thread f runs directly, because a blocking queued call to the thread itself
  // would never return.
  if (QThread::currentThread() == qApp->thread()) return f();
  std::exception_ptr error;
  QMetaObject::invokeMethod(
      qApp,
      [&] {
        try {
          f();
        } catch (...) {
          error = std::current_exception();
        }
      },
      Qt::BlockingQueuedConnection);
  // An exception thrown by f on the interface thread is caught there and rethrown in the waiting
  // caller's thread.
  if (error) std::rethrow_exception(error);
}

RunResult LiveLink::Deliver(QWidget* owner, const Plan& plan, const RunHooks& hooks) {
  std::optional<RunResult> result;
  RunOnWorker(
      owner, plan.total, {plan.choice, {}},
      [&](Transfer& t) {
        result = printset::Deliver(link_, plan, t, hooks);
        return WorkEnd{result->outcome, result->proof};
      },
      plan.action->id);
  // RunOnWorker returns only when the work ended without throwing; every error path rethrows. So
  // result is set by now.
  return std::move(*result);
}

void LiveLink::RunOnWorker(QWidget* owner, uint64_t totalBytes, const SendTarget& target,
                           const std::function<WorkEnd(Transfer&)>& work, const std::string& action) {
  // Clicks wait while a send runs (see below), so only code could get here.
  if (busy_) throw AppError("A send is still running");
  busy_ = true;
  struct Idle {
    bool& busy;
    ~Idle() { busy = false; }
  } idle{busy_};
  link_.ForgetLastConnection();

  Transfer transfer(totalBytes);
  QEventLoop loop;
  std::atomic<bool> done{false};
  std::exception_ptr error;
  WorkEnd end;
  // The worker captures these locals by reference; they outlive it because it is joined before the
  // function leaves. done is set only after end or error is written.
  std::thread worker([&] {
    try {
      Transfer::Watch watch(transfer);
      end = work(transfer);
    } catch (...) {
      error = std::current_exception();
    }
    done = true;
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });

  // At first the loop leaves user input waiting: a short send shows no
  // dialog, and a click made meanwhile runs after it.
  QTimer::singleShot(kShowProgressAfter, &loop, &QEventLoop::quit);
  // A worker that has already finished skips the wait entirely.
  if (!done) loop.exec(QEventLoop::ExcludeUserInputEvents);

  if (!done) {
    std::unique_ptr<ProgressView> view;
    if (style_ == ProgressStyle::Dialog) {
      auto* dialog = new ProgressDialog(owner ? owner->window() : nullptr, transfer);
      // The view's owning pointer deletes the dialog, so closing it must not delete it as well.
      dialog->setAttribute(Qt::WA_DeleteOnClose, false);
      dialog->show();
      view.reset(dialog);
    } else if (style_ == ProgressStyle::TerminalLine) {
      view = std::make_unique<TerminalLine>();
    }
    RateMeter meter;
    auto refresh = [&] {
      const uint64_t sent = transfer.Sent();
      meter.Add(RateMeter::Clock::now(), sent);
      if (view)
        view->Update(
            ProgressText(sent, transfer.Total(), meter.BytesPerSecond(), meter.TimeLeft(transfer.Total())),
            sent, transfer.Total());
    };
    // The first refresh runs at once so the view has a text before the first tick.
    refresh();
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, refresh);
    timer.start(kProgressRefresh);
    // The dialog is modal to every window; without one, input still waits.
    const auto flags =
        view && style_ == ProgressStyle::Dialog ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
    while (!done) {
      // exec can return while the worker still runs; the loop waits again until the worker's quit
      // arrives with done set.
      if (loop.exec(flags) != 0 && !done) {
        // The application is ending and runs no loop any more: just wait.
        worker.join();
        break;
      }
    }
  }
  // The worker is joined here unless the loop above already joined it.
  if (worker.joinable()) worker.join();

  // Every run is recorded, failed and cancelled ones too, before its error is thrown on.
  if (observer_) {
    SendRecord record = Record(transfer.Total(), target, transfer, end, error);
    record.action = action;
    observer_(record);
  }

  if (error) {
    try {
      // Exceptions other than a cancellation leave unchanged.
      std::rethrow_exception(error);
    } catch (const ESendCancelled&) {
      throw ENotice(CancelledText(transfer.Sent(), transfer.Total()));
    }
  }
}

SendRecord LiveLink::Record(uint64_t totalBytes, const SendTarget& target, const Transfer& transfer,
                            const WorkEnd& end, const std::exception_ptr& error) const {
  SendRecord record;
  record.bytes = totalBytes;
  if (target.choice) {
    record.port = target.choice->portText;
    record.channel = ChannelWord(target.choice->channel());
  }
  // A thrown error decides the outcome, and OutcomeOfError may fill record.error; otherwise the
  // work's own outcome stands.
  const RunOutcome outcome = error ? OutcomeOfError(error, record.error) : end.outcome;
  if (outcome == RunOutcome::ConnectFailed && record.error.empty() && target.choice)
    record.error = ConnectFailedText(link_, *target.choice);
  FinishRecord(record, outcome, false, end.proof, transfer.Sent(), link_);
  // With no channel choice the send went to a file, which is named after FinishRecord.
  if (!target.choice) {
    record.channel = "file";
    record.target = target.file;
  }
  return record;
}

}  // namespace printset
