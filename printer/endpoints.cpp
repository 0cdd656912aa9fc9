#include "printer/endpoints.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace printset::vprinter {
namespace {
using Clock = std::chrono::steady_clock;

constexpr char kXon = 0x11, kXoff = 0x13;
// With pacing: XOFF above this many waiting bytes, XON below the low mark.
constexpr size_t kHighMark = 2048, kLowMark = 256;
// While no program has the port open, look again this often.
constexpr auto kIdlePoll = std::chrono::milliseconds(5);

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

// Automatic status back: written at once or lost, as on a line nobody
// reads; the printer's lock is held meanwhile.
void SendNow(int fd, std::string_view bytes) {
  (void)!::send(fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
}

// While the printer holds more than it may, read nothing: the sender
// waits. True when the endpoint is to stop.
bool WaitWhileFull(const VirtualPrinter& printer, int stop) {
  while (printer.BufferFull()) {
    pollfd s{stop, POLLIN, 0};
    if (::poll(&s, 1, 20) > 0) return true;
  }
  return false;
}

void MakePipe(int fds[2]) {
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) Fail("pipe");
}

void Wake(const int fds[2]) {
  const char c = 0;
  (void)!::write(fds[1], &c, 1);
}

void ReplyAfterDelay(const VirtualPrinter& printer) {
  if (printer.Options().replyDelayMs > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(printer.Options().replyDelayMs));
}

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

// ---- TCP ----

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
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, kBacklog) != 0) {
    const int err = errno;
    ::close(fd_);
    errno = err;
    Fail("listen on " + address + ":" + std::to_string(port));
  }
  socklen_t len = sizeof a;
  getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
}

TcpListener::TcpListener(TcpListener&& other) noexcept
    : address_(std::move(other.address_)), port_(other.port_), fd_(other.fd_) {
  other.fd_ = -1;
}

TcpListener::~TcpListener() {
  if (fd_ >= 0) ::close(fd_);
}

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
  int turn[2] = {-1, -1};  // written once when its turn comes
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
  for (;;) {
    pollfd p[2] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) continue;
    if (p[1].revents) break;
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    const int fd = ::accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
    reap(false);
    if (fd < 0) continue;
    char name[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &peer.sin_addr, name, sizeof name);
    auto c = std::make_unique<Connection>();
    c->fd = fd;
    c->peer = std::string(name) + ":" + std::to_string(ntohs(peer.sin_port));
    if (pipe2(c->turn, O_CLOEXEC | O_NONBLOCK) != 0) {
      ::close(fd);
      continue;
    }
    Connection& conn = *c;
    // Its place in the queue is taken now, in the order of connecting.
    {
      std::lock_guard lock(turnMutex_);
      if (!printing_) {
        printing_ = true;
        Wake(conn.turn);
      } else {
        waiting_.push_back(&conn);
      }
    }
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
    const bool readMore = !c.closed && c.ahead.size() < kReadAhead;
    pollfd p[3] = {{c.turn[0], POLLIN, 0}, {stop_[0], POLLIN, 0}, {readMore ? c.fd : -1, POLLIN, 0}};
    if (::poll(p, 3, -1) < 0) continue;
    if (p[1].revents) {
      // Stopping: out of the queue, or, granted meanwhile, the turn passes on.
      std::unique_lock lock(turnMutex_);
      const auto at = std::find(waiting_.begin(), waiting_.end(), &c);
      if (at != waiting_.end()) {
        waiting_.erase(at);
      } else {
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
    if (n <= 0) break;
    feed(std::string_view(chunk.get(), static_cast<size_t>(n)));
  }
  session.End();
}

// ---- pseudo-terminal ----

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

