#pragma once
// Targets checked on each benchmark's best round: the least processor time
// per iteration over its repetitions, so that a round the machine stalled
// in (a scheduling hiccup, another build) does not decide. Counters (memory)
// are taken from the worst round. Register benchmarks through Rounds().
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <vector>

class BestRoundReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred) {
        failed_ = true;
        continue;
      }
      if (r.run_type != Run::RT_Aggregate) continue;
      Round& round = best_[r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args)];
      if (r.aggregate_name == "best") {
        round.seconds = r.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
        round.realSeconds = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
      } else if (r.aggregate_name == "worst")
        round.counters = r.counters;
    }
  }

  // The best round's processor seconds per iteration; infinity when the
  // benchmark did not run.
  double Seconds(const std::string& name) const {
    auto it = best_.find(name);
    return it == best_.end() ? std::numeric_limits<double>::infinity() : it->second.seconds;
  }
  // The best round's wall-clock seconds per iteration, for work done in
  // other processes.
  double RealSeconds(const std::string& name) const {
    auto it = best_.find(name);
    return it == best_.end() ? std::numeric_limits<double>::infinity() : it->second.realSeconds;
  }
  // A counter's largest value over the rounds; NaN when there is none.
  double Counter(const std::string& name, const std::string& counter) const {
    auto it = best_.find(name);
    if (it == best_.end()) return std::numeric_limits<double>::quiet_NaN();
    auto c = it->second.counters.find(counter);
    return c == it->second.counters.end() ? std::numeric_limits<double>::quiet_NaN() : c->second.value;
  }

  // Prints the check and remembers a miss.
  void Check(bool met, const char* format, auto... values) {
    std::fprintf(stderr, "%s: ", met ? "met" : "MISSED");
    std::fprintf(stderr, format, values...);
    std::fputc('\n', stderr);
    if (!met) failed_ = true;
  }
  bool Failed() const { return failed_; }

 private:
  struct Round {
    double seconds = std::numeric_limits<double>::infinity();
    double realSeconds = std::numeric_limits<double>::infinity();
    benchmark::UserCounters counters;
  };
  std::map<std::string, Round> best_;
  bool failed_ = false;
};

// Repeats a benchmark for its best and worst rounds, which alone are shown.
inline benchmark::internal::Benchmark* Rounds(benchmark::internal::Benchmark* b, int rounds) {
  return b->Repetitions(rounds)
      ->ComputeStatistics("best",
                          [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
      ->ComputeStatistics("worst",
                          [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
      ->DisplayAggregatesOnly(true);
}

// Runs the benchmarks the command line selects, reporting to `reporter`.
inline void RunBenchmarks(int* argc, char** argv, BestRoundReporter& reporter) {
  benchmark::Initialize(argc, argv);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}
