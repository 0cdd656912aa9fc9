#pragma once
// Finding printers: which addresses of the subnets given answer on the
// printer's raw print port, and what each says it is. A scan is a
// deliberate act: only the command line's discover and the windows' Find
// dialog start one, and only over the subnets the user gave.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "link/printer_status.h"
#include "link/transfer.h"

namespace printset {

// The addresses of "A.B.C.D/N", in order: for N up to 30 without the
// network and broadcast addresses, as hosts are numbered. Nothing, with
// `error` set, for a text that is not a subnet.
std::optional<std::vector<uint32_t>> SubnetAddresses(const std::string& cidr, std::string& error);
// How many addresses the subnet holds (its size, before the two go).
uint64_t SubnetSize(const std::string& cidr);
std::string AddressText(uint32_t address);

// More than this many addresses is somebody's whole network: the command
// line scans it only with --large, the Find dialog not at all.
inline constexpr uint64_t kLargeScan = 4096;

// The words of a list of subnets as a person types it: separated by
// spaces, commas or both.
std::vector<std::string> SubnetWords(const std::string& text);

// How many addresses the subnets hold together, counted before any is
// listed; nothing, with `error` set, at the first that is not a subnet.
std::optional<uint64_t> SubnetsSize(const std::vector<std::string>& subnets, std::string& error);

// The addresses of every subnet, in the order given, each once however the
// subnets overlap, and how many the subnets hold together; nothing, with
// `error` set, at the first that is not a subnet.
struct ScanTargets {
  std::vector<uint32_t> addresses;
  uint64_t size = 0;
};
std::optional<ScanTargets> SubnetsAddresses(const std::vector<std::string>& subnets, std::string& error);

struct ScanOptions {
  int tcpPort = 9100;
  int parallel = 256;
  std::chrono::milliseconds connectTimeout{500};
  // How long a printer may take over its answers.
  AnswerWindows answers;
};

// A scan holds one descriptor per connection at once: raises this
// process's soft limit to what `parallel` needs, up to the hard limit, and
// returns how many may run at once, with `note` saying so when that is
// fewer than asked.
int FitParallel(int parallel, std::string& note);

struct FoundPrinter {
  uint32_t address = 0;
  int tcpPort = 9100;
  bool answered = false;  // false: the port is open but nothing answered GS I or DLE EOT
  PrinterIdentity identity;
  PrinterStatus status;
};

struct ScanResult {
  std::vector<FoundPrinter> found;  // sorted by address
  size_t scanned = 0;               // addresses looked at to the end
  // Why the scan stopped short on this machine's side ("cannot open a
  // socket: Too many open files"): the list then says nothing of the rest.
  std::string localError;
  bool Complete(size_t total) const { return scanned == total && localError.empty(); }
};

// Connects to every address, many at a time; asks each open port DLE EOT
// and GS I on that connection. `progress(done, total)` after each address.
// A cancel of `cancel` ends the scan early with what was found; so does a
// failure of this machine (out of descriptors), which a closed port must
// never be taken for.
ScanResult ScanForPrinters(const std::vector<uint32_t>& addresses, const ScanOptions& options,
                           Transfer& cancel, const std::function<void(size_t, size_t)>& progress = {});

// What the command line and the Find dialog show of a found printer: an
// identity value or "-" where it went unanswered, and the line of an open
// port that answered nothing ("port 9100 open, no printer answer").
std::string FoundValue(const std::optional<std::string>& value);
std::string NoPrinterAnswerText(int tcpPort);

}  // namespace printset
