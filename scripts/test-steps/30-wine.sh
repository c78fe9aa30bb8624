#!/usr/bin/env bash
# Runs the real Sort.dll in Windows processes under Wine, 64-bit and 32-bit: the test program of
# tests/wine/ loads it beside itself, gives it two real Scintilla windows (Scintilla.dll, which the
# Windows builds make from Debian's source package) as the host's views, and checks its menu, its
# options, its sorts and, on 32-bit, its calling convention; it also holds our in-memory edit
# control to Win32 Scintilla. Each test program is judged by the results it writes, not by its
# exit code, which a busy machine can spoil (docs/wine-verdict.md). Fails when a check fails or a
# program cannot run. A machine that cannot run 32-bit Windows programs gets the 64-bit part only,
# and the run says so on the summary line.
# No -e: every check runs even if an earlier one failed, each failure is collected for the summary,
# and the checks read the exit codes of programs that are meant to fail.
set -uo pipefail
cd "$(dirname "$0")/../.."
source scripts/test-steps/common.sh
source scripts/wine-env.sh
source tests/wine/judged_run.sh

scripts/install-deps.sh scripts/packages/build.txt scripts/packages/windows.txt ||
  { note "FAILED: could not install the build packages"; exit 1; }
started=$SECONDS
wine32_status=$(scripts/setup-wine.sh | tail -1)
echo "wine: set up in $((SECONDS - started)) s; $wine32_status"
[ -x "$wine64" ] || { note "FAILED: no 64-bit Wine"; exit 1; }

for preset in windows-x64 windows-x86; do
  cmake --preset "$preset" -DSORT_WERROR=ON >/dev/null &&
    cmake --build --preset "$preset" || { note "FAILED: the $preset build"; exit 1; }
  [ -f "build/$preset/Scintilla.dll" ] ||
    { note "FAILED: the $preset build made no Scintilla.dll for the tests"; exit 1; }
done

start_display || { note "FAILED: no X server for Wine's windows"; exit 1; }
# One trap for every exit from here on: no Wine process or X server is left, nor the sample files
# and the test programs' results once they are made.
sample=
runs=
mounts=()
trap 'stop_display; unmount_all; [ -z "$sample" ] || rm -rf "$sample"
  [ -z "$runs" ] || rm -rf "$runs"' EXIT
# The file systems a check mounted, the last first; lazily, should a file there still be open.
unmount_all() {
  local i
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount -l "${mounts[i]}" 2>/dev/null; done
  mounts=()
}

started=$SECONDS
if [ -f "$WINEPREFIX/system.reg" ]; then
  echo "wine: reusing the prefix $WINEPREFIX"
elif ensure_wine_prefix; then
  echo "wine: created the prefix $WINEPREFIX in $((SECONDS - started)) s"
else
  note "FAILED: Wine could not create the prefix $WINEPREFIX"
  exit 1
fi
quiet_crashes || { note "FAILED: Wine's crash debugger could not be turned off"; exit 1; }

# One Wine process per width runs every check of that width. Wine ends its lines with CR LF.
failed=0
results=()
# Every check ends in one of these: its line in the log, and its name and outcome for the summary.
check_passed() {
  echo "wine: $2"
  results+=("$1 passed")
}
check_failed() {
  echo "wine: $2" >&2
  results+=("$1 FAILED")
  failed=1
}

