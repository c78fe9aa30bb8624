#!/usr/bin/env bash
# Cross-compiles Sort.dll for 32-bit and 64-bit Windows from the same sources and checks each file:
# format, exports, imports and version resource.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/install-deps.sh scripts/packages/build.txt scripts/packages/windows.txt

cmake --preset windows-x86 -DSORT_WERROR=ON
cmake --build --preset windows-x86
cmake --preset windows-x64 -DSORT_WERROR=ON
cmake --build --preset windows-x64

tests/windows/check_dll.sh i686-w64-mingw32-objdump build/windows-x86/Sort.dll PE32
tests/windows/check_dll.sh x86_64-w64-mingw32-objdump build/windows-x64/Sort.dll PE32+

# The checker must be able to fail: the 32-bit DLL is no PE32+ file.
if tests/windows/check_dll.sh x86_64-w64-mingw32-objdump build/windows-x86/Sort.dll PE32+ \
    2>/dev/null; then
  echo "check_dll passed a 32-bit DLL as PE32+" >&2
  exit 1
fi
