#!/usr/bin/env bash
# A smoke run of the benchmarks and of the comparison with GNU sort, on small inputs, to show that
# they work. No figure is judged here: the goals are measured by hand (bench/README.md); only the
# benchmarks' own checks of the order and the comparison's check of the bytes count. The fast
# ordering, splitting and joining run under the sanitizers with every other test (40-sanitizers).
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/install-deps.sh scripts/packages/build.txt scripts/packages/bench.txt

# Configured again: the Linux step leaves the benchmarks out where Google Benchmark was missing.
# A few iterations of every benchmark at ten thousand lines.
cmake --preset linux -DSORT_WERROR=ON >/dev/null
cmake --build --preset linux --target sort_bench make_lines sortlines sort_plugin phase_times
build/linux/bench/sort_bench --lines=10000 --benchmark_min_time=0.01 >build/linux/bench-smoke.txt
grep -q '^ratio of' build/linux/bench-smoke.txt || { echo "no ratio table" >&2; exit 1; }
# A baseline that finds another order than orderLines stops its benchmark with an error.
if grep 'ERROR OCCURRED' build/linux/bench-smoke.txt >&2; then exit 1; fi
bench/compare-gnu-sort.sh --self-test
# Every kind, mode and line end once; the check that both sorts give the same bytes does count.
echo "smoke run of bench/compare-gnu-sort.sh; its figures on 20000 lines judge nothing:"
bench/compare-gnu-sort.sh --lines 20000 --runs 1 --output-cost
# The step-by-step timer on one of the files the comparison made, phase by phase and whole.
timer() {
  build/linux/bench/phase_times build/linux/bench-data/logs-20000.txt "$1" >build/linux/phase-smoke.txt
  grep -q "^$2 " build/linux/phase-smoke.txt || { echo "phase_times $1 gave no $2" >&2; exit 1; }
}
timer --warm join-warm
timer --whole command
