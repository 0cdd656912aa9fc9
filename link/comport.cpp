#include "link/comport.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <system_error>
#include <utility>

#include "core/errors.h"
#include "link/comport_rate.h"
#include "link/devices.h"
#include "link/port_doctor.h"
#include "link/shell_text.h"
#include "link/stall.h"
#include "link/thread_alarm.h"
#include "link/timeouts.h"
#include "link/transfer.h"

namespace printset {

// The Windows queue size (SetupComm) and read/write time-outs
// (SetCommTimeouts) have no counterpart on a tty: the kernel sizes its own
// buffers, and the time-outs are kept by WriteStr and ReadStr below. So
// "SetupComm function failed" and "SetCommTimeouts failed" cannot occur.

namespace {
using Clock = std::chrono::steady_clock;

constexpr cc_t kXon = 0x11;
constexpr cc_t kXoff = 0x13;
// Once the write time-out has run out, the alarm repeats at this interval,
// in case it fell between the deadline check and the next blocking call.
constexpr std::chrono::milliseconds kAlarmRepeat{5};

// 0 when termios has no constant for the rate.
speed_t SpeedConstant(int rate) {
  switch (rate) {
    case 50:
      return B50;
    case 75:
      return B75;
    case 110:
      return B110;
    case 134:
      return B134;
    case 150:
      return B150;
    case 200:
      return B200;
    case 300:
      return B300;
    case 600:
      return B600;
    case 1200:
      return B1200;
    case 1800:
      return B1800;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    case 230400:
      return B230400;
    case 460800:
      return B460800;
    case 921600:
      return B921600;
    default:
      return 0;
  }
}

// Pseudo-terminals and some USB adapters have no modem lines; the kernel
// answers ENOTTY (its ENOIOCTLCMD) or EINVAL there, which is no fault.
bool NoModemLines(int err) { return err == ENOTTY || err == EINVAL || err == EOPNOTSUPP; }

// 0, or the errno of a failure.
int SetModemLine(int fd, unsigned long request, int line) {
  return ioctl(fd, request, &line) != 0 && !NoModemLines(errno) ? errno : 0;
}

// A blocking write keeps the waiting inside the kernel, which is what lets
// it keep up with a plain write loop (each return to user space per freed
// chunk costs a noticeable share). A tty has no write time-out, so a timer
// signal aimed at this thread (ThreadAlarm) interrupts the write and the
// drain at the deadline.
int MillisecondsUntil(Clock::time_point deadline) {
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
}
}  // namespace

TComPort::TComPort(const DeviceMap& devices) : devices_(devices) {}

EComPort TComPort::Error(const std::string& message, int err, const std::string& hint) const {
  const std::string where = devices_.Describe(port_);
  std::string doing = "cannot use " + where;
  if (message == "Unable to open com port")
    doing = "cannot open " + where;
  else if (message == "SetCommState function failed")
    doing = "cannot set up " + where + " at " + std::to_string(baudRate_) + " bit/s";
  else if (message == "PurgeComm function failed")
    doing = "cannot flush " + where;
  else if (message == "WriteFile function failed")
    doing = "cannot write to " + where;
  else if (message == "ReadFile function failed")
    doing = "cannot read from " + where;
  EComPort error(message, err, hint);
  error.SetShellText(err == EBADF && !Connected() ? doing + ": the port is not open"
                                                  : SystemFailureText(doing, err, hint));
  return error;
}

TComPort::~TComPort() {
  try {
    Close();
  } catch (const EComPort&) {
    // The port is closed all the same; a destructor cannot report it.
  }
}

void TComPort::SetPort(const std::string& name) {
  if (name == port_) return;
  const bool wasOpen = Connected();
  if (wasOpen) Close();
  port_ = name;
  if (wasOpen) Open();
}

void TComPort::SetBaudRate(int bitsPerSecond) {
  baudRate_ = bitsPerSecond;
  if (Connected()) ApplyLineSettings();
}

void TComPort::Open() {
  if (Connected()) return;
  const std::string path = devices_.PathFor(port_);
  // O_NONBLOCK: do not wait for carrier on open.
  FileDescriptor fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) {
    const int err = errno;
    throw Error("Unable to open com port", err, DeniedDeviceHint(path, err));
  }
  // A port another program holds is not ours to write: serial programs on
  // Linux agree on an exclusive lock of the device, and TIOCEXCL keeps out
  // those that do not ask.
  if (flock(fd.Get(), LOCK_EX | LOCK_NB) != 0)
    throw Error("Unable to open com port", errno == EWOULDBLOCK ? EBUSY : errno);
  ioctl(fd.Get(), TIOCEXCL);
  fd_ = std::move(fd);
  try {
    ApplyLineSettings();
    // Linux raises both lines at open; the printer expects RTS low.
    for (const auto& [request, line] : {std::pair{TIOCMBIS, TIOCM_DTR}, std::pair{TIOCMBIC, TIOCM_RTS}})
      if (const int err = SetModemLine(fd_.Get(), request, line); err != 0)
        throw Error("SetCommState function failed", err);
    // Writes block (see WriteStr); reads still return at once, as
    // VMIN = VTIME = 0 ask.
    const int flags = fcntl(fd_.Get(), F_GETFL);
    if (flags < 0 || fcntl(fd_.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
      throw Error("SetCommState function failed", errno);
    // What arrived while the port was closed (a late reply to an earlier
    // query) belongs to no one now. Read away, not flushed: a flush also
    // drops an XON the line discipline has not acted on yet, and the port
    // then stays stopped with nobody left to release it.
    DiscardInput();
  } catch (...) {
    ioctl(fd_.Get(), TIOCNXCL);
    fd_.Reset();
    throw;
  }
}

void TComPort::ApplyLineSettings() {
  termios t{};
  if (tcgetattr(fd_.Get(), &t) != 0) throw Error("SetCommState function failed", errno);
  cfmakeraw(&t);
  t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS | CIBAUD);
  t.c_cflag |= CS8 | CLOCAL | CREAD;
  t.c_iflag &= ~IXANY;
  t.c_iflag |= IXON | IXOFF;
  t.c_cc[VSTART] = kXon;
  t.c_cc[VSTOP] = kXoff;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  const speed_t speed = SpeedConstant(baudRate_);
  if (speed != 0) {
    cfsetospeed(&t, speed);
    cfsetispeed(&t, speed);
  }
  if (tcsetattr(fd_.Get(), TCSANOW, &t) != 0) throw Error("SetCommState function failed", errno);
  if (speed == 0) {
    if (baudRate_ <= 0) throw Error("SetCommState function failed", EINVAL);
    if (int err = SetArbitraryRate(fd_.Get(), baudRate_); err != 0)
      throw Error("SetCommState function failed", err);
  }
}

int TComPort::WriteStr(const ByteString& data, Transfer* transfer) {
  lastWriteStalled_ = false;
  if (!Connected()) throw Error("WriteFile function failed", EBADF);
  const auto deadline =
      Clock::now() + timeouts::kSerialWriteFixed + timeouts::kSerialWritePerByte * data.size();
  // What the line has taken: written, less what the driver still holds.
  StallClock stall(transfer ? transfer->StallLimit() : std::chrono::milliseconds(0));
  size_t written = 0;
  auto stalled = [&] {
    const auto queued = static_cast<size_t>(QueuedOutput());
    stall.Taken(written > queued ? written - queued : 0);
    lastWriteStalled_ = stall.Stalled();
    return lastWriteStalled_;
  };
  std::optional<ThreadAlarm> alarm;
  // The alarm wakes the blocking calls at the deadline and, with a stall
  // limit, every tick to look at the queue.
  auto arm = [&] {
    const auto tick = Clock::now() + stall.Tick();
    if (stall.On() && tick < deadline)
      alarm->Arm(tick, stall.Tick());
    else
      alarm->Arm(deadline, kAlarmRepeat);
  };
  try {
    alarm.emplace();
    arm();
  } catch (const std::system_error& e) {
    throw Error("WriteFile function failed", e.code().value());
  }
  while (written < data.size()) {
    const ssize_t n = ::write(fd_.Get(), data.data() + written, data.size() - written);
    if (n > 0) {
      written += static_cast<size_t>(n);
      if (transfer) transfer->Count(static_cast<size_t>(n));
    } else if (n < 0 && errno == EAGAIN) {
      // Only if someone made the descriptor non-blocking behind our back.
      pollfd p{fd_.Get(), POLLOUT, 0};
      const int wait = MillisecondsUntil(deadline);
      ::poll(&p, 1, stall.On() ? std::min(wait, static_cast<int>(stall.Tick().count())) : wait);
    } else if (n == 0 || errno != EINTR) {
      throw Error("WriteFile function failed", n == 0 ? EIO : errno);
    }
    if (transfer) transfer->CheckCancelled();
    // Out of time (for example while the printer holds XOFF).
    if (written < data.size() && (Clock::now() >= deadline || stalled())) return static_cast<int>(written);
    if (stall.On()) arm();
  }
  // Wait for the line to send what the driver still holds; the alarm ends
  // the wait at the deadline or the tick.
  while (tcdrain(fd_.Get()) != 0 && errno == EINTR && Clock::now() < deadline && !stalled()) {
    if (transfer) transfer->CheckCancelled();
    if (stall.On()) arm();
  }
  return static_cast<int>(written);
}

int TComPort::QueuedInput() const {
  int queued = 0;
  if (!Connected() || ioctl(fd_.Get(), FIONREAD, &queued) != 0) return 0;
  return queued;
}

int TComPort::QueuedOutput() const {
  int queued = 0;
  if (!Connected() || ioctl(fd_.Get(), TIOCOUTQ, &queued) != 0) return 0;
  return queued;
}

ByteString TComPort::ReadStr(int count) {
  if (!Connected()) throw Error("ReadFile function failed", EBADF);
  ByteString out;
  if (count <= 0) return out;
  out.resize(static_cast<size_t>(count));
  for (;;) {
    const ssize_t n = ::read(fd_.Get(), out.data(), out.size());
    if (n >= 0) {
      out.resize(static_cast<size_t>(n));
      return out;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN) return {};
    throw Error("ReadFile function failed", errno);
  }
}

bool TComPort::WaitForInput(std::chrono::milliseconds wait, Transfer* transfer) {
  if (!Connected()) throw Error("ReadFile function failed", EBADF);
  const auto deadline = Clock::now() + wait;
  for (;;) {
    pollfd p{fd_.Get(), POLLIN, 0};
    const int ready = ::poll(&p, 1, MillisecondsUntil(deadline));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) throw Error("ReadFile function failed", errno);
    if (transfer) transfer->CheckCancelled();
    if (Clock::now() >= deadline) return false;
  }
}

