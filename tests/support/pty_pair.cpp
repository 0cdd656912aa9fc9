/*
 * Drives a pseudo-terminal from its master side for tests: PtyPair opens the pair with openpty,
 * keeps both descriptors, and offers deadline-bounded reads, complete writes, XOFF/XON flow
 * control and the slave's termios. PacedReader runs a thread that calls PtyPair::Read in 20 ms
 * steps sized to its rate. It appends what arrives to a buffer that WaitFor watches under a mutex
 * and condition variable. A PacedReader must be destroyed before the PtyPair it refers to.
 */
#include "tests/support/pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "core/file_descriptor.h"

using namespace printset;

namespace {
[[noreturn]] void Fail(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}
}  // namespace

PtyPair::PtyPair() {
  char name[256] = {};
  if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) Fail("openpty");
  slavePath_ = name;
}

PtyPair::~PtyPair() {
  CloseSlave();
  if (master_ >= 0) close(master_);
}

void PtyPair::CloseSlave() {
  if (slave_ >= 0) close(slave_);
  slave_ = -1;
}

std::string PtyPair::Read(std::chrono::milliseconds within, size_t count) const {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + within;
  std::string out;
  char chunk[65536];
  while (out.size() < count) {
    // ceil rounds up, so 0.3 ms left still gives a 1 ms poll instead of stopping early; left is 0
    // or less only once the deadline has passed.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd p{master_, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    // The count defaults to npos, so each read is capped at the 64 KiB chunk; a caller's count
    // caps the last read so no byte beyond it is consumed.
    const size_t want = std::min(sizeof chunk, count - out.size());
    const ssize_t n = read(master_, chunk, want);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // EIO once every slave descriptor is closed
    out.append(chunk, static_cast<size_t>(n));
  }
  return out;
}

void PtyPair::Write(std::string_view bytes) const {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail("write to pty master");
    done += static_cast<size_t>(n);
  }
}

void PtyPair::HoldWithXoff() const {
  using Clock = std::chrono::steady_clock;
  Write("\x13");
  // A probe byte written from the slave side goes through until the line
  // is held, and is then refused with EAGAIN.
  const FileDescriptor probe(open(slavePath_.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!probe) Fail("open pty slave");
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  for (;;) {
    const ssize_t n = write(probe.Get(), "p", 1);
    // EAGAIN on the nonblocking probe means the slave's output is held, so the XOFF has taken
    // effect.
    if (n < 0 && errno == EAGAIN) break;
    Read(std::chrono::milliseconds(20), 1);  // takes the probe away again
    if (Clock::now() > deadline) throw std::runtime_error("XOFF did not take effect");
  }
}

void PtyPair::Release() const { Write("\x11"); }

termios PtyPair::SlaveSettings() const {
  termios t{};
  if (tcgetattr(master_, &t) != 0) Fail("tcgetattr on pty master");
  return t;
}

termios PtyPair::SlaveSettingsDirect() const {
  termios t{};
  if (tcgetattr(slave_, &t) != 0) Fail("tcgetattr on pty slave");
  return t;
}

PacedReader::PacedReader(const PtyPair& pty, size_t bytesPerSecond)
    : pty_(pty), rate_(bytesPerSecond), thread_([this] { Run(); }) {}

PacedReader::~PacedReader() {
  stop_ = true;
  thread_.join();
}

void PacedReader::SetRate(size_t bytesPerSecond) { rate_ = bytesPerSecond; }

void PacedReader::Run() {
  constexpr auto kStep = std::chrono::milliseconds(20);
  auto next = std::chrono::steady_clock::now();
  while (!stop_) {
    const size_t rate = rate_;
    // At 1000 bytes per second, one step takes 1000*20/1000 = 20 bytes; rates below 50 still take
    // 1 byte a step, and 0 takes up to 64 KiB without sleeping.
    const size_t want = rate == 0 ? 65536 : std::max<size_t>(1, rate * kStep.count() / 1000);
    const std::string part = pty_.Read(kStep, want);
    if (!part.empty()) {
      std::lock_guard lock(mutex_);
      received_ += part;
      changed_.notify_all();
    }
    // Each step takes its share of bytes and no more.
    next += kStep;
    if (rate != 0) std::this_thread::sleep_until(next);
    // After a slow step, next is pulled up to now, so lost time is not made up by a burst of
    // unslept steps.
    next = std::max(next, std::chrono::steady_clock::now());
  }
}

std::string PacedReader::WaitFor(size_t count, std::chrono::milliseconds within) const {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, within, [&] { return received_.size() >= count; });
  return received_;
}
