// The NV logo window's conversions against the plainest loop that gives
// the same bytes, in the same run: the column scan of the download and the
// row scan of the test page at three picture sizes, the download through
// the engine as a click runs it (the picture handed over shared, the row's
// builder, the plan) against the bare conversion, and the whole download
// click on the real window. Targets: within 1.5 times the plain loop at the
// two larger sizes, under 0.1 ms at 64 x 64, the engine within 1.2 times
// the bare conversion, the click under 20 ms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QPushButton>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "actions/action.h"
#include "actions/picture_files.h"
#include "app/application.h"
#include "bench/best_round.h"
#include "bench/bmp_header.h"
#include "bench/silent_dialogs.h"
#include "core/dialogs.h"
#include "engine/run.h"
#include "nvlogo/conversion.h"
#include "tests/support/named.h"
#include "widgets/combobox.h"

using namespace printset;

namespace {
constexpr int kRounds = 5;
constexpr double kRatioTarget = 1.5;
constexpr double kEngineRatioTarget = 1.2;
constexpr double kSmallTargetMs = 0.1;
constexpr double kClickTargetMs = 20.0;
// Both larger sizes reach the size limit with the download's extra row.
const int kSizes[][2] = {{64, 64}, {704, 567}, {1992, 199}};

// Stripes and a diagonal in several colours, so that neither the dot test
// nor the packing sees a uniform picture.
Picture TestPicture(int width, int height) {
  Picture p{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
  const uint32_t inks[] = {0x000000, 0xFFFFFF, 0x0000FF, 0xFF0000, 0x7F7F7F, 0x808080};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      p.pixels[static_cast<size_t>(y) * width + x] = inks[(x / 3 + y / 5 + (x == y)) % 6];
  return p;
}

// The client area after loading: the window grows with the filled picture.
ClientArea Area(const Picture& p) {
  const RasterGeometry g = ComputeGeometry(p.width, p.height);
  return {std::max(750, g.xBytes * 8 + 286), std::max(539, g.yBytes * 8 + 75), 272, 40};
}

// The plain loops: every sample in scan order, the dot test inside the
// picture and a blank outside it (white fill and window background are
// both blank at the default threshold).
bool Dot(const Picture& p, int x, int y) {
  return x < p.width && y < p.height &&
         static_cast<int32_t>(p.pixels[static_cast<size_t>(y) * p.width + x]) < kDefaultThreshold;
}

// Rows outer for the test page, columns outer for the rest.
template <bool kRowsOuter>
ByteString PlainScan(const Picture& p, int columns, int rows) {
  ByteString out;
  out.reserve(static_cast<size_t>(columns) * rows / 8);
  const int outer = kRowsOuter ? rows : columns, inner = kRowsOuter ? columns : rows;
  for (int o = 0; o < outer; ++o)
    for (int i = 0; i < inner; i += 8) {
      unsigned byte = 0;
      for (int k = 0; k < 8; ++k) byte = byte << 1 | (kRowsOuter ? Dot(p, i + k, o) : Dot(p, o, i + k));
      out.push_back(static_cast<char>(byte));
    }
  return out;
}

ByteString Plain(const Picture& p, RasterPath path) {
  const RasterGeometry g = ConversionGeometry(path, p.width, p.height, 0);
  return path == RasterPath::TestPage ? PlainScan<true>(p, g.W + g.fillX, g.H)
                                      : PlainScan<false>(p, g.W + g.fillX, g.H + g.fillY);
}

template <RasterPath kPath, bool kPlain>
void BM_Convert(benchmark::State& state) {
  const Picture p = TestPicture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const ClientArea area = Area(p);
  if (ConvertPicture(p, area, kPath) != Plain(p, kPath)) state.SkipWithError("the two give different bytes");
  for (auto _ : state) {
    ByteString bytes = kPlain ? Plain(p, kPath) : ConvertPicture(p, area, kPath);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * p.width * p.height);
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (const auto& s : kSizes) b->Args({s[0], s[1]});
  Rounds(b, kRounds)->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_Convert<RasterPath::NvLogoDownload, false>)->Name("Download")->Apply(Sizes);
BENCHMARK(BM_Convert<RasterPath::NvLogoDownload, true>)->Name("DownloadPlainLoop")->Apply(Sizes);
BENCHMARK(BM_Convert<RasterPath::TestPage, false>)->Name("TestPage")->Apply(Sizes);
BENCHMARK(BM_Convert<RasterPath::TestPage, true>)->Name("TestPagePlainLoop")->Apply(Sizes);

// A click's way to the bytes: the window's values with its picture shared,
// the row's checks and builder, the plan; nothing is sent.
void BM_DownloadThroughEngine(benchmark::State& state) {
  const auto picture = std::make_shared<const Picture>(TestPicture(1992, 199));
  const ClientArea area = Area(*picture);
  const Action& row = *FindAction("nv-logo-store");
  const auto values = [&] {
    Values v;
    v.picture = WindowPicture(picture, area);
    v.Set("crop", "0");
    v.Set("threshold", std::to_string(kDefaultThreshold));
    return v;
  };
  const Prepared first = Prepare(row, values(), ChannelChoice{});
  if (!first.plan ||
      first.plan->bytes.find(ConvertPicture(*picture, area, RasterPath::NvLogoDownload)) == std::string::npos)
    state.SkipWithError("the plan does not hold the conversion's bytes");
  for (auto _ : state) {
    Prepared p = Prepare(row, values(), ChannelChoice{});
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_DownloadThroughEngine)
    ->Name("DownloadThroughEngine")
    ->Apply([](benchmark::internal::Benchmark* b) { Rounds(b, kRounds)->Unit(benchmark::kMicrosecond); });

// Dialogs that answer nothing: the handler must not block.
// The whole download click on the real window, with no port selected so
// that nothing leaves the machine.
void BM_WindowDownloadClick(benchmark::State& state) {
  constexpr int kWidth = 704, kHeight = 567;
  SilentDialogs dialogs;
  Dialogs* previous = SetDialogs(&dialogs);
  {
    // No port leads to a device, whatever is selected.
    DeviceMap nowhere;
    for (const char* name : {"LPT1", "LPT2", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8"})
      nowhere.Set(name, std::string("/nonexistent/printset-bench/") + name);
    Windows w{nowhere};
    const std::string path = "/tmp/printset-bench-nvlogo-" + std::to_string(::getpid()) + ".bmp";
    // A 1-bit file of the picture's size; its content does not change the work.
    const int stride = (kWidth + 31) / 32 * 4;
    std::string bmp = BmpHeader(kWidth, kHeight, 1, {0, 0xFFFFFF});
    for (int y = 0; y < kHeight; ++y)
      for (int b = 0; b < stride; ++b) bmp.push_back(static_cast<char>(y % 3 ? 0x5A : 0xC3));
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(bmp.data(), 1, bmp.size(), f);
      std::fclose(f);
    }
    dialogs.file = path;
    Named<QPushButton>(*w.nvf, "BitBtn1")->click();
    std::remove(path.c_str());
    if (w.nvf->ImagePicture().width != kWidth) state.SkipWithError("picture did not load");
    Named<TComboBox>(*w.Form1, "dk")->SetItemIndex(-1);
    QPushButton* download = Named<QPushButton>(*w.nvf, "Button2");
    for (auto _ : state) download->click();
  }
  SetDialogs(previous);
}
BENCHMARK(BM_WindowDownloadClick)->Name("WindowDownloadClick")->Apply([](benchmark::internal::Benchmark* b) {
  Rounds(b, kRounds)->Unit(benchmark::kMillisecond);
});
}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  BestRoundReporter reporter;
  RunBenchmarks(&argc, argv, reporter);

  for (const char* path : {"Download", "TestPage"}) {
    for (const auto& s : kSizes) {
      const std::string size = std::to_string(s[0]) + "/" + std::to_string(s[1]);
      const double ours = reporter.Seconds(std::string(path) + "/" + size) * 1e3;
      const double plain = reporter.Seconds(std::string(path) + "PlainLoop/" + size) * 1e3;
      if (s[0] == 64)
        reporter.Check(ours < kSmallTargetMs, "%s %d x %d: %.4f ms, target under %.1f ms", path, s[0], s[1],
                       ours, kSmallTargetMs);
      else
        reporter.Check(ours <= kRatioTarget * plain, "%s %d x %d: %.3f ms, %.2f x the plain loop's %.3f ms",
                       path, s[0], s[1], ours, ours / plain, plain);
    }
  }
  const double engine = reporter.Seconds("DownloadThroughEngine") * 1e3;
  const double bare = reporter.Seconds("Download/1992/199") * 1e3;
  reporter.Check(engine <= kEngineRatioTarget * bare,
                 "download 1992 x 199 through the engine: %.3f ms, %.2f x the bare conversion's %.3f ms",
                 engine, engine / bare, bare);
  const double click = reporter.Seconds("WindowDownloadClick") * 1e3;
  reporter.Check(click < kClickTargetMs, "window download click: %.2f ms, target under %.0f ms", click,
                 kClickTargetMs);
  return reporter.Failed() ? 1 : 0;
}
