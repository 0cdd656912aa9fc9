// The TCP endpoint: a listening socket, each connection read on a thread
// of its own, the jobs printed one at a time in the order they connected.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "printer/endpoint_io.h"
#include "printer/endpoints.h"

namespace printset::vprinter {

bool ParseListenAddress(const std::string& text, std::string& address, int& port) {
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos) return false;
  address = text.substr(0, colon);
  if (address.empty()) address = "127.0.0.1";
  const std::string p = text.substr(colon + 1);
  if (p.empty() || p.size() > 5 || p.find_first_not_of("0123456789") != std::string::npos) return false;
  port = std::stoi(p);
  in_addr ignored{};
  return port <= 65535 && inet_pton(AF_INET, address.c_str(), &ignored) == 1;
}

TcpListener::TcpListener(const std::string& address, int port) : address_(address) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  if (inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1)
    throw std::runtime_error("not an IPv4 address: " + address);
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) Fail("socket");
  const int one = 1;
  setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // On failure, errno is saved across close so that Fail reports the bind or listen error rather
  // than one from close.
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, kBacklog) != 0) {
    const int err = errno;
    ::close(fd_);
    errno = err;
    Fail("listen on " + address + ":" + std::to_string(port));
  }
  // With port 0 the system picks a free port; getsockname reads back the one actually bound, and
  // that is what Port reports.
  socklen_t len = sizeof a;
  getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
}

TcpListener::TcpListener(TcpListener&& other) noexcept
    : address_(std::move(other.address_)), port_(other.port_), fd_(other.fd_) {
  // The moved-from listener gets -1, so its destructor closes nothing.
  other.fd_ = -1;
}

TcpListener::~TcpListener() {
  if (fd_ >= 0) ::close(fd_);
}

// After this the caller owns the descriptor; this listener no longer closes it.
int TcpListener::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

TcpEndpoint::TcpEndpoint(VirtualPrinter& printer, const std::string& address, int port)
    : TcpEndpoint(printer, TcpListener(address, port)) {}

TcpEndpoint::TcpEndpoint(VirtualPrinter& printer, TcpListener listener)
    : printer_(printer), address_(listener.Address()), port_(listener.Port()) {
  MakePipe(stop_);
  // The temporary listener gives up its descriptor here, so its destruction leaves the socket open
  // for the accepting thread.
  listener_ = listener.Release();
  printer_.Note("listening on " + address_ + ":" + std::to_string(port_));
  thread_ = std::thread([this] { Run(); });
}

// One accepted connection and what it read while it waited.
struct TcpEndpoint::Connection {
  int fd = -1;
  std::string peer;
  std::string ahead;       // read before its turn
  bool closed = false;     // the peer has sent all it will
  // One byte written to turn[1] makes turn[0] readable; that is how the connection's thread learns
  // it may print.
  int turn[2] = {-1, -1};  // written once when its turn comes
  // Set last by the connection's thread, after its descriptors are closed, so reap joins only
  // threads that are finishing.
  std::atomic<bool> done{false};
  std::thread thread;
};

TcpEndpoint::~TcpEndpoint() {
  Wake(stop_);
  thread_.join();
  ::close(listener_);
  ::close(stop_[0]);
  ::close(stop_[1]);
}

void TcpEndpoint::Run() {
  std::vector<std::unique_ptr<Connection>> connections;
  auto reap = [&](bool all) {
    std::erase_if(connections, [&](std::unique_ptr<Connection>& c) {
      if (!all && !c->done) return false;
      c->thread.join();
      return true;
    });
  };
  bool outOfDescriptors = false;
  for (;;) {
    pollfd p[2] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    // A failed poll, such as one interrupted by a signal, is simply retried.
    if (::poll(p, 2, -1) < 0) continue;
    if (p[1].revents) break;
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    const int fd = ::accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
    reap(false);
    // Connections wait in the backlog until descriptors are free; say once
    // which limit keeps them there, and do not spin on them meanwhile.
    const auto outOfFiles = [&](int err) {
      // Only EMFILE and ENFILE count. The note is written once per run of failures, because a
      // successful accept clears the flag. The 50 ms wait on the stop pipe stops the loop from
      // spinning while the backlog keeps the listener readable.
      if (err != EMFILE && err != ENFILE) return false;
      if (!outOfDescriptors) {
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        printer_.Note(std::string("cannot take a connection: ") + std::strerror(err) +
                      "; raise the limit of open files (ulimit -n, now " + std::to_string(limit.rlim_cur) +
                      ") or let fewer clients connect at once");
      }
      outOfDescriptors = true;
      pollfd stop{stop_[0], POLLIN, 0};
      ::poll(&stop, 1, 50);
      return true;
    };
    if (fd < 0 && outOfFiles(errno)) continue;
    if (fd < 0) continue;
    outOfDescriptors = false;
    char name[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &peer.sin_addr, name, sizeof name);
    auto c = std::make_unique<Connection>();
    c->fd = fd;
    c->peer = std::string(name) + ":" + std::to_string(ntohs(peer.sin_port));
    if (pipe2(c->turn, O_CLOEXEC | O_NONBLOCK) != 0) {
      const int err = errno;
      // A connection refused for want of a descriptor is closed, never read.
      ::close(fd);
      outOfFiles(err);
      continue;
    }
    Connection& conn = *c;
    // Its place in the queue is taken now, in the order of connecting.
    {
      // Under turnMutex_: if nothing prints, the turn is granted at once; otherwise the connection
      // joins the back of the queue. Queue order is accept order.
      std::lock_guard lock(turnMutex_);
      if (!printing_) {
        printing_ = true;
        Wake(conn.turn);
      } else {
        waiting_.push_back(&conn);
      }
    }
    // The thread holds a reference into the heap Connection. Moving its unique_ptr into the vector
    // does not move the object, and reap joins the thread before erasing it.
    conn.thread = std::thread([this, &conn] {
      if (WaitTurn(conn)) {
        Serve(conn);
        ++jobs_;
        EndTurn();
      }
      ::close(conn.fd);
      ::close(conn.turn[0]);
      ::close(conn.turn[1]);
      conn.done = true;
    });
    connections.push_back(std::move(c));
  }
  reap(true);
}

