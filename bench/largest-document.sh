#!/usr/bin/env bash
# The largest document of words and of log lines that the 32-bit Sort.dll sorts inside the 32-bit
# Wine test program with real Scintilla views, in a plain 2 GiB address space and in a
# large-address-aware one (a copy of the program with that flag set in its PE header). Each of
# the four measurements is one Wine process that grows the document by a fifth until a sort fails
# (the test AddressSpace.DISABLED_LargestDocumentSorted); only sizes count. Under qemu each takes
# a few minutes; they run side by side.
#
#   bench/largest-document.sh [FOLDER]   FOLDER holds wine_host_tests.exe, Sort.dll and
#                                        Scintilla.dll (default: build/windows-x86)
# No -e: a run that fails is reported beside the others, and the script fails at the end.
set -uo pipefail
cd "$(dirname "$0")/.."
folder=${1:-build/windows-x86}
source scripts/wine-env.sh
[ "$(scripts/setup-wine.sh | tail -1)" = "wine32: ready" ] || { echo "no 32-bit Wine" >&2; exit 1; }
start_display || exit 1
trap stop_display EXIT
ensure_wine_prefix || exit 1

# IMAGE_FILE_LARGE_ADDRESS_AWARE (0x20) in the COFF header's Characteristics, 22 bytes after the
# PE signature whose offset the DOS header holds at 0x3C.
aware="$folder/wine_host_tests_large_address_aware.exe"
cp "$folder/wine_host_tests.exe" "$aware"
pe=$(od -An -tu4 -j60 -N4 "$aware" | tr -d ' ')
flags=$(( $(od -An -tu2 -j$((pe + 22)) -N2 "$aware" | tr -d ' ') | 0x20 ))
printf "\\x$(printf %02x $((flags & 255)))\\x$(printf %02x $((flags >> 8)))" |
  dd of="$aware" bs=1 seek=$((pe + 22)) conv=notrunc status=none

logs=$(mktemp -d)
runs=()
for program in wine_host_tests wine_host_tests_large_address_aware; do
  for kind in words logs; do
    SORT_LARGEST_KIND=$kind "$wine32" "$folder/$program.exe" --gtest_also_run_disabled_tests \
      --gtest_filter=AddressSpace.DISABLED_LargestDocumentSorted 2>&1 | sed 's/\r$//' \
      >"$logs/$program-$kind.log" &
    runs+=($!)
  done
done
# The runs alone: a bare wait would wait for the X server too.
wait "${runs[@]}"
status=0
for program in wine_host_tests wine_host_tests_large_address_aware; do
  for kind in words logs; do
    if result=$(grep -m1 '^largest ' "$logs/$program-$kind.log"); then
      echo "$program: $result"
    else
      echo "$program: $kind: no result; $(tail -3 "$logs/$program-$kind.log")" >&2
      status=1
    fi
  done
done
rm -rf "$logs" "$aware"
exit $status
