#!/usr/bin/env bash
# Sets everything up on a fresh machine (Debian packages, the build) and shows sortlines at work:
# the sample document, then the same document sorted by the plug-in module, ascending and
# descending, and the plug-in's menu.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh scripts/packages/build.txt
cmake --preset linux >/dev/null
cmake --build --preset linux --target sortlines sort_plugin >/dev/null

sortlines=build/linux/sortlines
sample=examples/shopping.txt
show() { printf '\n== %s\n' "$1"; }

show "$sample"
cat "$sample"
show "sortlines $sample (ascending, case ignored)"
"$sortlines" "$sample"
show "sortlines --case-sensitive $sample"
"$sortlines" --case-sensitive "$sample"
show "sortlines --descending $sample"
"$sortlines" --descending "$sample"
show "sortlines --from-column --select 3:3 $sample (every line compared from its fourth byte)"
"$sortlines" --from-column --select 3:3 "$sample"
show "sortlines --menu"
"$sortlines" --menu
