// How the benchmarks run: the line counts a benchmark run uses: 1e5, 1e6 and 1e7 unless
// `--lines=N,N,...` says otherwise (a smoke run uses a small count).
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <vector>

// Takes `--lines=` out of the arguments, before the benchmark library sees them.
std::vector<std::size_t> takeLineCounts(int &argc, char **argv);
std::string countName(std::size_t count);

// Every benchmark here: milliseconds of wall time, the fastest of its repetitions reported too
// (other work on the machine only ever adds time), and a fixed number of iterations at ten
// million lines, where each takes seconds.
benchmark::internal::Benchmark *sized(benchmark::internal::Benchmark *bench, std::size_t count,
                                      int iterationsAtTenMillion);
