// The virtual printer decoding and printing a 2 MB capture of what
// printset sends most: NV logo downloads and prints, and test pages.
// Over 200 ms makes the program fail.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "nvlogo/conversion.h"
#include "nvlogo/geometry.h"
#include "nvlogo/nvcommands.h"
#include "nvlogo/raster.h"
#include "printer/decoder.h"
#include "printer/model.h"

using namespace printset;

using namespace printset::vprinter;

namespace {
constexpr double kTargetMs = 200.0;
constexpr size_t kCaptureBytes = size_t{2} << 20;

// A logo-sized picture with stripes in several inks.
Picture Logo(int w, int h) {
  Picture p{w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h)};
  const uint32_t inks[] = {0x000000, 0xFFFFFF, 0x0000FF, 0xFF0000};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.pixels[static_cast<size_t>(y) * w + x] = inks[(x / 3 + y / 5) % 4];
  return p;
}

std::string Capture() {
  const Picture logo = Logo(400, 120);
  const ClientArea area{750, 539, 272, 40};
  const RasterGeometry nv = ComputeGeometry(logo.width, logo.height + 1);
  const ByteString download = NvLogoDownload(nv, ConvertPicture(logo, area, RasterPath::NvLogoDownload));
  const RasterGeometry tp = ComputeGeometry(logo.width, logo.height);
  const ByteString page = TestPage(
      TestPageImagePart(tp.xBytes, logo.height, ConvertPicture(logo, area, RasterPath::TestPage)), 1);
  std::string out;
  for (int i = 1; out.size() < kCaptureBytes; ++i) {
    out += download;
    for (int mode = 0; mode < 4; ++mode) out += NvLogoPrint(mode);
    out += TestPageCopy(i, page);
    out += TestPageCopy(i + 1, page);
  }
  return out;
}

void BM_DecodeAndPrint2MB(benchmark::State& state) {
  const std::string capture = Capture();
  size_t events = 0;
  for (auto _ : state) {
    Model model(576);
    Decoder d;
    events = 0;
    auto sink = [&](const Event& e) {
      ++events;
      model.Apply(e);
    };
    // In the pieces a socket hands over.
    for (size_t at = 0; at < capture.size(); at += 65536)
      d.Feed(std::string_view(capture).substr(at, 65536), sink);
    d.Finish(sink);
    benchmark::DoNotOptimize(model.paper().Height());
  }
  state.counters["MB"] = static_cast<double>(capture.size()) / (1 << 20);
  state.counters["events"] = static_cast<double>(events);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * capture.size()));
}
BENCHMARK(BM_DecodeAndPrint2MB)->Unit(benchmark::kMillisecond);

class TargetReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred) {
        missed = true;
        continue;
      }
      if (r.run_type == Run::RT_Aggregate && r.aggregate_unit == benchmark::StatisticUnit::kPercentage)
        continue;
      const double ms = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e3;
      if (ms > kTargetMs) {
        std::fprintf(stderr, "%s: %.2f ms, over the %.0f ms target\n", r.benchmark_name().c_str(), ms,
                     kTargetMs);
        missed = true;
      }
    }
  }
  bool missed = false;
};
}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TargetReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return reporter.missed ? 1 : 0;
}
