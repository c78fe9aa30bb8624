#!/usr/bin/env bash
# The folders say what ships: the module depends on nothing beside it but the interface it shares
# with a host (and common/), and no host reaches into the module. Only the interface names the
# stand-in, where it picks the platform. A file that breaks this is named.
set -euo pipefail
cd "$(dirname "$0")/.."

# Prints "file: header" for each project header that files under $1 include and $2 does not allow.
includes_outside() {
  local folder=$1 allowed=$2
  grep -rHoE '^#include "[^"]+"' "$folder" --include='*.h' --include='*.cpp' |
    sed -E 's/:#include "(.*)"$/: \1/' | grep -vE ": ($allowed)" || true
}

found=$(
  includes_outside module 'module/|interface/|common/'
  includes_outside interface 'interface/|standin/win32.h'
  includes_outside common '^$'
  includes_outside hosts 'hosts/|interface/|common/'
  includes_outside standin 'standin/'
  # Within the module, only module/hostcalls/ talks to the host: no other file knows a message.
  grep -rHE '^#include "interface/messages.h"' module --include='*.h' --include='*.cpp' |
    grep -v '^module/hostcalls/' | sed -E 's/:#include "(.*)"$/: \1/' || true
)
if [ -n "$found" ]; then
  echo "includes across the layout's borders:" >&2
  echo "$found" >&2
  exit 1
fi
