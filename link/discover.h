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

// The addresses of every subnet, in the order given, and how many the
// subnets hold together; nothing, with `error` set, at the first that is
// not a subnet.
struct ScanTargets {
  std::vector<uint32_t> addresses;
  uint64_t size = 0;
};
std::optional<ScanTargets> SubnetsAddresses(const std::vector<std::string>& subnets, std::string& error);

struct ScanOptions {
  int tcpPort = 9100;
  int parallel = 256;
  std::chrono::milliseconds connectTimeout{500};
  // How long the printer may take over its answers, each and all.
  std::chrono::milliseconds answerWait{300};
  std::chrono::milliseconds identityTotal{600};
  std::chrono::milliseconds statusTotal{600};
};

struct FoundPrinter {
  uint32_t address = 0;
  int tcpPort = 9100;
  bool answered = false;  // false: the port is open but nothing answered GS I or DLE EOT
  PrinterIdentity identity;
  PrinterStatus status;
};

// Connects to every address, many at a time; asks each open port GS I and
// DLE EOT on that connection. `progress(done, total)` after each address.
// A cancel of `cancel` ends the scan early with what was found. Sorted by
// address.
std::vector<FoundPrinter> ScanForPrinters(const std::vector<uint32_t>& addresses, const ScanOptions& options,
                                          Transfer& cancel,
                                          const std::function<void(size_t, size_t)>& progress = {});

// What the command line and the Find dialog show of a found printer: an
// identity value or "-" where it went unanswered, and the line of an open
// port that answered nothing ("port 9100 open, no printer answer").
std::string FoundValue(const std::optional<std::string>& value);
std::string NoPrinterAnswerText(int tcpPort);

}  // namespace printset
