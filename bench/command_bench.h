// The whole sort command through the in-memory edit control, and each of its phases alone.
#pragma once

#include "bench/ratio_reporter.h"

#include <cstddef>
#include <vector>

void registerCommandBenchmarks(const std::vector<std::size_t> &counts, RatioReporter &reporter);
