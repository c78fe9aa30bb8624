#!/usr/bin/env bash
# The Linux plug-in library exports exactly the names a host looks up, each twice.
set -euo pipefail
names=$(nm -D --defined-only "$1" | awk '{ print $3 }' | sort | tr '\n' ' ')
expected="_beNotified _getFuncsArray _getName _setInfo beNotified getFuncsArray getName setInfo "
if [ "$names" != "$expected" ]; then
  echo "exports are '$names', not '$expected'" >&2
  exit 1
fi