# The optional fourth argument is the program's test filter. Runs of one program share its list
# of tests, which costs a Wine start of its own: a 32-bit one can take a minute under qemu.
runs=$(mktemp -d)
run_tests() {
  local width=$1 loader=$2 program=$3 test_filter=${4:-}
  local started=$SECONDS run=$runs/${width// /-} folder=${program%/*}
  local list=$runs/${folder##*/}.list.xml
  judged_run 900 "$list" "$run" "$test_filter" "$loader" "$program"
  local passed=$?
  # The 32-bit program sweeps its free address space down across the sort's limits and names them.
  local limit
  limit=$(grep '^32-bit limit: ' "$run.log" | paste -sd ';' | sed 's/;32-bit limit: /; /g')
  [ -n "$limit" ] && results+=("$limit")
  if [ "$passed" -ne 0 ]; then
    check_failed "$width" "$width FAILED after $((SECONDS - started)) s: ${verdict#FAILED: }"
    return
  fi
  check_passed "$width" "$width passed in $((SECONDS - started)) s: ${verdict#passed: }"
  # Complete results pass whatever the end; the summary says how the program ended.
  local ending
  ending=$(tr ';' '\n' <<<"$verdict" | sed -n 's/^ *\(.* after its results were written.*\)/\1/p')
  [ -z "$ending" ] || results[-1]="$width passed, $ending"
}

# The command-line host built for Windows writes the same bytes as the Linux one, CR LF and zero
# bytes included: standard output in binary mode, files through the same replacement.
sample=$(mktemp -d)
printf 'b\r\nc\0x\r\na\r\n' >"$sample/crlf.txt"
# Larger than a page and than the 64 KiB in which Windows grants address space, so that a view of
# the file that is too short is read past.
seq 30000 -1 1 >"$sample/long.txt"
configure_if_missing linux
cmake --build --preset linux --target sortlines >/dev/null
# Each run of sortlines.exe gets as long as a 32-bit start through qemu on a busy machine may need,
# and then fails.
within() { timeout -k 30 300 "$@"; }

check_sortlines() {
  local width=$1 loader=$2 program=$3 arguments
  for arguments in "-d $sample/crlf.txt" "-c -k -s 3:3 examples/shopping.txt" "$sample/long.txt" \
    "--menu -ck"; do
    # shellcheck disable=SC2086
    if ! cmp -s <(within "$loader" "$program" $arguments 2>/dev/null) \
      <(build/linux/sortlines $arguments); then
      check_failed "$width sortlines.exe" \
        "$width sortlines.exe $arguments differs from sortlines on Linux"
      return
    fi
  done
  mkdir -p "$sample/in-place"
  cp "$sample/crlf.txt" "$sample/in-place/doc.txt"
  within "$loader" "$program" -i "$sample/in-place/doc.txt" 2>/dev/null
  if ! cmp -s "$sample/in-place/doc.txt" <(build/linux/sortlines "$sample/crlf.txt"); then
    check_failed "$width sortlines.exe" \
      "$width sortlines.exe -i did not replace the file with the sorted text"
    return
  fi
  # ReplaceFileW took the temporary's place: nothing else is left beside the file.
  if [ "$(ls -A "$sample/in-place")" != doc.txt ]; then
    check_failed "$width sortlines.exe" "$width sortlines.exe -i left $(ls -A "$sample/in-place" |
      paste -sd ' ') where only doc.txt should be"
    return
  fi
  check_passed "$width sortlines.exe" "$width sortlines.exe writes what sortlines writes on Linux"
}

# Without a display the host cannot make its windows. That is an error that names the window,
# never the input written back unsorted with exit status 0.
check_sortlines_without_display() {
  local width=$1 loader=$2 program=$3 said code
  said=$(within env -u DISPLAY "$loader" "$program" "$sample/crlf.txt" 2>&1 >"$sample/no-display.out")
  code=$?
  said=$(sed 's/\r$//' <<<"$said")
  local expected="sortlines: cannot set up the host: the host's main window could not be made"
  if [ "$code" -ne 1 ] || [ "$said" != "$expected" ] || [ -s "$sample/no-display.out" ]; then
    check_failed "$width sortlines.exe without a display" \
      "$width sortlines.exe without a display: exit code $code, said '$said', wrote $(wc -c \
        <"$sample/no-display.out") bytes; expected exit code 1, '$expected' and nothing written"
    return
  fi
  check_passed "$width sortlines.exe without a display" \
    "$width sortlines.exe without a display fails as it should: $said"
}

# NUL is Windows' /dev/null: a device, not a file that a temporary one could replace. Writing the
# result there succeeds and leaves nothing behind.
check_sortlines_to_nul() {
  local width=$1 loader=$2 program=$3 said code
  mkdir "$sample/nul"
  cp "$sample/crlf.txt" "$sample/nul/in.txt"
  said=$(cd "$sample/nul" && within "$loader" "$OLDPWD/$program" -o NUL in.txt 2>&1)
  code=$?
  if [ "$code" -ne 0 ] || [ -n "$said" ] || [ "$(ls -A "$sample/nul")" != in.txt ]; then
    check_failed "$width sortlines.exe -o NUL" \
      "$width sortlines.exe -o NUL: exit code $code, said '$said', left $(ls -A "$sample/nul" |
        paste -sd ' '); expected exit code 0, nothing said or left"
    return
  fi
  check_passed "$width sortlines.exe -o NUL" "$width sortlines.exe -o NUL writes to the device"
}