bool TcpEndpoint::WaitTurn(Connection& c) {
  std::unique_ptr<char[]> chunk(new char[65536]);
  for (;;) {
    // Reads ahead only up to kReadAhead bytes. Past that, or after the peer closes, the descriptor
    // becomes -1, which poll ignores.
    const bool readMore = !c.closed && c.ahead.size() < kReadAhead;
    pollfd p[3] = {{c.turn[0], POLLIN, 0}, {stop_[0], POLLIN, 0}, {readMore ? c.fd : -1, POLLIN, 0}};
    if (::poll(p, 3, -1) < 0) continue;
    // Stop is checked before the turn, so stopping wins when both are ready.
    if (p[1].revents) {
      // Stopping: out of the queue, or, granted meanwhile, the turn passes on.
      std::unique_lock lock(turnMutex_);
      const auto at = std::find(waiting_.begin(), waiting_.end(), &c);
      if (at != waiting_.end()) {
        waiting_.erase(at);
      } else {
        // Unlocks before calling EndTurn, which takes the same non-recursive mutex itself. This
        // connection was already granted the turn, so it passes the turn on.
        lock.unlock();
        EndTurn();
      }
      return false;
    }
    if (p[0].revents) return true;
    if (p[2].revents) {
      const ssize_t n = ::read(c.fd, chunk.get(), 65536);
      if (n > 0)
        c.ahead.append(chunk.get(), static_cast<size_t>(n));
      else if (n == 0 || (errno != EINTR && errno != EAGAIN))
        c.closed = true;
    }
  }
}

void TcpEndpoint::EndTurn() {
  std::lock_guard lock(turnMutex_);
  // With no one waiting, printing_ is cleared so the next accepted connection gets its turn
  // directly in Run.
  if (waiting_.empty()) {
    printing_ = false;
    return;
  }
  Connection* next = waiting_.front();
  waiting_.pop_front();
  Wake(next->turn);
}

void TcpEndpoint::Serve(Connection& c) {
  const int fd = c.fd;
  const std::string& peer = c.peer;
  Session session(printer_, "TCP connection from " + peer, [fd](std::string_view b) { SendNow(fd, b); });
  std::unique_ptr<char[]> chunk(new char[65536]);
  auto feed = [&](std::string_view bytes) {
    const Session::Result r = session.Feed(bytes);
    if (!r.reply.empty()) {
      ReplyAfterDelay(printer_);
      WriteAll(fd, r.reply);
    }
    printer_.AddQueriesDone(r.queries);
  };
  if (!c.ahead.empty()) {
    // Bytes read ahead are fed first, unless WaitWhileFull reports a stop. The buffer is then
    // released, since it may hold up to kReadAhead bytes.
    if (!WaitWhileFull(printer_, stop_[0])) feed(c.ahead);
    c.ahead.clear();
    c.ahead.shrink_to_fit();
  }
  // A peer that holds the connection and sends nothing would hold every
  // other job back: printers close it after a while.
  const int idle = printer_.Options().idleTimeoutS;
  while (!c.closed) {
    if (WaitWhileFull(printer_, stop_[0])) break;
    pollfd p[2] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    // An idle time of 0 or less waits forever. For example, idleTimeoutS = 30 gives a 30000 ms
    // poll, and a result of 0 closes the connection.
    const int ready = ::poll(p, 2, idle > 0 ? idle * 1000 : -1);
    if (ready < 0) continue;
    if (ready == 0) {
      printer_.Note("nothing received for " + std::to_string(idle) + " s: connection from " + peer +
                    " closed");
      break;
    }
    if (p[1].revents) break;
    const ssize_t n = ::read(fd, chunk.get(), 65536);
    if (n < 0 && errno == EINTR) continue;
    // A read of 0 means the peer closed; any error other than EINTR also ends the job.
    if (n <= 0) break;
    feed(std::string_view(chunk.get(), static_cast<size_t>(n)));
  }
  // Every way out of the loop reaches End, so the job is always finished.
  session.End();
}

}  // namespace printset::vprinter
