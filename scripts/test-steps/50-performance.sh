#!/usr/bin/env bash
# The fast ordering, splitting and joining under AddressSanitizer and UndefinedBehaviorSanitizer
# (no load may read past the last line of a buffer), and a smoke run of the benchmarks and of the
# comparison script on small inputs to show they work. No figure is judged here: the goals are
# measured by hand (bench/README.md).
set -euo pipefail
cd "$(dirname "$0")/../.."

cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORT_SANITIZE=ON \
  -DSORT_WERROR=ON -DSORT_BENCHMARKS=OFF >/dev/null
cmake --build build/sanitize --target unit_tests
build/sanitize/tests/unit_tests --gtest_filter='OrderReference.*:OrderLines.*:LineEndings.*:SortLines.*:MemoryEditControl.*'

# Built by the Linux step; a few iterations of every benchmark at ten thousand lines.
cmake --build --preset linux --target sort_bench make_lines sortlines sort_plugin
build/linux/bench/sort_bench --lines=10000 --benchmark_min_time=0.01 >build/linux/bench-smoke.txt
grep -q '^ratio of' build/linux/bench-smoke.txt || { echo "no ratio table" >&2; exit 1; }
bench/compare-gnu-sort.sh --lines 20000 --runs 1
