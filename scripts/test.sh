#!/usr/bin/env bash
# The project's test command: runs every step under scripts/test-steps/, the numbered files, in
# order. Each step installs the Debian packages it needs itself, so that it also runs alone on a
# fresh machine. Each step runs even if an earlier one failed; the run fails if any step failed, and
# a step that could not run says so itself and fails or reports itself skipped.
# A step may write a line into the file named by TEST_STEP_NOTE, such as the parts it ran or
# skipped; the summary shows it beside the step.
set -euo pipefail
cd "$(dirname "$0")/.."

results=()
failed=0
for step in scripts/test-steps/[0-9][0-9]-*.sh; do
  name=$(basename "$step" .sh)
  echo "=== $name"
  started=$SECONDS
  note_file=$(mktemp)
  if TEST_STEP_NOTE=$note_file bash "$step"; then
    status=passed
  else
    status=FAILED
    failed=1
  fi
  note=$(paste -sd ' ' "$note_file")
  rm -f "$note_file"
  results+=("$status  $name ($((SECONDS - started)) s)${note:+: $note}")
done

echo "=== summary"
printf '%s\n' "${results[@]}"
exit $failed
