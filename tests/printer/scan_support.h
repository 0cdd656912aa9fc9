#pragma once
// What the scanning tests share: whether this run is inside the private
// network namespace of scripts/isolated, the only place a scan may run, and
// a port that takes connections and answers nothing.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace vptest {

inline bool Isolated() {
  const char* isolated = std::getenv("PRINTSET_ISOLATED");
  return isolated && std::string(isolated) == "1";
}

// Listens on address:9100 and never accepts: the kernel completes the
// connections, nobody answers.
class SilentPort {
 public:
  explicit SilentPort(const char* address) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    const int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(9100);
    ::inet_pton(AF_INET, address, &at.sin_addr);
    ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 && ::listen(fd_, 16) == 0;
  }
  ~SilentPort() { ::close(fd_); }
  SilentPort(const SilentPort&) = delete;
  SilentPort& operator=(const SilentPort&) = delete;
  bool Ok() const { return ok_; }

 private:
  int fd_;
  bool ok_ = false;
};

}  // namespace vptest
