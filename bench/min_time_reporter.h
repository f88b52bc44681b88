// Console output of Google Benchmark that also keeps, for every benchmark
// run with repetitions, the fastest repetition's time per unit of work
// (the "per_unit" counter of the benchmark says how many units one
// iteration does). The fastest repetition is the one least disturbed by
// other work on the machine, so ratios of these are steadier than ratios of
// means.
#pragma once

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

class MinTimeReporter : public benchmark::ConsoleReporter {
 public:
  enum class Clock { cpu, real };
  // Colours only on a terminal.
  explicit MinTimeReporter(Clock clock)
      : benchmark::ConsoleReporter(isatty(1) ? OO_Defaults : OO_Tabular), clock_(clock) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    benchmark::ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Aggregate || r.aggregate_name != "min") continue;
      const double t = clock_ == Clock::cpu ? r.GetAdjustedCPUTime() : r.GetAdjustedRealTime();
      const double ns = t * 1e9 / benchmark::GetTimeUnitMultiplier(r.time_unit);
      const auto units = r.counters.find("per_unit");
      const double n = units == r.counters.end() ? 1.0 : units->second.value;
      nanosPerUnit_[r.run_name.function_name] = ns / n;
    }
  }

  // Nanoseconds per unit of the named benchmark, or a negative number when
  // it did not run.
  double nanos(const std::string& name) const {
    const auto it = nanosPerUnit_.find(name);
    return it == nanosPerUnit_.end() ? -1.0 : it->second;
  }

  static double fastest(const std::vector<double>& v) {
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
  }

 private:
  Clock clock_;
  std::map<std::string, double> nanosPerUnit_;
};

// Google Benchmark's start-up with the repetitions of the different
// benchmarks run interleaved, so a burst of other work on the machine lands
// on all of them alike. The command line's own flags still apply.
inline void initializeInterleaved(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  int n = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&n, args.data());
}
