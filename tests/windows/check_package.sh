#!/usr/bin/env bash
# Checks a release archive as a user receives it: its name carries the version and the width, it
# holds exactly Sort/Sort.dll, README.txt and LICENSE.txt, its Sort.dll is byte for byte the DLL
# given (the one the tests ran), its README names the version and the width, and the SHA256SUMS
# file beside it has its right sum. Usage: check_package.sh ARCHIVE DLL VERSION win32|x64
# No -e: a command that fails is a problem to report, and every problem is reported, not the first.
set -uo pipefail
archive=$1 dll=$2 version=$3 suffix=$4
problems=()
problem() { problems+=("$*"); }

[ -f "$archive" ] || { echo "check_package: $archive: no such file" >&2; exit 1; }
name=$(basename "$archive")
[ "$name" = "Sort-$version-$suffix.zip" ] || problem "is named $name, not Sort-$version-$suffix.zip"

entries=$(unzip -Z1 "$archive" 2>&1 | LC_ALL=C sort | paste -sd ' ')
expected="LICENSE.txt README.txt Sort/Sort.dll"
[ "$entries" = "$expected" ] || problem "holds '$entries', not '$expected'"

unzip -p "$archive" Sort/Sort.dll 2>/dev/null | cmp -s - "$dll" ||
  problem "its Sort.dll is not $dll, the DLL that was tested"

case $suffix in win32) bits=32-bit ;; x64) bits=64-bit ;; *) bits="?" ;; esac
readme=$(unzip -p "$archive" README.txt 2>/dev/null | head -1 | tr -d '\r')
[ "$readme" = "Sort $version, $bits" ] || problem "README.txt begins '$readme', not 'Sort $version, $bits'"
unzip -p "$archive" LICENSE.txt 2>/dev/null | head -1 | grep -q '^MIT License' ||
  problem "LICENSE.txt is not the MIT licence"

sums=$(dirname "$archive")/SHA256SUMS
listed=$(awk -v n="$name" '$2 == n { print $1 }' "$sums" 2>/dev/null)
actual=$(sha256sum "$archive" | cut -d' ' -f1)
[ "$listed" = "$actual" ] || problem "SHA256SUMS beside it lists '${listed:-nothing}', not $actual"

if [ ${#problems[@]} -gt 0 ]; then
  for text in "${problems[@]}"; do echo "check_package: $archive: $text" >&2; done
  exit 1
fi
echo "check_package: $name: $(stat -c %s "$archive") bytes, sha256 $actual, holds $expected"
