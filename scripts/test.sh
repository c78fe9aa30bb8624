#!/usr/bin/env bash
# The project's test command: installs what is missing, then runs every step under
# scripts/test-steps/ in order. Each step runs even if an earlier one failed; the run fails if any
# step failed, and a step that could not run says so itself and fails or reports itself skipped.
set -uo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh || { echo "test: could not install the build dependencies" >&2; exit 1; }

results=()
failed=0
for step in scripts/test-steps/*.sh; do
  name=$(basename "$step" .sh)
  echo "=== $name"
  started=$SECONDS
  if bash "$step"; then
    results+=("passed  $name ($((SECONDS - started)) s)")
  else
    results+=("FAILED  $name ($((SECONDS - started)) s)")
    failed=1
  fi
done

echo "=== summary"
printf '%s\n' "${results[@]}"
exit $failed
