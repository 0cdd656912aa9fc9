#pragma once
// What a monitor serves: the fleet as Prometheus's text exposition, and as
// a small page of the printers for a person.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/fleet_poll.h"

namespace printset {

// The monitor's own facts beside the printers'.
struct MonitorFacts {
  std::chrono::system_clock::time_point started{};
  uint64_t reloads = 0;
  std::chrono::milliseconds interval{60000};
};

// The text format, version 0.0.4: one family per metric with its HELP and
// TYPE, every printer's series labelled with its name and target.
std::string MetricsText(const std::vector<PolledPrinter>& printers, const MonitorFacts& facts);
inline constexpr const char* kMetricsContentType = "text/plain; version=0.0.4; charset=utf-8";

// A page with the table of printers, the ones that need a hand first.
std::string StatusPage(const std::vector<PolledPrinter>& printers, const MonitorFacts& facts);

// A label value with \, " and line ends escaped as the format wants.
std::string LabelValue(const std::string& text);

}  // namespace printset
