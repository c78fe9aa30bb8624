// The ordering suite.
#pragma once

#include "bench/ratio_reporter.h"

#include <cstddef>
#include <vector>

// Registers the order and stable_sort benchmarks for each count, and adds their ratios to
// reporter.
void registerOrderBenchmarks(const std::vector<std::size_t> &counts, RatioReporter &reporter);