# -o onto a file that does not exist moves the temporary into its place (MoveFileExW), where -i
# above replaced one that does (ReplaceFileW). The code is the same for both widths, so the
# 64-bit build alone runs it. Wine keeps no Windows access list of a file (it maps one to the Unix
# mode, roughly), so what ReplaceFileW keeps of the original's list cannot be seen here. In a
# folder that does not exist no temporary can be made, and the run says so rather than that every
# name it tried was taken.
check_sortlines_new_file() {
  local width=$1 loader=$2 program=$3 said code
  mkdir "$sample/new"
  cp "$sample/crlf.txt" "$sample/new/in.txt"
  said=$(within "$loader" "$program" -o "$sample/new/sorted.txt" "$sample/new/in.txt" 2>&1)
  code=$?
  if [ "$code" -ne 0 ] || ! cmp -s "$sample/new/sorted.txt" <(build/linux/sortlines \
    "$sample/crlf.txt") || [ "$(ls -A "$sample/new" | paste -sd ' ')" != "in.txt sorted.txt" ]; then
    check_failed "$width sortlines.exe -o a new file" \
      "$width sortlines.exe -o a new file: exit code $code, said '$said', left $(ls -A \
        "$sample/new" | paste -sd ' '); expected exit code 0, in.txt and the sorted sorted.txt"
    return
  fi
  local missing=$sample/new/missing/sorted.txt
  local expected="sortlines: $missing: cannot write: no such file"
  said=$(within "$loader" "$program" -o "$missing" "$sample/new/in.txt" 2>&1)
  code=$?
  said=$(sed 's/\r$//' <<<"$said")
  if [ "$code" -ne 1 ] || [ "$said" != "$expected" ]; then
    check_failed "$width sortlines.exe -o a new file" \
      "$width sortlines.exe -o into a missing folder: exit code $code, said '$said'; expected \
exit code 1 and '$expected'"
    return
  fi
  check_passed "$width sortlines.exe -o a new file" "$width sortlines.exe -o makes a new file"
}

