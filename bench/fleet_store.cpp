// The fleet store's costs to apply, side by side in one run: a line's
// record written to a store file (its own transaction, in the log) against
// the same record in a store held in memory; the lookup that tells a line
// the printer already has, in a store of 100 000 lines; and opening that
// store (checked whole before anything is sent) against opening an empty
// one. Targets: a record costs under a tenth of the pauses that the
// smallest network send alone asks for (after connecting and after the
// last byte), so that the store adds under 10 % to a line; a lookup under
// a millisecond; and the open of the large store, whose check reads every
// page, under 200 ms of processor time: little beside a run that asks a
// thousand printers for their identity, each with its pauses.
#include "store/fleet_store.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/best_round.h"
#include "core/sha256.h"
#include "link/timeouts.h"

using namespace printset;

namespace {
constexpr int kRounds = 5;
constexpr int kLargeLines = 100000;
constexpr int kLargePrinters = 1000;
constexpr double kLookupTargetMs = 1.0;
constexpr double kOpenTargetMs = 200.0;
const double kRecordTargetMs =
    0.1 * static_cast<double>((timeouts::kNetAfterConnect + timeouts::kNetAfterSend).count());

std::filesystem::path g_dir;

AppliedLine Line(int printer, int n) {
  AppliedLine l;
  l.printer = {KeyKind::Serial, "TM" + std::to_string(printer)};
  l.name = "till-" + std::to_string(printer);
  l.target = "127.0.0.1:" + std::to_string(9100 + printer);
  l.digest = Sha256Hex("line " + std::to_string(n));
  l.setting = "setting " + std::to_string(n % 5);
  l.action = "density";
  l.profile = "/etc/printset/shop.profile";
  l.line = n % 5 + 1;
  l.outcome = LineOutcome::Confirmed;
  l.nvWrite = n % 5 == 0;
  return l;
}

std::string LargeStore() { return (g_dir / "large.db").string(); }

// 100 000 lines over a thousand printers, a hundred each.
void MakeLargeStore() {
  FleetStore store(LargeStore());
  for (int n = 0; n < kLargeLines; ++n) store.Record(Line(n % kLargePrinters, n));
}

void BM_RecordLine(benchmark::State& state, bool file) {
  const std::string path = file ? (g_dir / "record.db").string() : ":memory:";
  std::filesystem::remove(path);
  FleetStore store(path);
  int n = 0;
  for (auto _ : state) {
    store.Record(Line(n % 200, n));
    ++n;
  }
}

void BM_Has(benchmark::State& state) {
  FleetStore store(LargeStore());
  int n = 0;
  for (auto _ : state) {
    const AppliedLine l = Line(n % kLargePrinters, n);
    benchmark::DoNotOptimize(store.Has(l.printer, l.digest, l.setting));
    n = (n + 7919) % kLargeLines;
  }
}

void BM_Open(benchmark::State& state, bool large) {
  const std::string path = large ? LargeStore() : (g_dir / "empty.db").string();
  for (auto _ : state) {
    FleetStore store(path);
    benchmark::DoNotOptimize(&store);
  }
}

BENCHMARK_CAPTURE(BM_RecordLine, file, true)->Name("RecordLine/file")->Apply([](auto* b) {
  Rounds(b, kRounds)->Unit(benchmark::kMicrosecond);
});
BENCHMARK_CAPTURE(BM_RecordLine, memory, false)->Name("RecordLine/memory")->Apply([](auto* b) {
  Rounds(b, kRounds)->Unit(benchmark::kMicrosecond);
});
BENCHMARK(BM_Has)->Name("Has")->Apply([](auto* b) { Rounds(b, kRounds)->Unit(benchmark::kMicrosecond); });
BENCHMARK_CAPTURE(BM_Open, large, true)->Name("Open/large")->Apply([](auto* b) {
  Rounds(b, kRounds)->Unit(benchmark::kMillisecond)->Iterations(5);
});
BENCHMARK_CAPTURE(BM_Open, empty, false)->Name("Open/empty")->Apply([](auto* b) {
  Rounds(b, kRounds)->Unit(benchmark::kMillisecond)->Iterations(5);
});
}  // namespace

int main(int argc, char** argv) {
  // On the disk, as a user's state folder is, rather than a memory file
  // system /tmp may be.
  std::string pattern = "/var/tmp/printset-bench-store-XXXXXX";
  if (!mkdtemp(pattern.data())) return 1;
  g_dir = pattern;
  MakeLargeStore();
  BestRoundReporter reporter;
  RunBenchmarks(&argc, argv, reporter);
  std::filesystem::remove_all(g_dir);

  const double file = reporter.Seconds("RecordLine/file") * 1e3,
               memory = reporter.Seconds("RecordLine/memory") * 1e3;
  const double fileReal = reporter.RealSeconds("RecordLine/file") * 1e3;
  reporter.Check(
      fileReal < kRecordTargetMs,
      "a line's record in a store file: %.3f ms (%.3f ms of processor time; in memory %.3f ms, %.1f x "
      "less), target under %.2f ms, a tenth of a network send's pauses",
      fileReal, file, memory, file / memory, kRecordTargetMs);
  const double has = reporter.RealSeconds("Has") * 1e3;
  reporter.Check(has < kLookupTargetMs,
                 "does the printer have this line, in %d lines: %.3f ms, target under %.1f ms", kLargeLines,
                 has, kLookupTargetMs);
  const double large = reporter.Seconds("Open/large") * 1e3, empty = reporter.Seconds("Open/empty") * 1e3;
  reporter.Check(
      large < kOpenTargetMs,
      "opening a store of %d lines: %.1f ms of processor time (an empty one %.2f ms), target under "
      "%.0f ms",
      kLargeLines, large, empty, kOpenTargetMs);
  return reporter.Failed() ? 1 : 0;
}
