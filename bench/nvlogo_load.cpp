// Loading a 4096 x 4096 24-bit bitmap, the largest picture the NV logo
// window accepts: the loader alone and the window's open click, which
// shows the picture and its "too large" message. Targets: under 100 ms of
// processor time, and a peak of memory taken during the call under twice
// the file's size, counted as bench/peak_memory.h counts it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QPushButton>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/application.h"
#include "bench/best_round.h"
#include "bench/bmp_header.h"
#include "bench/peak_memory.h"
#include "core/dialogs.h"
#include "nvlogo/bmp.h"
#include "tests/support/named.h"

using namespace printset;

namespace {
constexpr int kSide = 4096;
constexpr int kRounds = 5;
constexpr double kTargetMs = 100.0;
constexpr double kPeakTarget = 2.0;  // times the file's size

std::string g_file;
int64_t g_fileSize = 0;

// A photograph-like 24-bit file: every pixel a different colour.
void WriteLargeFile() {
  g_file = "/tmp/printset-bench-large-" + std::to_string(::getpid()) + ".bmp";
  const int stride = kSide * 3;
  const std::string header = BmpHeader(kSide, kSide, 24, {});
  FILE* f = std::fopen(g_file.c_str(), "wb");
  if (!f) return;
  std::fwrite(header.data(), 1, header.size(), f);
  std::string row(stride, '\0');
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < stride; ++x) row[x] = static_cast<char>(x * 7 + y * 13);
    std::fwrite(row.data(), 1, row.size(), f);
  }
  std::fclose(f);
  g_fileSize = 54 + int64_t{stride} * kSide;
}

void BM_LoadBmpFile(benchmark::State& state) {
  int64_t peak = 0;
  for (auto _ : state) {
    const PeakGrowth growth;
    Picture p = LoadBmpFile(g_file);
    peak = std::max(peak, growth.Bytes());
    if (p.width != kSide) state.SkipWithError("the picture did not load");
    benchmark::DoNotOptimize(p);
  }
  state.counters["peak_over_file"] = static_cast<double>(peak) / static_cast<double>(g_fileSize);
}

class SilentDialogs : public Dialogs {
 public:
  void ShowMessage(const std::string& text) override { messages += text; }
  void ShowError(const std::string& text) override { std::fprintf(stderr, "error: %s\n", text.c_str()); }
  std::optional<std::string> OpenFileName(const std::string&) override { return g_file; }
  std::string messages;
};

// The open click as the user makes it: the picture replaces the one shown.
void BM_WindowOpenClick(benchmark::State& state) {
  SilentDialogs dialogs;
  Dialogs* previous = SetDialogs(&dialogs);
  int64_t peak = 0;
  {
    Windows w{DeviceMap{}};
    QPushButton* open = Named<QPushButton>(*w.nvf, "BitBtn1");
    open->click();  // the large picture in place, as after a first open
    for (auto _ : state) {
      const PeakGrowth growth;
      open->click();
      peak = std::max(peak, growth.Bytes());
    }
    if (w.nvf->ImagePicture().width != kSide || dialogs.messages.empty())
      state.SkipWithError("the picture or its message is missing");
  }
  SetDialogs(previous);
  state.counters["peak_over_file"] = static_cast<double>(peak) / static_cast<double>(g_fileSize);
}

void Setup(benchmark::internal::Benchmark* b) {
  Rounds(b, kRounds)->Unit(benchmark::kMillisecond)->Iterations(3);
}
BENCHMARK(BM_LoadBmpFile)->Name("LoadBmpFile")->Apply(Setup);
BENCHMARK(BM_WindowOpenClick)->Name("WindowOpenClick")->Apply(Setup);
}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  WriteLargeFile();
  BestRoundReporter reporter;
  RunBenchmarks(&argc, argv, reporter);
  std::remove(g_file.c_str());

  for (const char* name : {"LoadBmpFile", "WindowOpenClick"}) {
    const double ms = reporter.Seconds(name) * 1e3;
    const double peak = reporter.Counter(name, "peak_over_file");
    reporter.Check(ms < kTargetMs, "%s of %d x %d, 24 bits: %.1f ms, target under %.0f ms", name, kSide,
                   kSide, ms, kTargetMs);
    reporter.Check(peak < kPeakTarget,
                   "%s: peak memory growth %.2f x the file's %lld bytes, target under %.0f x", name, peak,
                   static_cast<long long>(g_fileSize), kPeakTarget);
  }
  return reporter.Failed() ? 1 : 0;
}
