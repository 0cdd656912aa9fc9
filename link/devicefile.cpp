#include "link/devicefile.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <optional>
#include <random>
#include <system_error>
#include <thread>

#include "core/errors.h"
#include "link/devices.h"
#include "link/port_doctor.h"
#include "link/shell_text.h"
#include "link/stall.h"
#include "link/thread_alarm.h"
#include "link/timeouts.h"
#include "link/transfer.h"

namespace printset {

namespace {
constexpr std::chrono::milliseconds kPipeRetry{10};

// An errno outside the known table reads "I/O error N", never a table text.
// doing: what failed and where, for the shell ("cannot open /dev/lp0 (LPT1)").
[[noreturn]] void Fail(int err, const std::string& doing) {
  throw WithShellText(InOutErrorFromErrno(err), SystemFailureText(doing, err));
}

std::string Opening(const std::string& where) { return "cannot open " + where; }
std::string Writing(const std::string& where) { return "cannot write to " + where; }

// A device the rights keep out gets a pointer to what would let this user in.
[[noreturn]] void FailOpen(const std::string& path, const std::string& where, int err) {
  const std::string hint = DeniedDeviceHint(path, err);
  if (hint.empty()) Fail(err, Opening(where));
  const EInOutError plain = InOutErrorFromErrno(err);
  throw WithShellText(EInOutError(plain.ErrorCode(), ErrorBoxText(plain.what()) + "\n" + hint),
                      SystemFailureText(Opening(where), err, hint));
}

// A close can report a write that failed on its way.
void CloseOrFail(FileDescriptor& fd, const std::string& where) {
  if (fd.Close() != 0 && errno != EINTR) Fail(errno, Writing(where));
}

// A blocking call that a signal interrupts (the transfer's alarm) is
// repeated, unless the transfer has been cancelled meanwhile.
void CheckInterrupted(Transfer* transfer) {
  if (transfer) transfer->CheckCancelled();
}

bool IsRegularFile(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// A device or pipe whose reader takes nothing ends the write after the
// transfer's stall limit; an alarm wakes the blocking write to look. A
// plain file never stalls.
void WriteAll(int fd, const ByteString& buffer, Transfer* transfer, const std::string& where) {
  StallClock stall(transfer && !IsRegularFile(fd) ? transfer->StallLimit() : std::chrono::milliseconds(0));
  std::optional<ThreadAlarm> alarm;
  if (stall.On()) {
    try {
      alarm.emplace();
      alarm->Arm(ThreadAlarm::Clock::now() + stall.Tick(), stall.Tick());
    } catch (const std::system_error& e) {
      Fail(e.code().value(), Writing(where));
    }
  }
  const uint64_t before = transfer ? transfer->Sent() : 0;
  size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t n = ::write(fd, buffer.data() + done, buffer.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      if (transfer) transfer->Count(static_cast<size_t>(n));
      CheckInterrupted(transfer);
    } else if (n < 0 && errno == EINTR) {
      CheckInterrupted(transfer);
    } else {
      Fail(n < 0 ? errno : EIO, Writing(where));
    }
    stall.Taken(done);
    if (done < buffer.size() && stall.Stalled())
      throw ESendStalled("Parallel", where, transfer->Sent(),
                         std::max<uint64_t>(transfer->Total(), before + buffer.size()), stall.Limit());
  }
}

bool IsFifo(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// O_NONBLOCK: an open must not wait for ever on a pipe nobody reads or on a
// device that waits for a carrier; the writes that follow do block (and a
// cancel wakes them). A pipe gets a while for its reader to come.
FileDescriptor OpenForWriting(const std::string& path, const std::string& where, int flags,
                              Transfer* transfer, int access = O_WRONLY) {
  const auto giveUp = std::chrono::steady_clock::now() + timeouts::kPipeReaderWait;
  for (;;) {
    FileDescriptor fd(::open(path.c_str(), access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | flags, 0666));
    if (fd) {
      const int mode = fcntl(fd.Get(), F_GETFL);
      if (mode < 0 || fcntl(fd.Get(), F_SETFL, mode & ~O_NONBLOCK) != 0) Fail(errno, Opening(where));
      return fd;
    }
    if (errno == ENXIO && IsFifo(path)) {
      if (std::chrono::steady_clock::now() >= giveUp)
        throw WithShellText(ENoReader(path), "cannot write to " + where + ": no program reads from it");
      if (transfer)
        transfer->Sleep(kPipeRetry);
      else
        std::this_thread::sleep_for(kPipeRetry);
      continue;
    }
    if (errno != EINTR) FailOpen(path, where, errno);
    CheckInterrupted(transfer);
  }
}

// A device, or a file that must be written in place: one open, the bytes, close.
void WriteDirect(const std::string& path, int flags, const ByteString& buffer, Transfer* transfer,
                 const std::string& where) {
  FileDescriptor fd = OpenForWriting(path, where, flags, transfer);
  WriteAll(fd.Get(), buffer, transfer, where);
  CloseOrFail(fd, where);
}

// A file beside the target, with the rights a plain create would give it.
FileDescriptor CreateTemporary(const std::string& target, std::string& name) {
  std::random_device seed;
  std::mt19937 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = target + ".tmp" + std::to_string(random() % 1000000);
    FileDescriptor fd(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd || errno != EEXIST) return fd;
  }
  return FileDescriptor();
}

// Writes a new copy and renames it over the target, so that a failed write
// leaves the previous file as it was.
// A cancelled write also leaves the previous file whole.
void WriteReplacing(const std::string& target, const struct stat* existing, const ByteString& buffer,
                    Transfer* transfer, const std::string& where) {
  std::string temp;
  FileDescriptor fd = CreateTemporary(target, temp);
  if (!fd) {
    // A directory we may not create in, holding a file we may write: write in place.
    if (existing && (errno == EACCES || errno == EPERM))
      return WriteDirect(target, O_TRUNC, buffer, transfer, where);
    Fail(errno, Writing(where));
  }
  try {
    if (existing && fchmod(fd.Get(), existing->st_mode & 07777) != 0) Fail(errno, Writing(where));
    WriteAll(fd.Get(), buffer, transfer, where);
    while (fsync(fd.Get()) != 0) {
      if (errno != EINTR) Fail(errno, Writing(where));
      CheckInterrupted(transfer);
    }
  } catch (...) {
    fd.Reset();
    ::unlink(temp.c_str());
    throw;
  }
  if ((fd.Close() != 0 && errno != EINTR) || ::rename(temp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    Fail(err, Writing(where));
  }
}
}  // namespace

void WriteBufferToFile(const std::string& name, const ByteString& buffer, const DeviceMap& devices,
                       Transfer* transfer) {
  std::string path = devices.PathFor(name);
  const std::string where = devices.Describe(name);
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (devices.IsPortName(name)) {
    // Never create a device node that is not there: that is "File not found".
    return WriteDirect(path, exists && S_ISREG(st.st_mode) ? O_TRUNC : 0, buffer, transfer, where);
  }
  if (exists && !S_ISREG(st.st_mode)) return WriteDirect(path, 0, buffer, transfer, where);
  if (exists) {
    // Refuse as a plain open would: a read-only file stays read-only.
    if (!FileDescriptor(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY))) Fail(errno, Opening(where));
    // Replace the file a link points to, not the link.
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) Fail(errno, Opening(where));
    path = resolved;
  }
  WriteReplacing(path, exists ? &st : nullptr, buffer, transfer, where);
}