void PtyEndpoint::Run() {
  std::unique_ptr<Session> session;
  std::string waiting;  // read, not yet taken (pacing)
  bool held = false;    // XOFF sent
  int lineBps = -1;
  bool lineXon = false;
  auto lastTake = Clock::now();
  std::unique_ptr<char[]> chunk(new char[65536]);

  auto endJob = [&] {
    if (!session) return;
    if (!waiting.empty()) {
      const Session::Result r = session->Feed(waiting);
      printer_.AddQueriesDone(r.queries);
      waiting.clear();
    }
    session->End();
    session.reset();
    held = false;
    ++jobs_;
  };
  auto readLine = [&] {
    termios t{};
    if (tcgetattr(master_, &t) != 0) return;
    const int bps = Bps(cfgetospeed(&t));
    const bool xon = t.c_iflag & IXON;
    if (bps == lineBps && xon == lineXon) return;
    lineBps = bps;
    lineXon = xon;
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
  };
  auto take = [&](size_t count) {
    const std::string part = waiting.substr(0, count);
    waiting.erase(0, count);
    const Session::Result r = session->Feed(part);
    if (!r.reply.empty()) {
      ReplyAfterDelay(printer_);
      WriteAll(master_, r.reply);
    }
    printer_.AddQueriesDone(r.queries);
  };

  for (;;) {
    if (WaitWhileFull(printer_, stop_[0])) break;
    // With pacing, a full buffer leaves the bytes in the port, where they
    // hold the sender as a line does; a status (POLLPRI) is still read.
    auto full = [&] { return options_.pace && waiting.size() > kHighMark; };
    pollfd p[2] = {{master_, static_cast<short>(full() ? POLLPRI : POLLIN | POLLPRI), 0},
                   {stop_[0], POLLIN, 0}};
    int timeout = -1;
    if (options_.pace && !waiting.empty()) timeout = 5;
    const int ready = ::poll(p, 2, timeout);
    if (ready < 0 && errno != EINTR) Fail("poll");
    if (p[1].revents) break;
    bool hangUp = false;
    if (p[0].revents & (POLLIN | POLLPRI)) {
      for (;;) {
        if (full() && !(p[0].revents & POLLPRI)) break;
        p[0].revents &= ~POLLPRI;
        const ssize_t n = ::read(master_, chunk.get(), 65536);
        if (n > 0 && chunk[0] != TIOCPKT_DATA) {
          // The program dropped its output: what waits here stands for
          // bytes still in its port, which a real line never carries.
          if (chunk[0] & TIOCPKT_FLUSHWRITE) {
            if (!waiting.empty())
              printer_.Note("output dropped by the sender: " + std::to_string(waiting.size()) + " bytes");
            waiting.clear();
            tcflush(master_, TCIFLUSH);
            if (held) WriteAll(master_, std::string(1, kXon));
            held = false;
          }
          continue;
        }
        if (n > 1) {
          if (!session) {
            session = std::make_unique<Session>(printer_, "serial port " + path_,
                                                [this](std::string_view b) { WriteAll(master_, b); });
            lineBps = -1;
            lastTake = Clock::now();
          }
          readLine();
          waiting.append(chunk.get() + 1, static_cast<size_t>(n - 1));
          continue;
        }
        if (n == 1) continue;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) break;
        hangUp = true;  // EIO: the program has closed the port
        break;
      }
    } else if (p[0].revents & (POLLHUP | POLLERR)) {
      hangUp = true;
    }

    if (session && !waiting.empty()) {
      if (!options_.pace || lineBps <= 0) {
        take(waiting.size());
      } else {
        // Ten bits a byte on the line: start, eight data bits, stop.
        const auto now = Clock::now();
        const double seconds = std::chrono::duration<double>(now - lastTake).count();
        const size_t allowed = static_cast<size_t>(seconds * lineBps / 10);
        if (allowed > 0) {
          take(std::min(allowed, waiting.size()));
          lastTake = now;
        }
        if (lineXon && !held && waiting.size() > kHighMark) {
          WriteAll(master_, std::string(1, kXoff));
          held = true;
          printer_.Note("XOFF: " + std::to_string(waiting.size()) + " bytes waiting");
        } else if (held && waiting.size() < kLowMark) {
          WriteAll(master_, std::string(1, kXon));
          held = false;
          printer_.Note("XON");
        }
      }
    }
    if (hangUp && session && !waiting.empty()) {
      // What was sent before the close is still on the line: it arrives
      // at the line's speed all the same.
      pollfd s{stop_[0], POLLIN, 0};
      if (::poll(&s, 1, 5) > 0) break;
      continue;
    }
    if (hangUp) {
      endJob();
      // Nobody has the port open: the master reports a hang-up at once
      // until someone does, so look only now and then.
      pollfd s{stop_[0], POLLIN, 0};
      if (::poll(&s, 1, static_cast<int>(kIdlePoll.count())) > 0) break;
    }
  }
  endJob();
}

// ---- file ----

void DecodeFile(VirtualPrinter& printer, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read " + path);
  Session session(printer, "file " + path);
  std::unique_ptr<char[]> chunk(new char[65536]);
  while (in) {
    in.read(chunk.get(), 65536);
    if (in.gcount() > 0) session.Feed(std::string_view(chunk.get(), static_cast<size_t>(in.gcount())));
  }
  session.End();
}

}  // namespace printset::vprinter