void TComPort::PurgeOutput() {
  if (Connected() && tcflush(fd_.Get(), TCOFLUSH) != 0) throw Error("PurgeComm function failed", errno);
}

void TComPort::DiscardInput() {
  char sink[4096];
  for (;;) {
    const ssize_t n = ::read(fd_.Get(), sink, sizeof sink);
    if (n > 0) continue;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) throw Error("PurgeComm function failed", errno);
    return;
  }
}

void TComPort::Close() {
  if (!Connected()) return;
  // Output still queued was held up (XOFF) past its time-out: drop it, or
  // close() waits up to 30 s for it to drain. Output already handed on is
  // left alone; on a pty that is data the other end has not read yet.
  // Input is left for the next open to read away (an XON on its way must
  // not be flushed with it).
  int queued = 0;
  const bool dropOutput = ioctl(fd_.Get(), TIOCOUTQ, &queued) != 0 || queued > 0;
  const int purged = dropOutput ? tcflush(fd_.Get(), TCOFLUSH) : 0;
  const int err = errno;
  // The flag belongs to the tty, not to this descriptor: another opener
  // (the pseudo-terminal's other user) must not find it set after us.
  ioctl(fd_.Get(), TIOCNXCL);
  fd_.Reset();
  if (purged != 0) throw Error("PurgeComm function failed", err);
}

}  // namespace printset