# The output named as the input is replaced as -i replaces it, after the input was read and let
# go; -i refuses NUL, a device, which it would otherwise write over where it is, and a file that
# does not exist, never reading standard input in its place (which holds text here, so that a run
# that read it would make the file).
check_sortlines_output_is_input() {
  local width=$1 loader=$2 program=$3 said code
  mkdir "$sample/same"
  cp "$sample/crlf.txt" "$sample/same/doc.txt"
  said=$(within "$loader" "$program" -o "$sample/same/doc.txt" "$sample/same/doc.txt" 2>&1)
  code=$?
  if [ "$code" -ne 0 ] || ! cmp -s "$sample/same/doc.txt" <(build/linux/sortlines \
    "$sample/crlf.txt") || [ "$(ls -A "$sample/same")" != doc.txt ]; then
    check_failed "$width sortlines.exe FILE -o FILE" \
      "$width sortlines.exe FILE -o FILE: exit code $code, said '$said', left $(ls -A \
        "$sample/same" | paste -sd ' '); expected exit code 0 and doc.txt sorted"
    return
  fi
  local row input expected
  for row in "NUL|sortlines: cannot sort in place: NUL is not a regular file" \
    "missing.txt|sortlines: missing.txt: no such file"; do
    IFS='|' read -r input expected <<<"$row"
    said=$(cd "$sample/same" &&
      within "$loader" "$OLDPWD/$program" -i "$input" 2>&1 <"$OLDPWD/examples/shopping.txt")
    code=$?
    said=$(sed 's/\r$//' <<<"$said")
    if [ "$code" -ne 1 ] || [ "$said" != "$expected" ] ||
      [ "$(ls -A "$sample/same")" != doc.txt ]; then
      check_failed "$width sortlines.exe -i $input" \
        "$width sortlines.exe -i $input: exit code $code, said '$said', left $(ls -A \
          "$sample/same" | paste -sd ' '); expected exit code 1, '$expected' and doc.txt alone"
      return
    fi
  done
  check_passed "$width sortlines.exe FILE -o FILE, -i NUL" \
    "$width sortlines.exe replaces FILE given as -o FILE and refuses -i NUL and a missing file"
}

