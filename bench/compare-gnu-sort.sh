#!/usr/bin/env bash
# Times sortlines against GNU sort on four kinds of text, in both case modes and with LF and CR LF
# line ends: the two in alternation, each run's peak resident memory, a check that both give the
# same bytes, and sortlines on the file already in order as a floor. Prints one table, the growth
# between line counts, and, if asked, what writing the result to a file costs. Exits 1 if the
# outputs differ anywhere. bench/README.md explains the columns.
#
#   bench/compare-gnu-sort.sh [--kinds K,...] [--modes M,...] [--ends E,...] [--lines N,...]
#                             [--runs R] [--output-cost] [--data DIR]
#   bench/compare-gnu-sort.sh --self-test
#
# Kinds (default all four): words (1 to 6 random words a line), logs (log lines of about 100
# bytes, timestamps shuffled), text (real text gathered from this machine's files), duplicates
# (300 distinct lines repeated). Modes (default both): fold, `sortlines` against `sort -s -f`;
# case, `sortlines --case-sensitive` against `sort -s`. Ends (default both): lf, crlf. Lines
# (default 1000000): several counts add a growth table. R rounds (default 5) of each cell, each
# round running every command once. Every command runs as `... FILE -o /dev/null`, GNU sort as
# `LC_ALL=C sort` with its default threads. The files are generated with a fixed seed into DIR
# (default build/linux/bench-data) and kept there for the next run. Builds what it needs in
# build/linux first. --self-test only shows that the byte check catches wrong output. Nothing is
# timed in CI.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  cat >&2 <<'EOF'
usage: bench/compare-gnu-sort.sh [--kinds K,...] [--modes M,...] [--ends E,...] [--lines N,...]
                                 [--runs R] [--output-cost] [--data DIR]
       bench/compare-gnu-sort.sh --self-test
EOF
  exit 2
}

fail() {
  echo "compare-gnu-sort: $*" >&2
  exit 1
}

kinds=words,logs,text,duplicates
modes=fold,case
ends=lf,crlf
counts=1000000
runs=5
output_cost=0
data=build/linux/bench-data
self_test=0
while [ $# -gt 0 ]; do
  case "$1" in
    --kinds | --modes | --ends | --lines | --runs | --data)
      [ $# -ge 2 ] || fail "$1 needs a value"
      case "$1" in
        --kinds) kinds=$2 ;;
        --modes) modes=$2 ;;
        --ends) ends=$2 ;;
        --lines) counts=$2 ;;
        --runs) runs=$2 ;;
        --data) data=$2 ;;
      esac
      shift 2
      ;;
    --output-cost) output_cost=1; shift ;;
    --self-test) self_test=1; shift ;;
    -h | --help) usage ;;
    *) echo "compare-gnu-sort: unknown option '$1'" >&2; usage ;;
  esac
done

