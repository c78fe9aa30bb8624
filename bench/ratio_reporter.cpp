// The ratio table.
#include "bench/ratio_reporter.h"

#include <cstdio>

// Keeps one time per benchmark name for Finalize: the fastest of the repetitions when they ran, or
// else the single iteration run.
void RatioReporter::ReportRuns(const std::vector<Run> &runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run &run : runs) {
    if (run.error_occurred) continue;
    // With repetitions the fastest stands for the benchmark; without, its one run.
    const bool fastest = run.run_type == Run::RT_Aggregate && run.aggregate_name == "min";
    if (run.run_type != Run::RT_Iteration && !fastest) continue;
    const std::string &name = run.run_name.function_name;
    // With repetitions, the first iteration run stored under a name is not overwritten by later
    // ones; the min aggregate replaces whatever is stored.
    if (!fastest && run.repetitions > 1 && milliseconds_.count(name)) continue;
    // Every benchmark here reports in milliseconds.
    milliseconds_[name] = run.GetAdjustedRealTime();
  }
}

void RatioReporter::Finalize() {
  ConsoleReporter::Finalize();
  bool header = false;
  for (const RatioRow &row : rows_) {
    const auto top = milliseconds_.find(row.numerator);
    const auto bottom = milliseconds_.find(row.denominator);
    // A pair is skipped unless both benchmarks ran and the baseline took some time, so the ratio
    // never divides by zero.
    if (top == milliseconds_.end() || bottom == milliseconds_.end() || bottom->second <= 0)
      continue;
    // The header comes just before the first printable row, so nothing is printed when no pair can
    // be shown.
    if (!header) {
      std::printf("\n%-58s %-42s %8s %6s\n", "ratio of", "to", "ratio", "goal");
      header = true;
    }
    const double ratio = top->second / bottom->second;
    // std::to_string gives six decimals, so a goal of 1.5 becomes "1.500000" and is cut to
    // "<=1.50".
    if (row.goal > 0)
      std::printf("%-58s %-42s %8.3f %6s %s\n", row.numerator.c_str(), row.denominator.c_str(),
                  ratio, ("<=" + std::to_string(row.goal).substr(0, 4)).c_str(),
                  ratio <= row.goal ? "met" : "NOT MET");
    else
      std::printf("%-58s %-42s %8.3f\n", row.numerator.c_str(), row.denominator.c_str(), ratio);
  }
  std::fflush(stdout);
}
