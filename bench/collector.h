// Running the registered benchmarks: Google Benchmark's console output, and each benchmark's time kept
// for the summary printed after it.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "color.h"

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
  void setColour(bool colour) { output_options_ = colour ? OO_ColorTabular : OO_Tabular; }
  std::map<std::string, double> nanoseconds;
};

// Whether the table is in colour. Google Benchmark reads --benchmark_color for its own reporter only,
// so it is read here as that one reads it: "auto", its default, is colour at a terminal that draws
// it, by corvane-sim's rule (NO_COLOR, the terminal's type); the table's colours are the 8 basic ones,
// which any depth of colour has.
inline bool colourWanted(int argc, char** argv) {
  constexpr std::string_view flag = "--benchmark_color=";
  std::string_view value = "auto";
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.substr(0, flag.size()) == flag) value = arg.substr(flag.size());
  }
  if (value != "auto") return !(value == "false" || value == "no" || value == "off" || value == "0");
  return sim::standardOutputColorDepth(false) != sim::ColorDepth::none;
}

// Runs the registered benchmarks as the command line's options say, into `collector`; false, with
// Google Benchmark's message said, for an option it does not know.
inline bool runBenchmarks(int argc, char** argv, Collector& collector) {
  collector.setColour(colourWanted(argc, argv));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();
  return true;
}
