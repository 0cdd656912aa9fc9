// A camera's photo for the NV logo: a 6000 x 4000 JPEG with a fit width of
// 576, from the file to the store's raster and the dots drawn from it, as
// `printset preview photo.jpg --fit 576` and `nv-logo-store` take it.
// Beside it, the toolkit's reader asked for the same reduced size (the
// plain way to read a photo small), and the whole photo decoded, which is
// what reading it before fitting would take. Targets: under 1 s of
// processor time and a peak of memory taken during the call under 300 MB,
// and within twice the plain reduced read's time. Memory is counted as
// bench/peak_memory.h counts it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <cstdio>
#include <string>

#include "bench/best_round.h"
#include "bench/peak_memory.h"
#include "nvlogo/picture_prep.h"
#include "pictures/picture_dots.h"
#include "pictures/picture_reader.h"

using namespace printset;

namespace {
constexpr int kWidth = 6000, kHeight = 4000, kFit = 576;
constexpr int kRounds = 5;
constexpr double kTargetMs = 1000.0;
constexpr double kPeakTargetMb = 300.0;
constexpr double kPlainRatioTarget = 2.0;

std::string g_file;

// Soft gradients and a little texture, as a photo has, so that the JPEG
// has a photo's size and its decoder a photo's work.
bool WritePhoto() {
  g_file = "/tmp/printset-bench-photo-" + std::to_string(::getpid()) + ".jpg";
  QImage photo(kWidth, kHeight, QImage::Format_RGB32);
  for (int y = 0; y < kHeight; ++y) {
    auto* row = reinterpret_cast<QRgb*>(photo.scanLine(y));
    for (int x = 0; x < kWidth; ++x)
      row[x] =
          qRgb((x * 255 / kWidth + (x * y) % 23) & 0xFF, (y * 255 / kHeight) & 0xFF, ((x + y) / 7) & 0xFF);
  }
  QImageWriter writer(QString::fromStdString(g_file), "jpeg");
  writer.setQuality(90);
  return writer.write(photo);
}

void Report(benchmark::State& state, int64_t peak) {
  state.counters["peak_mb"] = static_cast<double>(peak) / (1 << 20);
}

void BM_FitLargeJpeg(benchmark::State& state) {
  PictureOptions options;
  options.fitDots = kFit;
  int64_t peak = 0;
  for (auto _ : state) {
    const PeakGrowth growth;
    const DotsPreview dots = PreviewDots(PreparePicture(LoadPictureFile(g_file, PictureLoad{kFit}), options));
    peak = std::max(peak, growth.Bytes());
    if (dots.dots.width() != kFit) state.SkipWithError("the photo did not load at the fit width");
    benchmark::DoNotOptimize(dots);
  }
  Report(state, peak);
}

void BM_PlainReducedRead(benchmark::State& state) {
  int64_t peak = 0;
  for (auto _ : state) {
    const PeakGrowth growth;
    QImageReader reader(QString::fromStdString(g_file));
    reader.setScaledSize(QSize(kFit, kFit * kHeight / kWidth));
    const QImage image = reader.read();
    peak = std::max(peak, growth.Bytes());
    if (image.width() != kFit) state.SkipWithError("the plain reader failed");
  }
  Report(state, peak);
}

void BM_PlainWholeRead(benchmark::State& state) {
  int64_t peak = 0;
  for (auto _ : state) {
    const PeakGrowth growth;
    const QImage image(QString::fromStdString(g_file));
    peak = std::max(peak, growth.Bytes());
    if (image.width() != kWidth) state.SkipWithError("the plain reader failed");
  }
  Report(state, peak);
}

void Setup(benchmark::internal::Benchmark* b) { Rounds(b, kRounds)->Unit(benchmark::kMillisecond); }
BENCHMARK(BM_FitLargeJpeg)->Name("FitLargeJpeg")->Apply(Setup);
BENCHMARK(BM_PlainReducedRead)->Name("PlainReducedRead")->Apply(Setup);
BENCHMARK(BM_PlainWholeRead)->Name("PlainWholeRead")->Apply(Setup);
}  // namespace

int main(int argc, char** argv) {
  BestRoundReporter reporter;
  if (!WritePhoto()) {
    std::fprintf(stderr, "cannot write %s\n", g_file.c_str());
    return 1;
  }
  RunBenchmarks(&argc, argv, reporter);
  std::remove(g_file.c_str());

  const double ms = reporter.Seconds("FitLargeJpeg") * 1e3;
  const double plain = reporter.Seconds("PlainReducedRead") * 1e3;
  const double peak = reporter.Counter("FitLargeJpeg", "peak_mb");
  reporter.Check(
      ms < kTargetMs,
      "%d x %d JPEG fitted to %d dots, to the store's raster and dots: %.1f ms, target under %.0f ms", kWidth,
      kHeight, kFit, ms, kTargetMs);
  reporter.Check(
      peak < kPeakTargetMb,
      "its peak memory growth %.1f MB, target under %.0f MB (the whole photo decoded: %.1f MB, %.1f ms)",
      peak, kPeakTargetMb, reporter.Counter("PlainWholeRead", "peak_mb"),
      reporter.Seconds("PlainWholeRead") * 1e3);
  reporter.Check(ms <= kPlainRatioTarget * plain,
                 "%.2f x the toolkit's plain reduced read (%.1f ms, %.1f MB), target within %.0f x",
                 ms / plain, plain, reporter.Counter("PlainReducedRead", "peak_mb"), kPlainRatioTarget);
  return reporter.Failed() ? 1 : 0;
}
