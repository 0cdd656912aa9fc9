// What the endpoints share, and the endpoint of a file: its bytes as one
// job. The TCP endpoint is in tcp_endpoint.cpp, the pseudo-terminal in
// pty_endpoint.cpp.
#include "printer/endpoints.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <thread>

#include "printer/endpoint_io.h"

namespace printset::vprinter {

// errno is read when the exception is built, so call this straight after the failing call, before
// anything else can change errno.
[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

void WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, 1000) <= 0) return;  // nobody reads: the answer is lost, as on a line
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;
    }
  }
}

// MSG_DONTWAIT keeps the call from blocking while the lock is held; MSG_NOSIGNAL keeps a closed
// peer from raising SIGPIPE. send needs a socket.
void SendNow(int fd, std::string_view bytes) {
  (void)!::send(fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
}

bool WaitWhileFull(const VirtualPrinter& printer, int stop) {
  while (printer.BufferFull()) {
    pollfd s{stop, POLLIN, 0};
    // Checks the stop pipe every 20 ms until the buffer has room again.
    if (::poll(&s, 1, 20) > 0) return true;
  }
  return false;
}

void MakePipe(int fds[2]) {
  // Non-blocking, so Wake's write never blocks on a full pipe. StopWithin and WaitWhileFull never
  // drain it, so once woken they keep reporting stop.
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) Fail("pipe");
}

void Wake(const int fds[2]) {
  const char c = 0;
  (void)!::write(fds[1], &c, 1);
}

bool StopWithin(int stop, int ms) {
  pollfd s{stop, POLLIN, 0};
  return ::poll(&s, 1, ms) > 0;
}

void ReplyAfterDelay(const VirtualPrinter& printer) {
  if (printer.Options().replyDelayMs > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(printer.Options().replyDelayMs));
}

void DecodeFile(VirtualPrinter& printer, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read " + path);
  Session session(printer, "file " + path);
  // Any chunk size works, because the decoder keeps a command split across chunks for the next
  // Feed.
  std::unique_ptr<char[]> chunk(new char[65536]);
  // The final short read sets eof but still has gcount > 0, so the last partial chunk is fed
  // before the loop ends.
  while (in) {
    in.read(chunk.get(), 65536);
    if (in.gcount() > 0) session.Feed(std::string_view(chunk.get(), static_cast<size_t>(in.gcount())));
  }
  session.End();
}

}  // namespace printset::vprinter
