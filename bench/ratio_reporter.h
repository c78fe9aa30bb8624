// A console reporter that also prints, after the last benchmark, the ratios the performance goals
// are stated in: each ordering against its baseline, and each size against the size ten times
// smaller, all from this one run.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// A quotient of two benchmarks' times, printed when both ran, with the goal it is held against.
struct RatioRow {
  std::string numerator;
  std::string denominator;
  double goal; // the largest ratio that meets the goal; 0 for none
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
  void addRatio(RatioRow row) { rows_.push_back(std::move(row)); }
  void ReportRuns(const std::vector<Run> &runs) override;
  void Finalize() override;

private:
  std::vector<RatioRow> rows_;
  std::map<std::string, double> milliseconds_;
};
