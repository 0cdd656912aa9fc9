// The pseudo-terminal endpoint: a program opens it as its serial port.
// Each open to close is a job; with pacing the bytes are taken no faster
// than the line speed the program set, and XOFF holds the sender while
// more than a buffer's worth waits.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <sstream>
#include <thread>

#include "printer/endpoint_io.h"
#include "printer/endpoints.h"

namespace printset::vprinter {
namespace {
using Clock = std::chrono::steady_clock;

constexpr char kXon = 0x11, kXoff = 0x13;
// With pacing: XOFF above this many waiting bytes, XON below the low mark.
constexpr size_t kHighMark = 2048, kLowMark = 256;
// While no program has the port open, look again this often.
constexpr int kIdlePollMs = 5;
// With pacing and bytes waiting, take more this often.
constexpr int kPaceMs = 5;
// After the program closes the port, what it sent still arrives at the
// line's speed: look this often meanwhile.
constexpr int kDrainMs = 5;

int Bps(speed_t s) {
  switch (s) {
    case B1200:
      return 1200;
    case B2400:
      return 2400;
    case B4800:
      return 4800;
    case B9600:
      return 9600;
    case B19200:
      return 19200;
    case B38400:
      return 38400;
    case B57600:
      return 57600;
    case B115200:
      return 115200;
    case B230400:
      return 230400;
    default:
      return 0;
  }
}
}  // namespace

PtyEndpoint::PtyEndpoint(VirtualPrinter& printer, PtyOptions options) : printer_(printer), options_(options) {
  int slave = -1;
  char name[256] = {};
  if (openpty(&master_, &slave, name, nullptr, nullptr) != 0) Fail("openpty");
  path_ = name;
  // Raw until a program sets the line up: a plain copy to the port must
  // arrive unchanged (no CR added before LF).
  termios t{};
  if (tcgetattr(slave, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
  }
  // With no slave descriptor of ours, the master sees a hang-up whenever
  // the program closes its port: that is the end of a job.
  ::close(slave);
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  // Packet mode: each read starts with a status byte, which tells when the
  // program drops the output it has not sent yet (a cancel).
  int packet = 1;
  if (ioctl(master_, TIOCPKT, &packet) != 0) Fail("TIOCPKT");
  MakePipe(stop_);
  printer_.Note("serial port " + path_);
  thread_ = std::thread([this] { Run(); });
}

PtyEndpoint::~PtyEndpoint() {
  Wake(stop_);
  thread_.join();
  ::close(master_);
  ::close(stop_[0]);
  ::close(stop_[1]);
}

// The reading thread's work: the job of the program that has the port
// open, the bytes read and not yet taken, and the line's settings.
class PtyEndpoint::Reader {
 public:
  explicit Reader(PtyEndpoint& port) : port_(port), printer_(port.printer_), master_(port.master_) {}

  void Run() {
    const int stop = port_.stop_[0];
    for (;;) {
      if (WaitWhileFull(printer_, stop)) break;
      // With pacing, a full buffer leaves the bytes in the port, where they
      // hold the sender as a line does; a status (POLLPRI) is still read.
      pollfd p[2] = {{master_, static_cast<short>(Full() ? POLLPRI : POLLIN | POLLPRI), 0},
                     {stop, POLLIN, 0}};
      const int timeout = Pacing() && !waiting_.empty() ? kPaceMs : -1;
      if (::poll(p, 2, timeout) < 0 && errno != EINTR) Fail("poll");
      if (p[1].revents) break;
      bool hangUp = false;
      if (p[0].revents & (POLLIN | POLLPRI))
        hangUp = ReadPort(p[0].revents & POLLPRI);
      else if (p[0].revents & (POLLHUP | POLLERR))
        hangUp = true;
      if (session_ && !waiting_.empty()) TakeWaiting();
      if (hangUp && session_ && !waiting_.empty()) {
        // What was sent before the close is still on the line: it arrives
        // at the line's speed all the same.
        if (StopWithin(stop, kDrainMs)) break;
        continue;
      }
      if (hangUp) {
        EndJob();
        // Nobody has the port open: the master reports a hang-up at once
        // until someone does, so look only now and then.
        if (StopWithin(stop, kIdlePollMs)) break;
      }
    }
    EndJob();
  }

 private:
  bool Pacing() const { return port_.options_.pace; }
  // With pacing, more waits than a buffer holds: the port keeps the rest.
  bool Full() const { return Pacing() && waiting_.size() > kHighMark; }

  // Reads what the port holds, a status first when there is one; true
  // when the program has closed the port.
  bool ReadPort(bool status) {
    for (;;) {
      if (Full() && !status) return false;
      status = false;
      const ssize_t n = ::read(master_, chunk_.get(), kChunk);
      if (n > 0 && chunk_[0] != TIOCPKT_DATA) {
        OnStatus(chunk_[0]);
        continue;
      }
      if (n > 1) {
        Arrived(std::string_view(chunk_.get() + 1, static_cast<size_t>(n - 1)));
        continue;
      }
      if (n == 1) continue;
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) return false;
      return true;  // EIO: the program has closed the port
    }
  }

  // A packet-mode status byte.
  void OnStatus(char status) {
    if (!(status & TIOCPKT_FLUSHWRITE)) return;
    // The program dropped its output: what waits here stands for bytes
    // still in its port, which a real line never carries.
    if (!waiting_.empty())
      printer_.Note("output dropped by the sender: " + std::to_string(waiting_.size()) + " bytes");
    waiting_.clear();
    tcflush(master_, TCIFLUSH);
    if (held_) WriteAll(master_, std::string(1, kXon));
    held_ = false;
  }

  // Bytes from the program: the first of them begin its job.
  void Arrived(std::string_view bytes) {
    if (!session_) {
      session_ = std::make_unique<Session>(printer_, "serial port " + port_.path_,
                                           [this](std::string_view b) { WriteAll(master_, b); });
      lineBps_ = -1;
      lastTake_ = Clock::now();
    }
    NoteLine();
    waiting_.append(bytes);
  }

  // The line's speed and flow control as the program set them, noted when changed.
  void NoteLine() {
    termios t{};
    if (tcgetattr(master_, &t) != 0) return;
    const int bps = Bps(cfgetospeed(&t));
    const bool xon = t.c_iflag & IXON;
    if (bps == lineBps_ && xon == lineXon_) return;
    lineBps_ = bps;
    lineXon_ = xon;
    std::ostringstream s;
    s << "line " << (bps ? std::to_string(bps) + " bps" : std::string("at a non-standard rate"))
      << (xon ? ", XON/XOFF" : ", no flow control");
    int set = 0;
    {
      std::lock_guard lock(printer_.Mutex());
      set = printer_.model().settings().baudRate;
    }
    if (set > 0 && bps > 0 && set != bps) s << " (the printer is set to " << set << " bps)";
    printer_.Note(s.str());
  }

  // Feeds the waiting bytes to the job: all of them, or with pacing what
  // the line carried since the last time, holding the sender with XOFF.
  void TakeWaiting() {
    if (!Pacing() || lineBps_ <= 0) {
      Take(waiting_.size());
      return;
    }
    // Ten bits a byte on the line: start, eight data bits, stop.
    const auto now = Clock::now();
    const double seconds = std::chrono::duration<double>(now - lastTake_).count();
    const size_t allowed = static_cast<size_t>(seconds * lineBps_ / 10);
    if (allowed > 0) {
      Take(std::min(allowed, waiting_.size()));
      lastTake_ = now;
    }
    if (lineXon_ && !held_ && waiting_.size() > kHighMark) {
      WriteAll(master_, std::string(1, kXoff));
      held_ = true;
      printer_.Note("XOFF: " + std::to_string(waiting_.size()) + " bytes waiting");
    } else if (held_ && waiting_.size() < kLowMark) {
      WriteAll(master_, std::string(1, kXon));
      held_ = false;
      printer_.Note("XON");
    }
  }

  void Take(size_t count) {
    const std::string part = waiting_.substr(0, count);
    waiting_.erase(0, count);
    const Session::Result r = session_->Feed(part);
    if (!r.reply.empty()) {
      ReplyAfterDelay(printer_);
      WriteAll(master_, r.reply);
    }
    printer_.AddQueriesDone(r.queries);
  }

  // The program closed the port: what waits goes to the job, which ends.
  void EndJob() {
    if (!session_) return;
    if (!waiting_.empty()) {
      const Session::Result r = session_->Feed(waiting_);
      printer_.AddQueriesDone(r.queries);
      waiting_.clear();
    }
    session_->End();
    session_.reset();
    held_ = false;
    ++port_.jobs_;
  }

  static constexpr size_t kChunk = 65536;
  PtyEndpoint& port_;
  VirtualPrinter& printer_;
  const int master_;
  std::unique_ptr<Session> session_;
  std::string waiting_;  // read, not yet taken (pacing)
  bool held_ = false;    // XOFF sent
  int lineBps_ = -1;
  bool lineXon_ = false;
  Clock::time_point lastTake_ = Clock::now();
  std::unique_ptr<char[]> chunk_{new char[kChunk]};
};

void PtyEndpoint::Run() { Reader(*this).Run(); }

}  // namespace printset::vprinter
