/*
 * Turns typed subnet lists into address lists and scans them. SubnetWords splits the text, and
 * SubnetsSize and SubnetsAddresses check each word through SubnetSize and SubnetAddresses.
 * ScanForPrinters connects to each address on a worker pool and queries each open port for status
 * and identity over a ScanConnection that wraps the already connected client. Results gather under
 * one mutex. FitParallel sizes the pool to the descriptor limit.
 */
#include "link/discover.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <mutex>
#include <unordered_set>

#include "link/address.h"
#include "link/connection.h"
#include "link/shell_text.h"
#include "link/status_text.h"
#include "link/tcp_client.h"
#include "link/worker_pool.h"

namespace printset {

namespace {
using Clock = std::chrono::steady_clock;

// A connection already made by the scan: the queries write and read on it.
class ScanConnection : public Connection {
 public:
  // Wraps a client the scan worker has already connected, so Open has nothing to do.
  ScanConnection(TcpClient& client, std::string target)
      : Connection({"network", std::move(target), 0}), client_(client) {}
  void Open(Transfer&) override {}
  void Write(const ByteString& bytes, Transfer& transfer) override {
    transfer.CheckCancelled();
    // A few bytes of queries: a port that does not take them is no printer.
    if (client_.Send(bytes.data(), bytes.size(), kQueryStall, nullptr) != 0)
      throw AppError("the port closed");
  }
  ByteString Read(size_t count, std::chrono::milliseconds timeout, Transfer& transfer) override {
    // One deadline covers the whole read: each partial Read waits only for what is left of
    // `timeout`, and a zero return ends the loop with the bytes received so far.
    const auto end = Clock::now() + timeout;
    ByteString out(count, '\0');
    size_t got = 0;
    while (got < count) {
      const size_t n = client_.Read(out.data() + got, count - got, end, &transfer);
      if (n == 0) break;
      got += n;
    }
    out.resize(got);
    return out;
  }
  void Close(Transfer&) override { client_.Close(); }
  // Resets rather than closes the client, and must not throw.
  void Drop(Transfer&) noexcept override { client_.Reset(); }

