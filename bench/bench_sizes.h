// The line counts a benchmark run uses: 1e5, 1e6 and 1e7 unless `--lines=N,N,...` says otherwise
// (a smoke run uses a small count).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Takes `--lines=` out of the arguments, before the benchmark library sees them.
std::vector<std::size_t> takeLineCounts(int &argc, char **argv);
std::string countName(std::size_t count);

// The fastest of a benchmark's repetitions: other work on the machine only ever adds time.
double fastest(const std::vector<double> &times);
