#pragma once
// Where the bytes come from: a TCP port, a pseudo-terminal that stands in
// for a serial port, or a captured file. Each endpoint reads on a thread
// of its own and feeds the one printer; jobs on one endpoint follow each
// other, each with its own session. TCP is in tcp_endpoint.cpp, the
// pseudo-terminal in pty_endpoint.cpp, the file and what they share in
// endpoints.cpp.
#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "printer/virtual_printer.h"

namespace printset::vprinter {

// "127.0.0.1:9100" → address and port; false when it does not read so.
bool ParseListenAddress(const std::string& text, std::string& address, int& port);

// A TCP socket listening on an address before an endpoint serves it: the
// port it got is known before the printer behind it is made.
class TcpListener {
 public:
  // Listens at once; port 0 takes a free one. Raises std::runtime_error.
  TcpListener(const std::string& address, int port);
  ~TcpListener();
  TcpListener(TcpListener&& other) noexcept;
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;
  TcpListener& operator=(TcpListener&&) = delete;

  int Port() const { return port_; }
  const std::string& Address() const { return address_; }
  // "127.0.0.10:9100"
  std::string Name() const { return address_ + ":" + std::to_string(port_); }
  // The socket, which the caller closes from now on.
  int Release();

  // Connections the listener holds before they are taken.
  static constexpr int kBacklog = 128;

 private:
  std::string address_;
  int port_ = 0;
  int fd_ = -1;
};

// Each connection is taken at once and read on a thread of its own, so a
// burst of clients never waits to connect; the jobs print one at a time,
// whole, in the order they connected. A connection waiting its turn is
// read into memory up to a limit, then left to wait in the socket.
class TcpEndpoint {
 public:
  // Listens at once; port 0 takes a free one. Raises std::runtime_error.
  TcpEndpoint(VirtualPrinter& printer, const std::string& address, int port);
  // Serves a socket already listening.
  TcpEndpoint(VirtualPrinter& printer, TcpListener listener);
  ~TcpEndpoint();
  TcpEndpoint(const TcpEndpoint&) = delete;
  TcpEndpoint& operator=(const TcpEndpoint&) = delete;

  int Port() const { return port_; }
  const std::string& Address() const { return address_; }
  // Connections ended so far.
  int Jobs() const { return jobs_.load(); }

  static constexpr int kBacklog = TcpListener::kBacklog;
  // What a connection waiting its turn is read ahead, at most.
  static constexpr size_t kReadAhead = size_t{1} << 20;

 private:
  struct Connection;
  void Run();
  void Serve(Connection& c);
  // Waits for the connection's turn at the printer, reading ahead
  // meanwhile; false when the endpoint stops first.
  bool WaitTurn(Connection& c);
  void EndTurn();

  VirtualPrinter& printer_;
  std::string address_;
  int port_ = 0;
  int listener_ = -1;
  int stop_[2] = {-1, -1};
  std::atomic<int> jobs_{0};
  std::thread thread_;
  // The turns: whether a job prints, and who waits, in connection order.
  std::mutex turnMutex_;
  bool printing_ = false;
  std::deque<Connection*> waiting_;
};

struct PtyOptions {
  // Take the bytes no faster than the line speed the port is set to, and
  // hold the sender with XOFF while more than a buffer's worth waits.
  bool pace = false;
};

class PtyEndpoint {
 public:
  // Creates the pseudo-terminal. Raises std::runtime_error.
  PtyEndpoint(VirtualPrinter& printer, PtyOptions options = {});
  ~PtyEndpoint();
  PtyEndpoint(const PtyEndpoint&) = delete;
  PtyEndpoint& operator=(const PtyEndpoint&) = delete;

  // The path a program opens as its serial port.
  const std::string& Path() const { return path_; }
  // Jobs ended so far: each runs from an open of the port to its close.
  int Jobs() const { return jobs_.load(); }

 private:
  // The reading thread's work (pty_endpoint.cpp).
  class Reader;
  void Run();

  VirtualPrinter& printer_;
  PtyOptions options_;
  std::string path_;
  int master_ = -1;
  int stop_[2] = {-1, -1};
  std::atomic<int> jobs_{0};
  std::thread thread_;
};

// The bytes of a file as one job. Raises std::runtime_error when the file
// cannot be read.
void DecodeFile(VirtualPrinter& printer, const std::string& path);

}  // namespace printset::vprinter
