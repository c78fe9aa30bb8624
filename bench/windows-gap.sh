#!/usr/bin/env bash
# Sets the 64-bit Windows build's sort run beside the native Linux build's, inside the process
# (bench/phase_times.cpp, the same code built for both), so that Wine's start-up takes no part:
# each phase of the sort command, the command whole, and what fresh memory and the C runtime's
# memcpy, memchr and memcmp cost. The native build runs twice, with huge pages and without (a
# Windows process gets none), and every round runs all of them in turn.
#
#   bench/windows-gap.sh [--kinds K,...] [--lines N] [--runs R] [--case-sensitive]
#
# Kinds as for bench/compare-gnu-sort.sh (default words,logs), N lines (default 1000000), R rounds
# (default 5); case is ignored unless --case-sensitive. Builds the linux and windows-x64 presets,
# needs what scripts/setup-wine.sh installs, and keeps its Wine prefix under build/. Only the 64-bit
# build is timed: where 32-bit programs run through qemu, as scripts/setup-wine.sh arranges on a
# kernel that runs none itself, its figures would be qemu's, not the build's.
set -euo pipefail
cd "$(dirname "$0")/.."

fail() {
  echo "windows-gap: $*" >&2
  exit 1
}

kinds=words,logs
count=1000000
runs=5
case_option=()
while [ $# -gt 0 ]; do
  case "$1" in
    --kinds | --lines | --runs)
      [ $# -ge 2 ] || fail "$1 needs a value"
      case "$1" in
        --kinds) kinds=$2 ;;
        --lines) count=$2 ;;
        --runs) runs=$2 ;;
      esac
      shift 2
      ;;
    --case-sensitive) case_option=(--case-sensitive); shift ;;
    *) fail "unknown option '$1' (see the head of $0)" ;;
  esac
done
[[ $count =~ ^[1-9][0-9]*$ ]] || fail "--lines: '$count' is not a positive whole number"
[[ $runs =~ ^[1-9][0-9]*$ ]] || fail "--runs: '$runs' is not a positive whole number"
for kind in ${kinds//,/ }; do
  [[ " words logs duplicates " == *" $kind "* ]] || fail "--kinds: '$kind' is none of: words logs duplicates"
done

cmake --preset linux >/dev/null
cmake --build --preset linux --target phase_times make_lines >/dev/null
cmake --preset windows-x64 >/dev/null
cmake --build --preset windows-x64 --target phase_times >/dev/null
native=build/linux/bench/phase_times
windows=build/windows-x64/bench/phase_times.exe
data=build/linux/bench-data
mkdir -p "$data"

# shellcheck source=scripts/wine-env.sh
source scripts/wine-env.sh
work=$(mktemp -d)
finish() {
  stop_display
  rm -rf "$work"
}
trap finish EXIT
start_display
ensure_wine_prefix || fail "no Wine prefix"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The three ways a round runs phase_times, by name.
run_as() {
  local way=$1
  shift
  case "$way" in
    native) "$native" "$@" ;;
    native-4k) "$native" "$@" --no-huge-pages ;;
    wine) "$wine64" "$windows" "$@" ;;
  esac
}
ways=(native native-4k wine)

load_at_start=$(uptime)
for kind in ${kinds//,/ }; do
  file=$data/$kind-$count.txt
  if [ ! -s "$file" ] || [ build/linux/bench/make_lines -nt "$file" ]; then
    build/linux/bench/make_lines "$kind" "$count" >"$file.partial"
    mv "$file.partial" "$file"
  fi
  # Wine's first start in a while is slow; it takes no part in the figures, but warms the prefix.
  "$wine64" "$windows" "$file" --whole >/dev/null
  echo "$kind: $runs rounds" >&2
  for ((run = 1; run <= runs; run++)); do
    for way in "${ways[@]}"; do
      run_as "$way" "$file" "${case_option[@]}" --warm >>"$work/$kind-$way"
      run_as "$way" "$file" "${case_option[@]}" --whole | grep -v '^read' >>"$work/$kind-$way"
      # The memory figures once a round, with the first kind.
      if [ "$kind" = "${kinds%%,*}" ]; then
        run_as "$way" "$file" --whole --memory | sed -n '/^command/,$p' | grep -v '^command' \
          >>"$work/memory-$way"
      fi
    done
  done
done

echo
printf 'load at the start:%s; at the end:%s\n' "${load_at_start#*load}" "$(uptime | sed 's/.*load//')"
echo "milliseconds inside the process, medians of $runs rounds; native-4k: the Linux build without"
echo "huge pages; wine: the Windows x64 build under $("$wine64" --version 2>/dev/null || echo Wine)"
table() {
  local title=$1 prefix=$2
  printf '\n%-18s %10s %10s %10s %10s %10s\n' "$title" native native-4k wine wine/nat wine/4k
  local name
  for name in $(awk '{ print $1 }' "$work/$prefix-native" | awk '!seen[$0]++'); do
    local n k w
    n=$(awk -v m="$name" '$1 == m { print $2 }' "$work/$prefix-native" | median)
    k=$(awk -v m="$name" '$1 == m { print $2 }' "$work/$prefix-native-4k" | median)
    w=$(awk -v m="$name" '$1 == m { print $2 }' "$work/$prefix-wine" | median)
    awk -v name="$name" -v n="$n" -v k="$k" -v w="$w" 'BEGIN {
      printf "%-18s %10.1f %10.1f %10.1f %10.2f %10.2f\n", name, n, k, w, (n > 0 ? w / n : 0),
        (k > 0 ? w / k : 0) }'
  done
}
for kind in ${kinds//,/ }; do
  table "$kind, $count lines" "$kind"
done
table "fresh memory, CRT" memory
