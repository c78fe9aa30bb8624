#!/usr/bin/env bash
# Builds the module, its hosts and tests for Linux, warnings as errors, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/install-deps.sh scripts/packages/build.txt scripts/packages/conformance.txt
cmake --preset linux -DSORT_WERROR=ON
cmake --build --preset linux
ctest --test-dir build/linux --output-on-failure -j "$(nproc)"
