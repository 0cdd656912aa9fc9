// Preparing pictures: Floyd-Steinberg on a 576 x 2000 photo against the
// textbook loop of the same algorithm (grey in floats, error spread in
// place, every neighbour tested against the edges), and the NV logo
// window's update when an option changes on a 576 x 600 logo (preparation,
// the download's raster, the dots drawn from it), beside the dots alone.
// Targets: within twice the textbook loop; the window's update under 50 ms.
#include "nvlogo/picture_prep.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/application.h"
#include "bench/best_round.h"
#include "core/dialogs.h"
#include "nvlogo/dither.h"
#include "tests/support/named.h"
#include "widgets/combobox.h"
#include "windows/preview_pane.h"

using namespace printset;

namespace {
constexpr int kRounds = 5;
constexpr double kDitherRatioTarget = 2.0;
constexpr double kUpdateTargetMs = 50.0;
constexpr int kPhotoWidth = 576, kPhotoHeight = 2000;
constexpr int kLogoWidth = 576, kLogoHeight = 600;

// Soft gradients and a little texture, as a photo has: no flat areas where
// error diffusion has nothing to do.
Picture Photo(int width, int height) {
  Picture p{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint32_t r = (x * 255 / width + (x * y) % 17) & 0xFF, g = (y * 255 / height) & 0xFF,
                     b = ((x + y) * 3) & 0xFF;
      p.pixels[static_cast<size_t>(y) * width + x] = r | g << 8 | b << 16;
    }
  return p;
}

// Floyd-Steinberg as the textbook writes it.
Picture TextbookFloydSteinberg(const Picture& p) {
  const int w = p.width, h = p.height;
  std::vector<float> v(p.pixels.size());
  for (size_t i = 0; i < v.size(); ++i) v[i] = Grey(p.pixels[i]);
  Picture out{w, h, std::vector<uint32_t>(p.pixels.size())};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t i = static_cast<size_t>(y) * w + x;
      const bool dot = v[i] < 128;
      out.pixels[i] = dot ? 0x000000 : 0xFFFFFF;
      const float e = v[i] - (dot ? 0 : 255);
      if (x + 1 < w) v[i + 1] += e * 7 / 16;
      if (y + 1 < h) {
        if (x > 0) v[i + w - 1] += e * 3 / 16;
        v[i + w] += e * 5 / 16;
        if (x + 1 < w) v[i + w + 1] += e * 1 / 16;
      }
    }
  return out;
}

template <bool kTextbook>
void BM_FloydSteinberg(benchmark::State& state) {
  const Picture photo = Photo(kPhotoWidth, kPhotoHeight);
  for (auto _ : state) {
    Picture dots =
        kTextbook ? TextbookFloydSteinberg(photo) : ConvertToDots(photo, Conversion::FloydSteinberg);
    benchmark::DoNotOptimize(dots);
  }
  state.SetItemsProcessed(state.iterations() * kPhotoWidth * kPhotoHeight);
}
void Millis(benchmark::internal::Benchmark* b) { Rounds(b, kRounds)->Unit(benchmark::kMillisecond); }
BENCHMARK(BM_FloydSteinberg<false>)->Name("FloydSteinberg")->Apply(Millis);
BENCHMARK(BM_FloydSteinberg<true>)->Name("FloydSteinbergTextbook")->Apply(Millis);

// The dots of a prepared logo alone: its raster and their image.
void BM_PreviewDots(benchmark::State& state) {
  const Picture dots = ConvertToDots(Photo(kLogoWidth, kLogoHeight), Conversion::FloydSteinberg);
  for (auto _ : state) benchmark::DoNotOptimize(PreviewDots(dots));
}
BENCHMARK(BM_PreviewDots)->Name("PreviewDots")->Apply(Millis);

// Answers the open dialog with one file; reports anything else.
class OneFileDialogs : public Dialogs {
 public:
  explicit OneFileDialogs(std::string file) : file_(std::move(file)) {}
  void ShowMessage(const std::string& text) override { std::fprintf(stderr, "message: %s\n", text.c_str()); }
  void ShowError(const std::string& text) override { std::fprintf(stderr, "error: %s\n", text.c_str()); }
  std::optional<std::string> OpenFileName(const std::string&) override { return file_; }

 private:
  std::string file_;
};

// The window after a change of the conversion: Floyd-Steinberg and Atkinson
// in turn, each a full update of Image1, the preview and the window's size.
void BM_WindowOptionChange(benchmark::State& state) {
  const std::string path = "/tmp/printset-bench-logo-" + std::to_string(::getpid()) + ".png";
  QImage logo(kLogoWidth, kLogoHeight, QImage::Format_RGB32);
  const Picture photo = Photo(kLogoWidth, kLogoHeight);
  for (int y = 0; y < kLogoHeight; ++y)
    for (int x = 0; x < kLogoWidth; ++x) {
      const uint32_t c = photo.pixels[static_cast<size_t>(y) * kLogoWidth + x];
      logo.setPixel(x, y, qRgb(c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF));
    }
  logo.save(QString::fromStdString(path), "PNG");
  OneFileDialogs dialogs(path);
  Dialogs* previous = SetDialogs(&dialogs);
  {
    Windows w{DeviceMap{}};
    Named<QPushButton>(*w.nvf, "BitBtn1")->click();
    std::remove(path.c_str());
    if (w.nvf->ImagePicture().width != kLogoWidth) state.SkipWithError("the logo did not load");
    int next = 2;
    for (auto _ : state) {
      Named<TComboBox>(*w.nvf, "conversion")->PickItem(next);
      next = next == 2 ? 3 : 2;
    }
    if (Named<PreviewPane>(*w.nvf, "preview")->Shown().raster.empty()) state.SkipWithError("no preview");
  }
  SetDialogs(previous);
}
BENCHMARK(BM_WindowOptionChange)->Name("WindowOptionChange")->Apply(Millis);
}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  BestRoundReporter reporter;
  RunBenchmarks(&argc, argv, reporter);

  const double ours = reporter.Seconds("FloydSteinberg") * 1e3;
  const double textbook = reporter.Seconds("FloydSteinbergTextbook") * 1e3;
  reporter.Check(ours <= kDitherRatioTarget * textbook,
                 "Floyd-Steinberg %d x %d: %.2f ms, %.2f x the textbook loop's %.2f ms", kPhotoWidth,
                 kPhotoHeight, ours, ours / textbook, textbook);
  const double update = reporter.Seconds("WindowOptionChange") * 1e3;
  reporter.Check(
      update < kUpdateTargetMs,
      "window update on an option change, %d x %d logo: %.2f ms (dots alone %.2f ms), target under %.0f ms",
      kLogoWidth, kLogoHeight, update, reporter.Seconds("PreviewDots") * 1e3, kUpdateTargetMs);
  return reporter.Failed() ? 1 : 0;
}
