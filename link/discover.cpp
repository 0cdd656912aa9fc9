#include "link/discover.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <mutex>
#include <thread>

#include "core/file_descriptor.h"
#include "link/address.h"
#include "link/connection.h"
#include "link/status_text.h"

namespace printset {

namespace {
using Clock = std::chrono::steady_clock;

// A connection already made by the scan: the queries write and read on it.
class ScanConnection : public Connection {
 public:
  ScanConnection(FileDescriptor fd, std::string target)
      : Connection({"network", std::move(target), 0}), fd_(std::move(fd)) {}
  void Open(Transfer&) override {}
  void Write(const ByteString& bytes, Transfer& transfer) override {
    size_t at = 0;
    while (at < bytes.size()) {
      const ssize_t n = ::send(fd_.Get(), bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) {
        pollfd p{fd_.Get(), POLLOUT, 0};
        ::poll(&p, 1, 100);
        transfer.CheckCancelled();
        continue;
      }
      if (n <= 0) throw AppError("the port closed");
      at += static_cast<size_t>(n);
    }
  }
  ByteString Read(size_t count, std::chrono::milliseconds timeout, Transfer& transfer) override {
    const auto end = Clock::now() + timeout;
    ByteString out;
    while (out.size() < count) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
      pollfd p{fd_.Get(), POLLIN, 0};
      const int ready = ::poll(&p, 1, static_cast<int>(std::clamp<int64_t>(left.count(), 0, 100)));
      transfer.CheckCancelled();
      if (ready > 0) {
        char buffer[256];
        const ssize_t n = ::recv(fd_.Get(), buffer, std::min(sizeof buffer, count - out.size()), 0);
        if (n <= 0) break;
        out.append(buffer, static_cast<size_t>(n));
        continue;
      }
      if (left.count() <= 0) break;
    }
    return out;
  }
  void Close(Transfer&) override { fd_.Reset(); }
  void Drop(Transfer&) noexcept override { fd_.Reset(); }

 private:
  FileDescriptor fd_;
};

// A connection to the port within the time-out, or none.
FileDescriptor Connect(uint32_t address, int port, std::chrono::milliseconds timeout, Transfer& cancel) {
  FileDescriptor fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (fd.Get() < 0) return {};
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(address);
  if (::connect(fd.Get(), reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) return fd;
  if (errno != EINPROGRESS) return {};
  const auto end = Clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    if (left.count() <= 0 || cancel.Cancelled()) return {};
    pollfd p{fd.Get(), POLLOUT, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left.count(), 100)));
    if (ready < 0 && errno != EINTR) return {};
    if (ready <= 0) continue;
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd.Get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) return {};
    return fd;
  }
}
}  // namespace

std::string AddressText(uint32_t address) {
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
         std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

uint64_t SubnetSize(const std::string& cidr) {
  const size_t slash = cidr.find('/');
  if (slash == std::string::npos) return 1;
  const std::string bits = cidr.substr(slash + 1);
  if (bits.empty() || bits.size() > 2 || bits.find_first_not_of("0123456789") != std::string::npos) return 0;
  const int n = std::stoi(bits);
  return n > 32 ? 0 : uint64_t{1} << (32 - n);
}

std::vector<std::string> SubnetWords(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : text + ' ') {
    if (c == ',' || std::isspace(static_cast<unsigned char>(c))) {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

std::optional<ScanTargets> SubnetsAddresses(const std::vector<std::string>& subnets, std::string& error) {
  ScanTargets targets;
  for (const std::string& subnet : subnets) {
    const auto some = SubnetAddresses(subnet, error);
    if (!some) return std::nullopt;
    targets.size += SubnetSize(subnet);
    targets.addresses.insert(targets.addresses.end(), some->begin(), some->end());
  }
  return targets;
}

std::string FoundValue(const std::optional<std::string>& value) {
  return value && !value->empty() ? *value : "-";
}

std::string NoPrinterAnswerText(int tcpPort) {
  return "port " + std::to_string(tcpPort) + " open, no printer answer";
}

std::optional<std::vector<uint32_t>> SubnetAddresses(const std::string& cidr, std::string& error) {
  const size_t slash = cidr.find('/');
  const std::string address = cidr.substr(0, slash);
  const uint64_t size = SubnetSize(cidr);
  if (!IsIPv4(address) || size == 0) {
    error = "'" + cidr + "' is not a subnet (A.B.C.D/N, N from 0 to 32)";
    return std::nullopt;
  }
  in_addr parsed{};
  ::inet_pton(AF_INET, address.c_str(), &parsed);
  const uint32_t first = ntohl(parsed.s_addr) & static_cast<uint32_t>(~(size - 1));
  std::vector<uint32_t> addresses;
  // The network and broadcast addresses name no host.
  const uint64_t skip = size >= 4 ? 1 : 0;
  for (uint64_t i = skip; i < size - skip; ++i) addresses.push_back(first + static_cast<uint32_t>(i));
  return addresses;
}

std::vector<FoundPrinter> ScanForPrinters(const std::vector<uint32_t>& addresses, const ScanOptions& options,
                                          Transfer& cancel,
                                          const std::function<void(size_t, size_t)>& progress) {
  std::vector<FoundPrinter> found;
  std::mutex mutex;
  std::atomic<size_t> next{0}, done{0};
  const auto work = [&] {
    for (size_t i; (i = next++) < addresses.size() && !cancel.Cancelled();) {
      FileDescriptor fd = Connect(addresses[i], options.tcpPort, options.connectTimeout, cancel);
      if (fd.Get() >= 0) {
        FoundPrinter printer;
        printer.address = addresses[i];
        printer.tcpPort = options.tcpPort;
        ScanConnection connection(std::move(fd),
                                  AddressText(addresses[i]) + ":" + std::to_string(options.tcpPort));
        // The queries wait on the scan's own transfer, so that a cancel
        // ends them too and not only the connects still to come.
        bool cutShort = false;
        try {
          printer.identity = QueryIdentity(connection, cancel, {options.answerWait, options.identityTotal});
          printer.status = QueryStatus(connection, cancel, {options.answerWait, options.statusTotal});
          printer.answered = AnyAnswer(printer.identity) || printer.status.Answered();
        } catch (const ESendCancelled&) {
          // Not asked to the end: neither a printer nor a silent port.
          cutShort = true;
        } catch (const std::exception&) {
          // A port that closes on the first query is open but no printer.
        }
        if (!cutShort) {
          std::lock_guard lock(mutex);
          found.push_back(std::move(printer));
        }
      }
      const size_t now = ++done;
      if (progress) {
        std::lock_guard lock(mutex);
        progress(now, addresses.size());
      }
    }
  };
  const size_t threads = std::clamp<size_t>(static_cast<size_t>(std::max(options.parallel, 1)), 1,
                                            std::max<size_t>(addresses.size(), 1));
  std::vector<std::thread> pool;
  for (size_t t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  std::sort(found.begin(), found.end(),
            [](const FoundPrinter& a, const FoundPrinter& b) { return a.address < b.address; });
  return found;
}

}  // namespace printset
