#!/usr/bin/env bash
# Builds the release archives of both widths twice, each time from clean in folders of its own,
# and checks them: each archive's layout, that its Sort.dll is byte for byte the one the earlier
# steps built and tested (build/windows-x86/Sort.dll, build/windows-x64/Sort.dll), the SHA256SUMS
# beside them, and that the two builds made the same bytes.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/test-steps/common.sh
scripts/install-deps.sh scripts/packages/build.txt scripts/packages/windows.txt \
  scripts/packages/release.txt

# The tested DLLs: built by the Windows step, or here when this step runs alone, the same way.
for preset in windows-x86 windows-x64; do
  configure_if_missing "$preset"
  cmake --build --preset "$preset" --target sort_plugin >/dev/null
done

work=build/packages
rm -rf "$work"
for round in first second; do
  for preset in windows-x86 windows-x64; do
    cmake --preset "$preset" -B "$work/$round/$preset" -DBUILD_TESTING=OFF -DSORT_WERROR=ON \
      -DSORT_RELEASE_DIR="$PWD/$work/$round/release" >/dev/null
    cmake --build "$work/$round/$preset" --target package >/dev/null
  done
done

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$work/first/windows-x86/CMakeCache.txt")
release=$work/first/release
tests/windows/check_package.sh "$release/Sort-$version-win32.zip" build/windows-x86/Sort.dll \
  "$version" win32
tests/windows/check_package.sh "$release/Sort-$version-x64.zip" build/windows-x64/Sort.dll \
  "$version" x64
[ "$(wc -l <"$release/SHA256SUMS")" -eq 2 ] || { echo "SHA256SUMS lists not just the two" >&2; exit 1; }

# The checker must be able to fail: the 64-bit archive does not hold the 32-bit DLL.
if tests/windows/check_package.sh "$release/Sort-$version-x64.zip" build/windows-x86/Sort.dll \
    "$version" x64 2>/dev/null; then
  echo "check_package passed the 64-bit archive as holding the 32-bit DLL" >&2
  exit 1
fi

if ! diff -r "$work/first/release" "$work/second/release"; then
  echo "packages: two clean builds of this commit made different archives" >&2
  exit 1
fi
note "two clean builds gave identical archives: $(cd "$release" && stat -c '%n %s bytes' Sort-*.zip | paste -sd ',' | sed 's/,/, /g')"
