#!/usr/bin/env bash
# Builds the module, its hosts and tests for Linux, warnings as errors, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DSORT_WERROR=ON
cmake --build build/release
ctest --test-dir build/release --output-on-failure -j "$(nproc)"
