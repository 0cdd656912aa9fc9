#pragma once
// The printer as its endpoints see it: one model shared by every
// connection, one decoder per connection, the command log and the pages.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "printer/decoder.h"
#include "printer/model.h"
#include "printer/printer_state.h"
#include "printer/realtime_status.h"

namespace printset::vprinter {

class Session;

// The boxes of a job: each kind is logged once, all are counted for its summary.
struct JobBoxes {
  std::map<std::string, int> kinds;  // words → how many
  int total = 0;
};

struct PrinterOptions {
  int width = 576;
  Conditions state{};
  int replyDelayMs = 0;
  // A TCP connection that sends nothing for this long is closed (0: never).
  int idleTimeoutS = 60;
  // Paper rows kept in memory; older rows go to the page sink, or are dropped.
  int rollRows = 30000;
  // Log lines kept for LogFrom; older ones are dropped.
  size_t logLines = 200000;
  // Whether the rows above the last cut stay on the roll (for a window to
  // show) once the page sink has had them.
  bool keepCutPaper = true;
  Identity identity{};
  // An automatically recoverable error ends by itself after this long;
  // 0: only DLE ENQ or the operator ends it.
  int recoverAfterMs = 20000;
  // While printing is stopped the commands wait; beyond this many bytes the
  // endpoints read no more until it goes on (the sender waits, as on a full
  // buffer).
  size_t maxHeldBytes = size_t{64} << 20;
  // The state power-on and ESC @ give: Chinese (double-byte) mode and the
  // code page of ESC t.
  bool kanji = true;
  int codePage = 0;
};

class VirtualPrinter {
 public:
  explicit VirtualPrinter(PrinterOptions options = {});

  const PrinterOptions& Options() const { return options_; }

  // Every log line as it is made (headless output); called with the lock
  // held. It gets the lines kept so far first, such as the state it
  // started in.
  void SetLogSink(std::function<void(const std::string&)> sink);
  // A piece of paper to keep: after a cut (number counts up) or at the end
  // of a job (the uncut rest, under the next number). Lock held; what it
  // returns, if anything, goes into the log.
  using PageSink = std::function<std::string(const Bitmap&, int number, bool cut)>;
  void SetPageSink(PageSink sink) {
    std::lock_guard lock(mutex_);
    pageSink_ = std::move(sink);
  }

  // Where double-byte characters get their shapes (see Model).
  void SetHanziShapes(Model::HanziShapes shapes) {
    std::lock_guard lock(mutex_);
    model_.SetHanziShapes(std::move(shapes));
  }

  // Where code-page characters get their shapes (see Model).
  void SetGlyphShapes(Model::GlyphShapes shapes) {
    std::lock_guard lock(mutex_);
    model_.SetGlyphShapes(std::move(shapes));
  }

  // For reading the model and the log from another thread.
  std::mutex& Mutex() const { return mutex_; }
  const Model& model() const { return model_; }
  // The conditions it is in from now on. A change is logged and reported
  // by automatic status back; printing stops while not ready and goes on
  // with what waited when ready again.
  void SetState(Conditions state);
  // One condition on or off, the others as they are.
  void SetCondition(PrinterState condition, bool on);
  Conditions State() const;
  // So many commands wait for printing to go on that no more are read.
  bool BufferFull() const;
  // Log lines from number `from` on (numbers count from 0 since start);
  // older lines than the kept ones are gone.
  std::vector<std::string> LogFrom(size_t from, size_t* next) const;
  // Counts up on every change the window should show.
  uint64_t Version() const { return version_.load(); }

  // Status queries answered (or left unanswered) and, where answered, the
  // answer written back: a peer may read it now.
  int QueriesDone() const { return queriesDone_.load(); }
  void AddQueriesDone(int n) { queriesDone_ += n; }

  // A line of the endpoint's own (connections, line speed).
  void Note(const std::string& line);

 private:
  friend class Session;
  void Log(std::string line);
  void NoteLocked(const std::string& line);
  // A line for each kind of box the job has not printed before.
  void LogBoxesLocked(size_t offset, const std::vector<BoxPrinted>& boxes, int total, JobBoxes& job);
  void EmitPage(bool cut);
  // Keeps the roll under its cap.
  void KeepRoll();
  // The state logic (printer_state.cpp), all with the lock held.
  void ChangeLocked(Conditions next, const std::string& cause);
  // True while printing is stopped, or commands still wait before this one.
  bool MustHoldLocked(const Event& e) const;
  // Keeps a command until printing goes on.
  void HoldLocked(const Event& e);
  // Text that is to wait, read as it will be printed: in the code page the
  // commands waiting before it leave in force.
  std::string HeldTextLocked(std::string_view bytes) const;
  void ResumeLocked();
  // After a command: a near end stops printing, or no longer does, as
  // ESC c 4 now says.
  void FollowNearEndStopLocked();
  // Automatic status back and recovery requests of a connection.
  void RealTimeLocked(Session& session, const Event& e, std::string& reply);
  void RecoverByItself();

  struct Held {
    size_t offset;
    std::string bytes;
    Op op;
    const CommandEntry* command;
  };

  PrinterOptions options_;
  mutable std::mutex mutex_;
  Model model_;
  std::deque<std::string> log_;
  size_t logStart_ = 0;  // number of log_.front()
  std::function<void(const std::string&)> logSink_;
  PageSink pageSink_;
  int pages_ = 0;
  int writtenRows_ = -1;  // paper rows when the uncut rest was last written
  std::atomic<uint64_t> version_{0};
  std::atomic<int> queriesDone_{0};
  std::deque<Held> held_;
  // The model as the waiting commands will find it, for HeldTextLocked.
  std::optional<Model> heldView_;
  size_t heldBytes_ = 0;
  bool stopNoted_ = false;
  std::vector<Session*> sessions_;  // open connections, for automatic status back
  std::chrono::steady_clock::time_point recoverAt_;
  // Last: its thread ends before the rest goes.
  Alarm recovery_{[this] { RecoverByItself(); }};
};

// One connection or file: a byte stream of its own.
class Session {
 public:
  // `send` writes to the peer at any time (automatic status back); it
  // must not block for long.
  using Send = std::function<void(std::string_view)>;
  Session(VirtualPrinter& printer, std::string name, Send send = {});
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  struct Result {
    std::string reply;  // to send back
    int queries = 0;    // status queries among the bytes
  };
  Result Feed(std::string_view bytes);
  // The end of the job: a command cut short is reported, the uncut paper
  // is written. Called once; the destructor calls it if nobody did.
  void End();

 private:
  void OnEvent(const Event& e, Result& r);
  void FlushUnknown();

  friend class VirtualPrinter;
  VirtualPrinter& printer_;
  Send send_;
  int asb_ = 0;  // GS a n of this connection
  Decoder decoder_;
  bool ended_ = false;
  size_t bytes_ = 0;
  // Unknown bytes in a row are logged as one line.
  size_t unknownOffset_ = 0;
  std::string unknown_;
  JobBoxes boxes_;
};

// The log line of one event: offset, bytes, description.
std::string LogLine(const Event& e);

}  // namespace printset::vprinter
