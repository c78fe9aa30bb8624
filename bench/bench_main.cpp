// The benchmark program: the ordering suite and the whole-command suite, with the ratio table.
//   sort_bench [--lines=N,N,...] [benchmark options such as --benchmark_filter=REGEX]
#include "bench/bench_sizes.h"
#include "bench/command_bench.h"
#include "bench/order_bench.h"
#include "bench/ratio_reporter.h"

#include <benchmark/benchmark.h>

int main(int argc, char **argv) {
  const std::vector<std::size_t> counts = takeLineCounts(argc, argv);
  RatioReporter reporter;
  registerOrderBenchmarks(counts, reporter);
  registerCommandBenchmarks(counts, reporter);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
