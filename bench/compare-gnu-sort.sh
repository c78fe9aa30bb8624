#!/usr/bin/env bash
# Times sortlines against GNU sort on a generated file of random words, the two in alternation,
# and measures the peak resident memory of each; prints the medians, their ratio and the goals.
#
#   bench/compare-gnu-sort.sh [--lines N] [--runs R] [--keep]
#
# N lines (default 1000000: about 28 MB, 1 to 6 words of letters a line), R runs of each
# (default 7). The commands compared:
#   sortlines FILE -o /dev/null
#   LC_ALL=C sort -s FILE -o /dev/null          (GNU coreutils, its default threads)
# Builds what it needs in build/linux first. Nothing is timed in CI.
set -euo pipefail
cd "$(dirname "$0")/.."

lines=1000000
runs=7
keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --lines) lines=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    *) echo "usage: $0 [--lines N] [--runs R] [--keep]" >&2; exit 2 ;;
  esac
done

for tool in /usr/bin/time sort; do
  command -v "$tool" >/dev/null || { echo "compare-gnu-sort: $tool is missing" >&2; exit 1; }
done

cmake --preset linux >/dev/null
cmake --build --preset linux --target sortlines sort_plugin make_lines >/dev/null
sortlines=build/linux/sortlines
make_lines=build/linux/bench/make_lines

work=$(mktemp -d)
cleanup() { [ "$keep" = 1 ] && echo "files kept in $work" || rm -rf "$work"; }
trap cleanup EXIT
file=$work/words.txt
"$make_lines" words "$lines" >"$file"
size=$(stat -c %s "$file")

# Both must give the same bytes where their orders agree: byte order with case counting.
"$sortlines" --case-sensitive "$file" -o "$work/ours"
LC_ALL=C sort -s "$file" -o "$work/theirs"
cmp -s "$work/ours" "$work/theirs" || { echo "compare-gnu-sort: the outputs differ" >&2; exit 1; }
rm -f "$work/ours" "$work/theirs"

# One run: wall seconds and peak resident kilobytes, on one line.
measure() {
  local started=$EPOCHREALTIME
  /usr/bin/time -f %M -o "$work/rss" "$@"
  local ended=$EPOCHREALTIME
  awk -v a="$started" -v b="$ended" -v rss="$(cat "$work/rss")" 'BEGIN { print b - a, rss }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# A warm-up of each puts the file and both programs in the page cache.
"$sortlines" "$file" -o /dev/null
LC_ALL=C sort -s "$file" -o /dev/null
: >"$work/ours.txt"
: >"$work/theirs.txt"
for ((run = 1; run <= runs; run++)); do
  measure "$sortlines" "$file" -o /dev/null >>"$work/ours.txt"
  measure env LC_ALL=C sort -s "$file" -o /dev/null >>"$work/theirs.txt"
done

ours=$(cut -d' ' -f1 "$work/ours.txt" | median)
theirs=$(cut -d' ' -f1 "$work/theirs.txt" | median)
our_rss=$(cut -d' ' -f2 "$work/ours.txt" | sort -n | tail -1)
their_rss=$(cut -d' ' -f2 "$work/theirs.txt" | sort -n | tail -1)
calc() { awk "BEGIN { print $1 }"; }
ratio=$(calc "$ours / $theirs")
memory_goal=$(( (4 * size + 32 * lines) / 1024 ))
verdict() { awk -v a="$1" -v b="$2" 'BEGIN { print (a <= b) ? "met" : "NOT MET" }'; }

printf 'file: %d lines, %d bytes; %d runs each, in alternation; %s cores\n' \
  "$lines" "$size" "$runs" "$(nproc)"
printf 'sortlines        median %8.1f ms   peak RSS %8d KB (%.2f x the file)\n' \
  "$(calc "$ours * 1000")" "$our_rss" "$(calc "$our_rss * 1024 / $size")"
printf 'GNU sort (C, -s) median %8.1f ms   peak RSS %8d KB (%.2f x the file)\n' \
  "$(calc "$theirs * 1000")" "$their_rss" "$(calc "$their_rss * 1024 / $size")"
printf 'time ratio sortlines / GNU sort: %.3f (goal <= 0.3: %s)\n' "$ratio" "$(verdict "$ratio" 0.3)"
printf 'sortlines peak RSS %d KB against 4 x file + 32 bytes a line = %d KB: %s\n' \
  "$our_rss" "$memory_goal" "$(verdict "$our_rss" "$memory_goal")"
