#!/usr/bin/env bash
# Builds the module, its hosts and every test as the linux preset does, but with AddressSanitizer,
# UndefinedBehaviorSanitizer and LeakSanitizer, into a build directory of its own, and runs the
# whole test suite under them.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/install-deps.sh scripts/packages/build.txt scripts/packages/conformance.txt
cmake --preset linux -B build/sanitize -DSORT_WERROR=ON -DSORT_SANITIZE=ON
cmake --build build/sanitize
export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/sanitize --output-on-failure -j "$(nproc)"
