#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs each from its seed corpus for a fixed time (SORT_FUZZ_SECONDS, 20 by default). A fault
# stops the step and leaves the input that shows it in build/fuzz/artifacts/; copied into the
# target's folder under fuzz/corpus/, it is replayed by every later test run.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/install-deps.sh scripts/packages/build.txt scripts/packages/fuzz.txt
seconds=${SORT_FUZZ_SECONDS:-20}

cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++-14 \
  -DSORT_WERROR=ON -DSORT_SANITIZE=ON -DSORT_FUZZ=ON -DBUILD_TESTING=OFF
# The targets as fuzz/CMakeLists.txt lists them. A target's source or seeds left off that list
# would never be fuzzed, nor its corpus replayed, so they fail the step.
mapfile -t targets <build/fuzz/fuzz/targets.txt
[ ${#targets[@]} -gt 0 ] || { echo "fuzz: fuzz/CMakeLists.txt lists no target" >&2; exit 1; }
for found in fuzz/*_fuzzer.cpp fuzz/corpus/*/; do
  name=$(basename "$found" .cpp)
  name=${name%_fuzzer}
  if [[ " ${targets[*]} " != *" $name "* ]]; then
    echo "fuzz: $found has no target in the list of fuzz/CMakeLists.txt" >&2
    exit 1
  fi
done
cmake --build build/fuzz --target "${targets[@]/%/_fuzzer}"

export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p build/fuzz/artifacts
for target in "${targets[@]}"; do
  # New inputs go to a scratch folder; the seeds in the repo are only read.
  scratch=build/fuzz/scratch/$target
  rm -rf "$scratch"
  mkdir -p "$scratch"
  echo "fuzzing $target for $seconds s"
  if ! build/fuzz/fuzz/"${target}"_fuzzer -seed=1 -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix=build/fuzz/artifacts/"$target"- \
      "$scratch" fuzz/corpus/"$target" 2> build/fuzz/"$target".log; then
    tail -n 60 build/fuzz/"$target".log >&2
    echo "fuzz: $target found a fault; the input is in build/fuzz/artifacts/" >&2
    exit 1
  fi
  grep -E 'stat::(number_of_executed_units|new_units_added)' build/fuzz/"$target".log
done
