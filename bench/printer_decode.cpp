// The virtual printer decoding and printing a 2 MB capture of what
// printset sends most (NV logo downloads and prints, and test pages) mixed
// with receipts as point-of-sale software sends them: styled text, code
// pages, barcodes, QR codes and cuts. Over 200 ms makes the program fail.
// Then 5 MB of random bytes, the worst a line can feed it (every style and
// size, turned and upside down, at random), beside a plain pass over the
// same bytes: under 1 MB/s makes it fail, since a job that slow holds up
// every job behind it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <vector>

#include "nvlogo/conversion.h"
#include "nvlogo/geometry.h"
#include "nvlogo/nvcommands.h"
#include "nvlogo/raster.h"
#include "printer/decoder.h"
#include "printer/model.h"
#include "printer/virtual_printer.h"

using namespace printset;

using namespace printset::vprinter;

namespace {
constexpr double kCaptureTargetMs = 200.0;
constexpr size_t kCaptureBytes = size_t{2} << 20;
constexpr size_t kRandomBytes = size_t{5} << 20;
// 1 MB/s: 5 s for the 5 MB.
constexpr double kRandomTargetMs = 5000.0;

// A logo-sized picture with stripes in several inks.
Picture Logo(int w, int h) {
  Picture p{w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h)};
  const uint32_t inks[] = {0x000000, 0xFFFFFF, 0x0000FF, 0xFF0000};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.pixels[static_cast<size_t>(y) * w + x] = inks[(x / 3 + y / 5) % 4];
  return p;
}

// A shop receipt: a styled header, items, a total, an EAN-13, a CODE128
// and a QR code, then a cut.
std::string Receipt(int number) {
  using namespace std::string_literals;
  std::string r = "\x1B@\x1C.\x1B\x74\x10\x1B\x61\x01\x1D!\x11\x1B\x45\x01SHOP "s + std::to_string(number) +
                  "\n\x1D!\x00\x1B\x45\x00\x1B\x61\x00"s;
  for (int i = 0; i < 12; ++i)
    r += "Item " + std::to_string(i) + " caf\xE9 cr\xE8me     \x1B\x2D\x01" + std::to_string(i * 3 + 1) +
         ",50 \x80\x1B\x2D\x00\n"s;
  r += "\x1D\x42\x01 TOTAL 42,00 \x80 \x1D\x42\x00\n"s;
  r += "\x1Dh\x50\x1Dw\x02\x1DH\x02\x1Dk\x43\x0D"s + "3130630574613";
  const std::string code = "{BR-" + std::to_string(100000 + number % 900000) + "-AB";
  r += "\x1Dk\x49"s + static_cast<char>(code.size()) + code;
  const std::string url = "https://example.com/r/" + std::to_string(number);
  const size_t len = url.size() + 3;
  r += "\x1D(k\x03\x00\x31\x43\x05\x1D(k"s + static_cast<char>(len & 0xFF) + static_cast<char>(len >> 8) +
       "\x31\x50\x30" + url + "\x1D(k\x03\x00\x31\x51\x30\n\x1DV\x42\x10"s;
  return r;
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
    for (int k = 0; k < 6; ++k) out += Receipt(i * 6 + k);
  }
  return out;
}

// The printer's model fed as an endpoint feeds it, in the pieces a socket
// hands over; the events it made.
size_t DecodeAndPrint(const std::string& bytes) {
  Model model(576);
  Decoder d;
  size_t events = 0;
  auto sink = [&](const Event& e) {
    ++events;
    model.Apply(e);
    // As the printer does: the roll in memory stays under its cap.
    const int rows = model.paper().Height();
    if (rows > PrinterOptions{}.rollRows) model.DropPaper(rows - PrinterOptions{}.rollRows / 2);
  };
  for (size_t at = 0; at < bytes.size(); at += 65536) d.Feed(std::string_view(bytes).substr(at, 65536), sink);
  d.Finish(sink);
  benchmark::DoNotOptimize(model.paper().Height());
  return events;
}

void BM_DecodeAndPrint2MB(benchmark::State& state) {
  const std::string capture = Capture();
  size_t events = 0;
  for (auto _ : state) events = DecodeAndPrint(capture);
  state.counters["MB"] = static_cast<double>(capture.size()) / (1 << 20);
  state.counters["events"] = static_cast<double>(events);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * capture.size()));
}
BENCHMARK(BM_DecodeAndPrint2MB)->Unit(benchmark::kMillisecond);

std::string RandomBytes() {
  std::mt19937 random(39);
  std::string out(kRandomBytes, '\0');
  for (char& c : out) c = static_cast<char>(random());
  return out;
}

void BM_DecodeAndPrintRandom5MB(benchmark::State& state) {
  const std::string bytes = RandomBytes();
  size_t events = 0;
  for (auto _ : state) events = DecodeAndPrint(bytes);
  state.counters["events"] = static_cast<double>(events);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_DecodeAndPrintRandom5MB)->Unit(benchmark::kMillisecond);

// The baseline beside it: every byte looked at once, as the plainest reader
// of the same bytes would.
void BM_PlainPassRandom5MB(benchmark::State& state) {
  const std::string bytes = RandomBytes();
  for (auto _ : state) {
    size_t escapes = 0;
    for (const char c : bytes) escapes += c == '\x1B';
    benchmark::DoNotOptimize(escapes);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_PlainPassRandom5MB)->Unit(benchmark::kMillisecond);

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
      // Processor time: the decode is one thread's work, and a machine busy
      // with other work stretches the clock on the wall, not the work.
      const double ms = r.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e3;
      msByName[r.benchmark_name()] = ms;
      const auto target = kTargets.find(r.benchmark_name());
      if (target != kTargets.end() && ms > target->second) {
        std::fprintf(stderr, "%s: %.2f ms, over the %.0f ms target\n", r.benchmark_name().c_str(), ms,
                     target->second);
        missed = true;
      }
    }
  }
  bool missed = false;
  std::map<std::string, double> msByName;

 private:
  const std::map<std::string, double> kTargets = {
      {"BM_DecodeAndPrint2MB", kCaptureTargetMs},
      {"BM_DecodeAndPrintRandom5MB", kRandomTargetMs},
  };
};
}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TargetReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const double random = reporter.msByName["BM_DecodeAndPrintRandom5MB"],
               plain = reporter.msByName["BM_PlainPassRandom5MB"];
  if (random > 0 && plain > 0)
    std::fprintf(stderr,
                 "random bytes: %.2f MB/s, %.0f times a plain pass over them (target at least 1 MB/s)\n",
                 static_cast<double>(kRandomBytes) / (1 << 20) / (random / 1e3), random / plain);
  return reporter.missed ? 1 : 0;
}
