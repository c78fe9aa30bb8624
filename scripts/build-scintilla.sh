#!/usr/bin/env bash
# Builds Scintilla.dll for Windows with Scintilla's own win32/makefile, from the source that
# scripts/fetch-scintilla.sh fetches into DIR:
#
#   scripts/build-scintilla.sh i686|x86_64 DIR OUTPUT
#
# The makefile's code needs std::mutex, which only the posix thread model of Debian's mingw-w64
# compilers has. Objects stay in DIR/objects, so a second run rebuilds nothing; the DLL is linked
# statically and imports only Windows' own libraries. The compiler's words go to DIR/build.log
# (Scintilla's code is not ours to keep free of warnings) and are shown when the build fails.
set -euo pipefail

fail() { echo "build-scintilla: $*" >&2; exit 1; }

[ $# -eq 3 ] || fail "usage: $0 i686|x86_64 DIR OUTPUT"
arch=$1 dir=$2 output=$3
case "$arch" in i686|x86_64) ;; *) fail "unknown architecture '$arch' (i686 or x86_64)" ;; esac
here=$(cd "$(dirname "$0")" && pwd)

started=$SECONDS
"$here/fetch-scintilla.sh" "$dir"
fetched=$SECONDS

prefix=$arch-w64-mingw32
command -v "$prefix-g++-posix" >/dev/null ||
  fail "$prefix-g++-posix is missing (scripts/packages/windows.txt lists its package)"
objects=$(cd "$dir" && pwd)/objects
output=$(mkdir -p "$(dirname "$output")" && cd "$(dirname "$output")" && pwd)/$(basename "$output")
mkdir -p "$objects"
if ! make -C "$dir/scintilla/win32" -j4 CXX="$prefix-g++-posix" AR="$prefix-ar" \
    RANLIB="$prefix-ranlib" WINDRES="$prefix-windres" DIR_O="$objects" DIR_BIN="$objects" \
    "$objects/Scintilla.dll" >"$dir/build.log" 2>&1; then
  tail -40 "$dir/build.log" >&2
  fail "Scintilla's makefile failed; the whole log is $dir/build.log"
fi
cp "$objects/Scintilla.dll" "$output"
echo "build-scintilla: $output ($arch) in $((SECONDS - started)) s, of which fetching" \
  "$((fetched - started)) s"
