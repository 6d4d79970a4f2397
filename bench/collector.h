// Running the registered benchmarks: Google Benchmark's console output, and each benchmark's time kept
// for the summary printed after it.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// Real time in nanoseconds by the name a benchmark was registered under; of its repetitions, the
// fastest, which is the one least disturbed by the rest of a shared machine.
class Collector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const double ns = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
      const std::string& name = run.run_name.function_name;  // without the repetitions
      const auto known = nanoseconds.find(name);
      if (known == nanoseconds.end() || ns < known->second) nanoseconds[name] = ns;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> nanoseconds;
};

// Runs the registered benchmarks as the command line's options say, into `collector`; false, with
// Google Benchmark's message said, for an option it does not know.
inline bool runBenchmarks(int argc, char** argv, Collector& collector) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();
  return true;
}