# -i while another program renames things in the input's folder: a module of tests/ does it as it
# reads the document, which it then gives back unchanged. Windows lets nobody rename or delete the
# file while sortlines holds it, nor rename another file over it; but under Wine the folder on its
# path can be moved aside and another put at its name. The name then holds another file, which is
# never replaced: the run ends with exit 1, and every file keeps what it held.
# Each case: the name renamed aside (or -), what is renamed to that name, the exit code, every file
# left, with which text it holds (nothing else, no temporary), and "layered" for a folder whose two
# files' indexes differ only in the top bit of the high half (layered_folder below).
check_sortlines_swapped_input() {
  local width=$1 loader=$2 program=$3 row
  local module=${program%/*}/cutting_module.dll
  local rows=(
    "in/doc.txt|-|in/other.txt|0|in/doc.txt=input in/other.txt=other new/doc.txt=other"
    "in/doc.txt|in/doc.aside|in/other.txt|0|in/doc.txt=input in/other.txt=other new/doc.txt=other"
    "in|in.aside|new|1|in.aside/doc.txt=input in.aside/other.txt=other in/doc.txt=other"
    "in|in.aside|new|1|in.aside/doc.txt=input in.aside/other.txt=other in/doc.txt=other|layered"
  )
  for row in "${rows[@]}"; do
    local moved aside other expected_code expected_files layers
    IFS='|' read -r moved aside other expected_code expected_files layers <<<"$row"
    local dir=$sample/swap-${aside//\//-}${layers:+-$layers}
    if [ -n "$layers" ]; then
      if ! layered_folder "$dir"; then
        echo "wine: SKIPPED $width sortlines.exe -i, names swapped, layered: $layered_why" >&2
        results+=("SKIPPED $width sortlines.exe -i, names swapped, layered: $layered_why")
        continue
      fi
    else
      mkdir -p "$dir/in" "$dir/new"
      cp "$sample/crlf.txt" "$dir/in/doc.txt"
      printf 'other\r\n' >"$dir/new/doc.txt"
      cp "$dir/new/doc.txt" "$dir/in/other.txt"
    fi
    local said code
    said=$(SORT_CUT_WHEN=swap SORT_CUT_FILE="$dir/$moved" SORT_SWAP_FILE="$dir/$other" \
      SORT_SWAP_ASIDE=$([ "$aside" = - ] || echo "$dir/$aside") \
      within "$loader" "$program" --plugin "$module" -i "$dir/in/doc.txt" 2>&1)
    code=$?
    said=$(sed 's/\r$//' <<<"$said")
    local expected=""
    [ "$expected_code" -eq 1 ] &&
      expected="sortlines: $dir/in/doc.txt: cannot write: changed by another program meanwhile"
    local files="" file
    while read -r file; do
      if cmp -s "$dir/$file" "$sample/crlf.txt"; then
        files+=" $file=input"
      elif cmp -s "$dir/$file" <(printf 'other\r\n'); then
        files+=" $file=other"
      else
        files+=" $file=?"
      fi
    done < <(cd "$dir" && find . -type f -printf '%P\n' | LC_ALL=C sort)
    if [ "$code" -ne "$expected_code" ] || [ "$said" != "$expected" ] ||
      [ "${files# }" != "$expected_files" ]; then
      check_failed "$width sortlines.exe -i, names swapped" \
        "$width sortlines.exe -i, $moved renamed to $aside and $other to $moved: exit code \
$code, said '$said', left '${files# }'; expected exit code $expected_code, '$expected' and \
'$expected_files'"
      return
    fi
  done
  check_passed "$width sortlines.exe -i, names swapped" \
    "$width sortlines.exe -i replaces only the file it read, however its names are swapped"
}

# Makes DIR the folder of the swap above as two layers of an overlay mount: in/ (doc.txt and
# other.txt) on the lower one, new/doc.txt on the upper one, each layer a file system of its own.
# With xino the overlay numbers a file by its layer's number in the top bit above the layer's own
# inode number, which Wine gives as the file index; new/doc.txt is made until tmpfs, which numbers
# its files one after another, gives it in/doc.txt's number. The two indexes then differ only in
# the top bit of the high half, which a file's identity must keep. Needs root; when it cannot,
# sets layered_why to the reason. Not in a subshell: the trap must know what it mounted.
layered_why=
layered_folder() {
  local dir=$1 layers=$1.layers
  mkdir -p "$dir" "$layers/lower" "$layers/upper"
  local layer
  for layer in lower upper; do
    mount -t tmpfs "sort-$layer" "$layers/$layer" 2>/dev/null ||
      { layered_why="cannot mount a tmpfs (not root?)"; return 1; }
    mounts+=("$layers/$layer")
  done
  mkdir "$layers/upper/merged" "$layers/upper/work" "$layers/upper/merged/new" "$layers/lower/in"
  printf 'other\r\n' >"$layers/upper/merged/new/doc.txt"
  printf 'other\r\n' >"$layers/lower/in/other.txt"
  local wanted number held put
  wanted=$(stat -c %i "$layers/upper/merged/new/doc.txt")
  while :; do
    cp "$sample/crlf.txt" "$layers/lower/in/doc.txt"
    number=$(stat -c %i "$layers/lower/in/doc.txt")
    [ "$number" -lt "$wanted" ] || break
    rm "$layers/lower/in/doc.txt"
  done
  mount -t overlay sort-layers -o "lowerdir=$layers/lower,upperdir=$layers/upper/merged,\
workdir=$layers/upper/work,xino=on,redirect_dir=on" "$dir" 2>/dev/null ||
    { layered_why="cannot mount an overlay with xino and redirect_dir"; return 1; }
  mounts+=("$dir")
  held=$(printf %x "$(stat -c %i "$dir/in/doc.txt")")
  put=$(printf %x "$(stat -c %i "$dir/new/doc.txt")")
  [ "$held" = "$(printf '8%015x' "0x$put")" ] && return 0
  layered_why="the layers' files are numbered $held and $put, not apart in the top bit alone"
  return 1
}

# Calls of sortlines.exe that fail only with the process's tables full, failed on purpose by a
# module of tests/wine/ that rewrites the program's imports as it loads, or a descriptor it frees:
# the file is then left as it was, with no temporary beside it, and the run says why; the input is
# never read from standard input instead (which holds text here, so that a run that read it would
# replace the file). Each case: the module's setting, the arguments, the exit code and what is said.
check_sortlines_failing_calls() {
  local width=$1 loader=$2 program=$3 row
  local module=$PWD/${program%/*}/interposing_module.dll
  local rows=(
    "INTERPOSED_FAIL=DuplicateHandle:4:1|-i doc.txt|1|sortlines: doc.txt: Input/output error"
    "INTERPOSED_FAIL=_open_osfhandle:24:1|-i doc.txt|1|sortlines: doc.txt: Too many open files"
    "INTERPOSED_FAIL=_open_osfhandle:24:2|-i doc.txt|1|\
sortlines: doc.txt: cannot write: Too many open files"
    # The module closes descriptor 0 before the result is written: the device gets it.
    "INTERPOSED_CLOSE_STDIN=1|-o NUL doc.txt|0|"
  )
  mkdir "$sample/failing"
  for row in "${rows[@]}"; do
    local setting arguments expected_code expected said code
    IFS='|' read -r setting arguments expected_code expected <<<"$row"
    cp "$sample/crlf.txt" "$sample/failing/doc.txt"
    # shellcheck disable=SC2086
    said=$(cd "$sample/failing" && within env "$setting" "$loader" "$OLDPWD/$program" \
      --plugin "$module" $arguments 2>&1 <"$OLDPWD/examples/shopping.txt")
    code=$?
    said=$(sed 's/\r$//' <<<"$said")
    if [ "$code" -ne "$expected_code" ] || [ "$said" != "$expected" ] ||
      [ "$(ls -A "$sample/failing")" != doc.txt ] ||
      ! cmp -s "$sample/failing/doc.txt" "$sample/crlf.txt"; then
      check_failed "$width sortlines.exe, calls failed" \
        "$width sortlines.exe $arguments with $setting: exit code $code, said '$said', left \
$(ls -A "$sample/failing" | paste -sd ' '); expected exit code $expected_code, '$expected' and \
doc.txt as it was"
      return
    fi
  done
  check_passed "$width sortlines.exe, calls failed" \
    "$width sortlines.exe leaves the file as it was when its calls fail"
}

run_tests 64-bit "$wine64" build/windows-x64/wine_host_tests.exe
check_sortlines 64-bit "$wine64" build/windows-x64/sortlines.exe
check_sortlines_without_display 64-bit "$wine64" build/windows-x64/sortlines.exe
check_sortlines_to_nul 64-bit "$wine64" build/windows-x64/sortlines.exe
check_sortlines_new_file 64-bit "$wine64" build/windows-x64/sortlines.exe
check_sortlines_output_is_input 64-bit "$wine64" build/windows-x64/sortlines.exe
check_sortlines_swapped_input 64-bit "$wine64" build/windows-x64/sortlines.exe
check_sortlines_failing_calls 64-bit "$wine64" build/windows-x64/sortlines.exe
if [ "$wine32_status" = "wine32: ready" ]; then
  # The sweep to the end of the address space gets a process of its own: should Scintilla fail
  # inside a replacement, its window is in a state that breaks later tests of the same process.
  run_tests 32-bit "$wine32" build/windows-x86/wine_host_tests.exe '-AddressSpace.*'
  run_tests "32-bit address space" "$wine32" build/windows-x86/wine_host_tests.exe 'AddressSpace.*'
  check_sortlines 32-bit "$wine32" build/windows-x86/sortlines.exe
else
  reason=${wine32_status#wine32: unavailable: }
  echo "wine: ************************************************************" >&2
  echo "wine: SKIPPED 32-bit: $reason" >&2
  echo "wine: NONE of the 32-bit checks ran, the calling convention and setInfo among them" >&2
  echo "wine: ************************************************************" >&2
  results+=("SKIPPED 32-bit: $reason")
fi

summary=$(printf '%s; ' "${results[@]}")
note "${summary%; }"
exit $failed
