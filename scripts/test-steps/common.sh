# Sourced by the test steps, from the repository's root; not a step itself (scripts/test.sh runs
# only the numbered files). Sets no shell options: those are the step's own.
# shellcheck shell=bash

# The step's name without its number, which starts each of its lines: "wine" for 30-wine.sh.
step_name=$(basename "$0" .sh)
step_name=${step_name#[0-9]*-}

# Says something on the step's own output and, under scripts/test.sh, on its summary line.
note() {
  [ -n "${TEST_STEP_NOTE:-}" ] && echo "$*" >>"$TEST_STEP_NOTE"
  echo "$step_name: $*"
}

# Configures the preset, warnings as errors, unless an earlier step did: a step that needs only a
# few of its targets builds them in that step's build.
configure_if_missing() {
  [ -f "build/$1/build.ninja" ] || cmake --preset "$1" -DSORT_WERROR=ON >/dev/null
}