 private:
  static constexpr std::chrono::milliseconds kQueryStall{2000};
  TcpClient& client_;
};
}  // namespace

std::string AddressText(uint32_t address) {
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
         std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

uint64_t SubnetSize(const std::string& cidr) {
  const size_t slash = cidr.find('/');
  // A bare address counts as one.
  if (slash == std::string::npos) return 1;
  const std::string bits = cidr.substr(slash + 1);
  // Only one or two digits are accepted, so "/", "/x" and "/100" give 0, which callers treat as
  // not a subnet; "/24" gives 256 and "/0" gives 2^32.
  if (bits.empty() || bits.size() > 2 || bits.find_first_not_of("0123456789") != std::string::npos) return 0;
  const int n = std::stoi(bits);
  return n > 32 ? 0 : uint64_t{1} << (32 - n);
}

std::vector<std::string> SubnetWords(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  // The appended space flushes the last word; runs of separators give no empty words, so "a, b"
  // yields a and b.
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

std::optional<uint64_t> SubnetsSize(const std::vector<std::string>& subnets, std::string& error) {
  uint64_t size = 0;
  for (const std::string& subnet : subnets) {
    // The address part is checked here because SubnetSize looks only at the prefix length.
    if (!IsIPv4(subnet.substr(0, subnet.find('/'))) || SubnetSize(subnet) == 0) {
      error = "'" + subnet + "' is not a subnet (A.B.C.D/N, N from 0 to 32)";
      return std::nullopt;
    }
    // Overlapping subnets are counted twice, so this is a size before duplicates go.
    size += SubnetSize(subnet);
  }
  return size;
}

std::optional<ScanTargets> SubnetsAddresses(const std::vector<std::string>& subnets, std::string& error) {
  ScanTargets targets;
  std::unordered_set<uint32_t> seen;
  for (const std::string& subnet : subnets) {
    const auto some = SubnetAddresses(subnet, error);
    if (!some) return std::nullopt;
    targets.size += SubnetSize(subnet);
    // Overlapping subnets name an address twice; a printer is asked once.
    for (const uint32_t address : *some)
      if (subnets.size() == 1 || seen.insert(address).second) targets.addresses.push_back(address);
  }
  return targets;
}

int FitParallel(int parallel, std::string& note) {
  // Descriptors beside the scan's own: standard streams, the libraries'.
  constexpr rlim_t kReserve = 64;
  // The 64 reserve is added to the request: --parallel 256 wants 320 descriptors.
  const rlim_t wanted = static_cast<rlim_t>(std::max(parallel, 1)) + kReserve;
  rlimit limit{};
  // When the limits cannot be read, the request comes back unchanged and no note is set.
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return parallel;
  if (limit.rlim_cur < wanted) {
    rlimit raised = limit;
    // The soft limit may rise only to the hard one; an unlimited hard limit lets it reach exactly
    // what is wanted.
    raised.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  if (limit.rlim_cur >= wanted) return parallel;
  // Otherwise as many fit as the reserve leaves room for: a hard limit of 200 gives 136 at a time,
  // and a limit of 65 or less gives 1.
  const int fits = limit.rlim_cur > kReserve + 1 ? static_cast<int>(limit.rlim_cur - kReserve) : 1;
  note = "--parallel " + std::to_string(parallel) + " needs " + std::to_string(wanted) +
         " open files and this process may have " + std::to_string(limit.rlim_cur) +
         " (ulimit -n; the hard limit is " +
         (limit.rlim_max == RLIM_INFINITY ? std::string("unlimited") : std::to_string(limit.rlim_max)) +
         "): scanning " + std::to_string(fits) + " at a time";
  return fits;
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

ScanResult ScanForPrinters(const std::vector<uint32_t>& addresses, const ScanOptions& options,
                           Transfer& cancel, const std::function<void(size_t, size_t)>& progress) {
  ScanResult result;
  std::mutex mutex;
  size_t done = 0;
  std::atomic<bool> stop{false};
  // Workers finish in any order, hence the sort at the end; `done` and `result` change only under
  // `mutex`.
  RunPool(addresses.size(), options.parallel, [&](size_t i) {
    // Addresses skipped after a stop or cancel are not counted, so scanned falls short of the
    // total and Complete is false.
    if (stop || cancel.Cancelled()) return;
    const std::string target = AddressText(addresses[i]) + ":" + std::to_string(options.tcpPort);
    TcpClient client;
    int err = 0;
    try {
      err = client.Connect(addresses[i], options.tcpPort, options.connectTimeout, &cancel);
    } catch (const ESendCancelled&) {
      return;
    }
    // A local failure sets stop, so other workers return at their next start; only the first such
    // message is kept.
    if (IsLocalError(err)) {
      // Not a closed port: this machine could not look, here or further on.
      std::lock_guard lock(mutex);
      if (result.localError.empty())
        result.localError = SystemFailureText("cannot connect to " + target, err);
      stop = true;
      return;
    }
    // A refused or timed-out connect leaves found empty, but the address still counts as scanned.
    std::optional<FoundPrinter> found;
    if (err == 0) {
      FoundPrinter printer;
      printer.address = addresses[i];
      printer.tcpPort = options.tcpPort;
      ScanConnection connection(client, target);
      // The queries wait on the scan's own transfer, so that a cancel ends
      // them too and not only the connects to come.
      try {
        AnswerClock clock(options.answers);
        printer.status = QueryStatus(connection, cancel, clock);
        printer.identity = QueryIdentity(connection, cancel, clock);
        printer.answered = AnyAnswer(printer.identity) || printer.status.Answered();
      } catch (const ESendCancelled&) {
        // Not asked to the end: neither a printer nor a silent port.
        return;
      } catch (const std::exception&) {
        // A port that closes on the first query is open but no printer.
      }
      // Also reached after a failed query: the port is still listed, and answered stays false
      // because it is set only after both queries.
      client.Close();
      found = std::move(printer);
    }
    std::lock_guard lock(mutex);
    if (found) result.found.push_back(std::move(*found));
    result.scanned = ++done;
    // progress runs under the mutex, so calls never overlap and done rises by one each time.
    if (progress) progress(done, addresses.size());
  });
  std::sort(result.found.begin(), result.found.end(),
            [](const FoundPrinter& a, const FoundPrinter& b) { return a.address < b.address; });
  return result;
}

}  // namespace printset
