// The Fleet window applying a four-line profile to 200 virtual printers in
// one printset-printer process, its polling running: the interface
// thread's largest stall (from the event dispatcher's awake to its
// aboutToBlock) while it does, against the same apply run beside an event
// loop that does nothing else, in the same run. Target: no stall of the
// window's over 50 ms.
#include "windows/fleet_window.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/application.h"
#include "bench/bench_process.h"
#include "bench/best_round.h"
#include "bench/silent_dialogs.h"
#include "core/dialogs.h"
#include "engine/fleet.h"
#include "tests/support/named.h"

using namespace printset;

namespace {
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kPrinters = 200;
constexpr auto kMaxStall = 50ms;
constexpr auto kLimit = 300s;

std::string g_dir, g_profile, g_inventory;
int g_run = 0;
std::optional<double> g_window, g_baseline;  // the largest stalls, ms

std::string Address(int i) { return "127.0.4." + std::to_string(10 + i); }

// The largest time the interface thread spent awake at a stretch while it
// was measured.
class StallMeter {
 public:
  StallMeter() {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    awake_ =
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [this] { since_ = Clock::now(); });
    block_ = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock,
                              [this] { largest_ = std::max(largest_, Clock::now() - since_); });
  }
  ~StallMeter() {
    QObject::disconnect(awake_);
    QObject::disconnect(block_);
  }
  double Milliseconds() const { return std::chrono::duration<double, std::milli>(largest_).count(); }

 private:
  Clock::time_point since_ = Clock::now();
  Clock::duration largest_{};
  QMetaObject::Connection awake_, block_;
};

// Runs the event loop until `done` holds or the limit passes.
bool LoopUntil(const std::function<bool()>& done) {
  QEventLoop loop;
  QTimer check;
  const auto end = Clock::now() + kLimit;
  QObject::connect(&check, &QTimer::timeout, [&] {
    if (done() || Clock::now() > end) loop.quit();
  });
  check.start(10);
  loop.exec();
  return done();
}

std::string FreshStore() { return g_dir + "/fleet-" + std::to_string(++g_run) + ".db"; }

// No port leads to a device: the printers are all on the network.
DeviceMap NoDevices() {
  DeviceMap map;
  for (const char* name : {"LPT1", "LPT2", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8"})
    map.Set(name, std::string("/nonexistent/printset-bench/") + name);
  return map;
}

// The baseline: the same apply on a thread of its own, beside an event loop
// with nothing to do but a timer.
void BM_ApplyBesideIdleLoop(benchmark::State& state) {
  const Profile profile = ReadProfile(g_profile);
  const std::vector<FleetPrinter> printers = ReadInventory(g_inventory);
  double stall = 0;
  for (auto _ : state) {
    FleetStore store(FreshStore());
    FleetOptions options;
    options.checkStatus = true;
    options.store = &store;
    Transfer cancel;
    bool done = false;
    size_t applied = 0;
    StallMeter meter;
    QTimer tick;
    tick.start(1);
    std::thread worker([&] {
      for (const PrinterResult& r : ApplyFleet(profile, printers, options, NoDevices(), cancel))
        applied += r.outcome == PrinterOutcome::Applied;
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [&] { done = true; }, Qt::QueuedConnection);
    });
    LoopUntil([&] { return done; });
    worker.join();
    stall = std::max(stall, meter.Milliseconds());
    if (applied != kPrinters) state.SkipWithError("not every printer applied");
  }
  state.counters["largest_stall_ms"] = stall;
  g_baseline = stall;
}

void BM_WindowApply(benchmark::State& state) {
  SilentDialogs boxes;
  Dialogs* previous = SetDialogs(&boxes);
  double stall = 0;
  {
    Windows windows{NoDevices()};
    windows.Form1->ShowFleet();
    auto* fleet = windows.Form1->findChild<FleetWindow*>("Fleet");
    fleet->OpenInventory(g_inventory);
    Named<QLineEdit>(*fleet, "ProfileEdit")->setText(QString::fromStdString(g_profile));
    auto* table = Named<QTableWidget>(*fleet, "InventoryTable");
    // The first poll of every printer over before the apply begins.
    LoopUntil([&] {
      for (int row = 0; row < table->rowCount(); ++row)
        if (!table->item(row, 5) || table->item(row, 5)->text() != "ready") return false;
      return true;
    });
    for (auto _ : state) {
      Named<QLineEdit>(*fleet, "StoreEdit")->setText(QString::fromStdString(FreshStore()));
      StallMeter meter;
      Named<QPushButton>(*fleet, "ApplyButton")->click();
      LoopUntil([&] { return !fleet->Running(); });
      stall = std::max(stall, meter.Milliseconds());
      const std::string summary = Named<QLabel>(*fleet, "ApplySummary")->text().toStdString();
      if (summary.rfind(std::to_string(kPrinters) + " applied,", 0) != 0)
        state.SkipWithError(summary.c_str());
    }
  }
  SetDialogs(previous);
  state.counters["largest_stall_ms"] = stall;
  g_window = stall;
}

BENCHMARK(BM_ApplyBesideIdleLoop)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_WindowApply)->Unit(benchmark::kSecond)->Iterations(1);
}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  char dir[] = "/tmp/printset-bench-fleet-window-XXXXXX";
  if (!mkdtemp(dir)) return 1;
  g_dir = dir;
  g_profile = g_dir + "/desk.profile";
  g_inventory = g_dir + "/desk.inventory";
  std::ofstream(g_profile) << "print-speed 300\ndensity dark\nbeeper 2 1\ncut\n";
  WriteInventory(g_inventory, kPrinters, Address);
  std::vector<std::string> addresses;
  for (int i = 0; i < kPrinters; ++i) addresses.push_back(Address(i));
  auto printers = std::make_unique<VirtualPrinters>(PRINTSET_PRINTER_BINARY, addresses);
  const int listening = printers->WaitListening(kPrinters);

  BestRoundReporter reporter;
  if (listening >= kPrinters) RunBenchmarks(&argc, argv, reporter);
  printers.reset();
  RunProgram({"/bin/rm", "-rf", g_dir});

  const double window = g_window.value_or(1e9), baseline = g_baseline.value_or(1e9);
  reporter.Check(listening >= kPrinters, "%d of %d virtual printers listening", listening, kPrinters);
  reporter.Check(g_window && window < static_cast<double>(kMaxStall.count()),
                 "largest interface-thread stall while the Fleet window applies to %d printers %.1f ms "
                 "(an idle loop beside the same apply %.1f ms), target under %lld ms",
                 kPrinters, window, baseline, static_cast<long long>(kMaxStall.count()));
  return reporter.Failed() ? 1 : 0;
}
