# Sourced by the scripts that run a GoogleTest program whose exit code cannot be trusted (the Wine
# step; the test of the verdict): runs it and judges it by the results it writes, through
# gtest_verdict.py beside this file. Sets no shell options: those are the sourcing script's.
# shellcheck shell=bash

judged_run_checker=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/gtest_verdict.py

# judged_run LIMIT LIST RUN FILTER COMMAND...
# Runs COMMAND, a GoogleTest program and its arguments, with FILTER as its --gtest_filter (none
# when empty), for at most LIMIT seconds and then 30 more before it is killed. Its output, with
# Windows' CR LF made LF, goes to standard output and to RUN.log; its results to RUN.xml. LIST is
# the program's list of tests, made by a run of its own when the file does not exist yet, so that
# runs of one program with different filters share it. Sets verdict to the checker's line
# ("passed: ..." or "FAILED: ...") and returns 0 when the run passed.
judged_run() {
  local limit=$1 list=$2 run=$3 test_filter=$4
  shift 4
  # GoogleTest built for Windows takes a path without a drive letter as relative to the working
  # folder, so the files are named from here: under Wine that works for any folder.
  local list_here results_here
  list_here=$(realpath -m --relative-to=. "$list")
  results_here=$(realpath -m --relative-to=. "$run.xml")
  rm -f "$run.xml" "$run.log"
  if [ ! -f "$list" ]; then
    # The list is judged as the results are: by a complete file, not by the exit code.
    timeout -k 30 "$limit" "$@" --gtest_list_tests "--gtest_output=xml:$list_here" >/dev/null 2>&1
  fi
  timeout -k 30 "$limit" "$@" ${test_filter:+"--gtest_filter=$test_filter"} \
    "--gtest_output=xml:$results_here" 2>&1 | sed 's/\r$//' | tee "$run.log"
  local code=${PIPESTATUS[0]}
  # shellcheck disable=SC2034 # the sourcing script reads it
  verdict=$(python3 "$judged_run_checker" "$list" "$run.xml" "$code" "$test_filter")
}
