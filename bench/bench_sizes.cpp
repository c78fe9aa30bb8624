// Line counts from the command line.
#include "bench/bench_sizes.h"

#include <algorithm>
#include <cstring>
#include <sstream>

std::vector<std::size_t> takeLineCounts(int &argc, char **argv) {
  // These defaults are replaced as a whole by the last `--lines=` argument.
  std::vector<std::size_t> counts = {100'000, 1'000'000, 10'000'000};
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--lines=", 8) != 0) {
      // Moves every other argument down to argv[1..kept), keeping their order, for the benchmark
      // library.
      argv[kept++] = argv[i];
      continue;
    }
    counts.clear();
    std::istringstream list(argv[i] + 8);
    // Parses each comma-separated item with stoull, which throws on an empty or non-numeric item.
    for (std::string item; std::getline(list, item, ',');) counts.push_back(std::stoull(item));
  }
  argc = kept;
  return counts;
}

std::string countName(std::size_t count) {
  // A round thousand is written as a mantissa and a power of ten: 1,500,000 becomes "15e5", while
  // 2,500 stays "2500".
  if (count >= 1000 && count % 1000 == 0) {
    int exponent = 0;
    std::size_t rest = count;
    while (rest % 10 == 0) {
      rest /= 10;
      ++exponent;
    }
    return std::to_string(rest) + "e" + std::to_string(exponent);
  }
  return std::to_string(count);
}

benchmark::internal::Benchmark *sized(benchmark::internal::Benchmark *bench, std::size_t count,
                                      int iterationsAtTenMillion) {
  const auto fastest = [](const std::vector<double> &times) {
    // The fastest repetition, or 0 when there are none.
    return times.empty() ? 0 : *std::min_element(times.begin(), times.end());
  };
  bench->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", fastest);
  if (count >= 10'000'000) bench->Iterations(iterationsAtTenMillion);
  return bench;
}