# Each list holds only the names it allows, so that a typing error fails before minutes of work.
check_list() {
  local what=$1 allowed=$2 item
  [ -n "$3" ] || fail "--$what: empty"
  for item in ${3//,/ }; do
    [[ " $allowed " == *" $item "* ]] || fail "--$what: '$item' is none of: $allowed"
  done
}
check_list kinds "words logs text duplicates" "$kinds"
check_list modes "fold case" "$modes"
check_list ends "lf crlf" "$ends"
for count in ${counts//,/ }; do
  [[ $count =~ ^[1-9][0-9]*$ ]] || fail "--lines: '$count' is not a positive whole number"
done
[[ $runs =~ ^[1-9][0-9]*$ ]] || fail "--runs: '$runs' is not a positive whole number"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The check that both sorts agree. GNU sort's output on the LF file is the reference. Where the
# lines end with CR LF, the module sorts each line without its CR and writes it back with CR LF,
# so the reference gets a CR before every LF. (GNU sort's own output on the CR LF file keeps the
# CR inside the line, where it sorts after a tab: "a\tb" before "a", not after it.)
same_bytes() {
  local ours=$1 reference=$2 ending=$3
  if [ "$ending" = lf ]; then
    cmp -s "$reference" "$ours"
  else
    sed 's/$/\r/' "$reference" | cmp -s - "$ours"
  fi
}

# The check must be able to fail: a right answer passes, and each wrong one is caught.
run_self_test() {
  printf '\na\nb\nc\n' >"$work/reference"
  printf '\r\na\r\nb\r\nc\r\n' >"$work/right-crlf"
  same_bytes "$work/reference" "$work/reference" lf || fail "self-test: a right LF result failed"
  same_bytes "$work/right-crlf" "$work/reference" crlf ||
    fail "self-test: a right CR LF result failed"
  local wrong
  for wrong in '\na\nc\nb\n' 'a\nb\nc\n' '\na\nb\nc\nc\n' '\na\nb\nc' '\r\na\r\nb\r\nc\r\n'; do
    printf "$wrong" >"$work/wrong"
    ! same_bytes "$work/wrong" "$work/reference" lf || fail "self-test: LF passed '$wrong'"
  done
  for wrong in '\na\nb\nc\n' 'a\r\nb\r\nc\r\n' '\r\na\r\nc\r\nb\r\n' '\r\na\r\nb\r\nc\n'; do
    printf "$wrong" >"$work/wrong"
    ! same_bytes "$work/wrong" "$work/reference" crlf || fail "self-test: CR LF passed '$wrong'"
  done
  echo "compare-gnu-sort: self-test passed"
}
if [ "$self_test" = 1 ]; then
  run_self_test
  exit 0
fi

for tool in /usr/bin/time sort awk cmp sed grep; do
  command -v "$tool" >/dev/null || fail "$tool is missing"
done

cmake --preset linux >/dev/null
cmake --build --preset linux --target sortlines sort_plugin make_lines >/dev/null
sortlines=build/linux/sortlines
make_lines=build/linux/bench/make_lines
mkdir -p "$data"

# The text files under the directories given, in sorted order of path, each line ended by LF.
# Binary files (those holding a zero byte) are left out; CRs go, so that every line ends the same.
# A directory that is missing, or holds no text, gives nothing.
text_under() {
  { find "$@" -type f -print0 2>/dev/null || true; } | LC_ALL=C sort -z |
    { LC_ALL=C xargs -0 -r grep -I -h -- '' || true; } | tr -d '\r'
}

# Real text, the same on the same machine: the licences whole, Python's library up to half the
# lines, the system headers for the rest, and all of it again while there are too few. Blank
# lines stay, as in any real file. Says where the lines came from in FILE.source.
make_text() {
  local count=$1 out=$2
  text_under /usr/share/common-licenses >"$work/licences"
  text_under /usr/lib/python3* -name '*.py' | awk -v n=$((count / 2)) 'NR <= n' >"$work/python"
  text_under /usr/include >"$work/headers"
  local licences python headers have round
  licences=$(wc -l <"$work/licences")
  python=$(wc -l <"$work/python")
  headers=$(wc -l <"$work/headers")
  have=$((licences + python + headers))
  [ "$have" -gt 0 ] ||
    fail "no text files under /usr/share/common-licenses, /usr/lib/python3* or /usr/include"
  cat "$work/licences" "$work/python" "$work/headers" >"$work/pool"
  rm -f "$work/licences" "$work/python" "$work/headers"
  for ((round = 0; round * have < count; round++)); do cat "$work/pool"; done |
    awk -v n="$count" 'NR <= n' >"$out"
  rm -f "$work/pool"
  local repeated=""
  if [ "$have" -lt "$count" ]; then
    repeated=", all repeated: the machine has $have lines"
  else
    licences=$((licences < count ? licences : count))
    python=$((python < count - licences ? python : count - licences))
    headers=$((count - licences - python))
  fi
  printf 'text, %d lines, %d bytes: %d lines of licences (/usr/share/common-licenses), %d of Python modules (/usr/lib/python3*), %d of headers (/usr/include)%s\n' \
    "$count" "$(stat -c %s "$out")" "$licences" "$python" "$headers" "$repeated" >"$out.source"
}

# The files of a kind and count, LF and CR LF.
lf_file() { echo "$data/$1-$2.txt"; }
crlf_file() { echo "$data/$1-$2.crlf.txt"; }
file_for() { if [ "$3" = lf ]; then lf_file "$1" "$2"; else crlf_file "$1" "$2"; fi; }

# Makes the files of a kind and count. Generated kinds are made once, and again only when
# make_lines changes; real text is gathered anew by every run of this script, as the machine's
# files may have changed.
prepare_files() {
  local kind=$1 count=$2 lf crlf
  lf=$(lf_file "$kind" "$count")
  crlf=$(crlf_file "$kind" "$count")
  if [ "$kind" = text ]; then
    make_text "$count" "$lf"
  elif [ ! -s "$lf" ] || [ "$make_lines" -nt "$lf" ]; then
    "$make_lines" "$kind" "$count" >"$lf.partial"
    mv "$lf.partial" "$lf"
  fi
  if [[ ",$ends," == *,crlf,* ]] && { [ ! -s "$crlf" ] || [ "$lf" -nt "$crlf" ]; }; then
    sed 's/$/\r/' "$lf" >"$crlf.partial"
    mv "$crlf.partial" "$crlf"
  fi
}

# One run: wall seconds and peak resident kilobytes, on one line.
measure() {
  local started=$EPOCHREALTIME
  /usr/bin/time -f %M -o "$work/rss" "$@"
  local ended=$EPOCHREALTIME
  awk -v a="$started" -v b="$ended" -v rss="$(cat "$work/rss")" 'BEGIN { print b - a, rss }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
largest() { sort -g | tail -1; }
smallest() { sort -g | head -1; }
calc() { awk "BEGIN { print $1 }"; }

ours_command() {
  local mode=$1
  echo "$sortlines"
  [ "$mode" = case ] && echo --case-sensitive || true
}
theirs_command() {
  local mode=$1
  printf '%s\n' env LC_ALL=C sort -s
  [ "$mode" = fold ] && echo -f || true
}

# One cell of the table: checks, then R rounds of the three runs; appends its row to $results.
# Each line count's cells run one after another: on this kind of machine a run is faster when the
# one before it freed more memory a moment ago, so a cell's runs follow runs of the same size.
results=$work/results
: >"$results"
load_at_start=$(uptime)
run_cell() {
  local kind=$1 ending=$2 mode=$3 count=$4 file lf
  local -a ours theirs
  mapfile -t ours < <(ours_command "$mode")
  mapfile -t theirs < <(theirs_command "$mode")
  file=$(file_for "$kind" "$count" "$ending")
  lf=$(lf_file "$kind" "$count")
  echo "$kind $ending $mode $count: checking, then $runs rounds" >&2

  # The checking runs also bring the files into the page cache for the timed ones.
  "${ours[@]}" "$file" -o "$work/ours"
  "${theirs[@]}" "$lf" -o "$work/reference"
  local same=yes
  same_bytes "$work/ours" "$work/reference" "$ending" || same=NO
  # The floor: the same run on the file already in order, which needs no ordering.
  mv "$work/ours" "$work/in-order"
  rm -f "$work/reference"
  "${theirs[@]}" "$file" -o /dev/null

  : >"$work/ours.txt"
  : >"$work/theirs.txt"
  : >"$work/floor.txt"
  local run
  for ((run = 1; run <= runs; run++)); do
    # The floor between the two, so that sortlines still follows GNU sort and GNU sort a run of
    # sortlines, as they would without it.
    measure "${ours[@]}" "$file" -o /dev/null >>"$work/ours.txt"
    measure "${ours[@]}" "$work/in-order" -o /dev/null >>"$work/floor.txt"
    measure "${theirs[@]}" "$file" -o /dev/null >>"$work/theirs.txt"
  done
  rm -f "$work/in-order"
  printf '%s %s %s %s %s %s %s %s %s %s %s %s %s\n' "$kind" "$ending" "$mode" "$count" \
    "$(stat -c %s "$file")" \
    "$(cut -d' ' -f1 "$work/ours.txt" | median)" "$(cut -d' ' -f1 "$work/theirs.txt" | median)" \
    "$(cut -d' ' -f2 "$work/ours.txt" | largest)" "$(cut -d' ' -f2 "$work/theirs.txt" | largest)" \
    "$same" "$(cut -d' ' -f1 "$work/floor.txt" | median)" \
    "$(cut -d' ' -f1 "$work/ours.txt" | smallest)" "$(cut -d' ' -f1 "$work/theirs.txt" | smallest)" \
    >>"$results"
}

for count in ${counts//,/ }; do
  for kind in ${kinds//,/ }; do
    echo "$kind $count: making the files" >&2
    prepare_files "$kind" "$count"
  done
done
for count in ${counts//,/ }; do
  for kind in ${kinds//,/ }; do
    for ending in ${ends//,/ }; do
      for mode in ${modes//,/ }; do
        run_cell "$kind" "$ending" "$mode" "$count"
      done
    done
  done
done

echo
printf '%s cores; load at the start:%s; at the end:%s\n' "$(nproc)" "${load_at_start#*load}" \
  "$(uptime | sed 's/.*load//')"
for kind in ${kinds//,/ }; do
  for count in ${counts//,/ }; do
    [ -f "$data/$kind-$count.txt.source" ] && cat "$data/$kind-$count.txt.source"
  done
done
echo "medians of $runs runs each, in alternation; peak RSS the largest of the runs"
echo
# Time goal: sortlines at most 0.30 of GNU sort. Memory goal: its peak at most 3.2 times the file
# plus 16 bytes a line; peaks and the goal are given as multiples of the file's size. The floor is
# sortlines on the file already in order, against GNU sort on the file itself.
awk '
  function verdict(ok) { return ok ? "met" : "NOT MET" }
  BEGIN {
    printf "%-10s %-4s %-4s %8s %6s | %9s %9s %6s %-7s %6s %-4s | %6s %6s %-7s %6s\n", "kind",
      "ends", "mode", "lines", "MB", "sortlines", "GNU sort", "ratio", "<=0.30", "floor", "same",
      "peak", "goal", "<=goal", "GNU"
  }
  {
    lines = $4; bytes = $5; ratio = $6 / $7
    peak = $8 * 1024 / bytes; goal = 3.2 + 16 * lines / bytes
    printf "%-10s %-4s %-4s %8d %6.1f | %8.3fs %8.3fs %6.3f %-7s %6.3f %-4s | %6.2f %6.2f %-7s %6.2f\n",
      $1, $2, $3, lines, bytes / 1e6, $6, $7, ratio, verdict(ratio <= 0.30), $11 / $7, $10, peak,
      goal, verdict(peak <= goal), $9 * 1024 / bytes
  }' "$results"

# Growth: each count against the count before it in the list, for each cell, from the medians and
# from the fastest runs (other work on the machine only ever adds time); the medians are judged.
if [ "$(echo "${counts//,/ }" | wc -w)" -gt 1 ]; then
  echo
  awk '
    BEGIN {
      printf "%-10s %-4s %-4s %-17s | %9s %-7s %9s | %9s %9s\n", "kind", "ends", "mode", "lines",
        "sortlines", "<=goal", "fastest", "GNU sort", "fastest"
    }
    {
      cell = $1 " " $2 " " $3
      if (cell in ours) {
        growth = $6 / ours[cell]; goal = 12 * $4 / (10 * count[cell])
        printf "%-10s %-4s %-4s %8d/%-8d | %8.2fx %-7s %8.2fx | %8.2fx %8.2fx\n", $1, $2, $3, $4,
          count[cell], growth, growth <= goal ? "met" : "NOT MET", $12 / oursFastest[cell],
          $7 / theirs[cell], $13 / theirsFastest[cell]
      }
      ours[cell] = $6; theirs[cell] = $7; count[cell] = $4
      oursFastest[cell] = $12; theirsFastest[cell] = $13
    }
    END { print "(goal: at most 12 times the time for 10 times the lines)" }' "$results"
fi

# Writing to a file: sortlines flushes it to disk before the rename that replaces the target;
# GNU sort does not flush.
if [ "$output_cost" = 1 ]; then
  echo
  echo "writing the result to a file in $data (LF, case ignored), medians of $runs runs:"
  printf '%-10s %8s %12s %12s %9s %12s\n' kind lines "-o /dev/null" "-o FILE" cost "GNU -o FILE"
  count=${counts%%,*}
  for kind in ${kinds//,/ }; do
    file=$(lf_file "$kind" "$count")
    : >"$work/null.txt"
    : >"$work/file.txt"
    : >"$work/gnu.txt"
    for ((run = 1; run <= runs; run++)); do
      measure "$sortlines" "$file" -o /dev/null >>"$work/null.txt"
      measure "$sortlines" "$file" -o "$data/sorted.txt" >>"$work/file.txt"
      measure env LC_ALL=C sort -s -f "$file" -o "$data/sorted.txt" >>"$work/gnu.txt"
    done
    rm -f "$data/sorted.txt"
    null=$(cut -d' ' -f1 "$work/null.txt" | median)
    to_file=$(cut -d' ' -f1 "$work/file.txt" | median)
    gnu=$(cut -d' ' -f1 "$work/gnu.txt" | median)
    printf '%-10s %8d %11.3fs %11.3fs %8.3fs %11.3fs\n' "$kind" "$count" "$null" "$to_file" \
      "$(calc "$to_file - $null")" "$gnu"
  done
fi

# A difference is a fault of the module (or of this script), whatever the figures say.
differing=$(awk '$10 != "yes"' "$results" | wc -l)
[ "$differing" -eq 0 ] || fail "the outputs differ in $differing of the cells above"