HeldDeviceFile::HeldDeviceFile(const std::string& portName, const DeviceMap& devices, Transfer* transfer,
                               bool readBack)
    : transfer_(transfer), where_(devices.Describe(portName)) {
  const std::string path = devices.PathFor(portName);
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  // A port mapped to a plain file (as in tests) starts empty, as a fresh
  // write to it would.
  const int flags = exists && S_ISREG(st.st_mode) ? O_TRUNC : 0;
  // Only a device answers; a pipe read back would give our own bytes.
  readable_ = readBack && exists && S_ISCHR(st.st_mode);
  fd_ = OpenForWriting(path, where_, flags, transfer, readable_ ? O_RDWR : O_WRONLY);
}

void HeldDeviceFile::Write(const ByteString& bytes) { WriteAll(fd_.Get(), bytes, transfer_, where_); }

ByteString HeldDeviceFile::Read(size_t count, std::chrono::milliseconds wait) {
  ByteString out;
  if (!readable_ || !fd_) return out;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (out.size() < count) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fd_.Get(), POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
    if (ready < 0 && errno != EINTR) Fail(errno, "cannot read from " + where_);
    CheckInterrupted(transfer_);
    if (ready > 0) {
      char chunk[256];
      const ssize_t n = ::read(fd_.Get(), chunk, std::min(sizeof chunk, count - out.size()));
      if (n > 0) out.append(chunk, static_cast<size_t>(n));
      // A device with nothing to say (end of data) is no different from a
      // silent one: wait out the time, but not in a busy loop.
      if (n == 0) poll(nullptr, 0, static_cast<int>(std::max<long long>(left.count(), 0)));
      if (n < 0 && errno != EAGAIN && errno != EINTR) Fail(errno, "cannot read from " + where_);
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
  }
  return out;
}

void HeldDeviceFile::Close() { CloseOrFail(fd_, where_); }

}  // namespace printset
