#!/usr/bin/env bash
# Checks a built Sort.dll as Windows will see it: its format, exactly the eight export names (each
# plain name and its underscore twin on one function), imports from system libraries only, and a
# version resource. Usage: check_dll.sh OBJDUMP DLL PE32|PE32+
# No -e: a command that fails is a problem to report, and every problem is reported, not the first.
set -uo pipefail
objdump=$1 dll=$2 format=$3
objcopy=${objdump%objdump}objcopy
problems=()
problem() { problems+=("$*"); }

headers=$("$objdump" -p "$dll" 2>&1) || { echo "check_dll: $dll: cannot be read: $headers" >&2; exit 1; }

magic=$(awk '$1 == "Magic" { print $3 }' <<<"$headers")
[ "$magic" = "($format)" ] || problem "format is ${magic:-unknown}, not $format"

# Name -> export address, from the address table and the name table of the export directory.
exports=$(awk '
  /Export Address Table/ { table = "address"; next }
  /\[Ordinal\/Name Pointer\] Table/ { table = "names"; next }
  /^$/ { table = "" }
  table == "address" && /Export RVA/ { gsub(/[][]/, " "); address[$1] = $4 }
  table == "names" { gsub(/[][]/, " "); print $2, address[$1] }
' <<<"$headers" | sort)
names=$(cut -d' ' -f1 <<<"$exports" | tr '\n' ' ')
expected="_beNotified _getFuncsArray _getName _setInfo beNotified getFuncsArray getName setInfo "
[ "$names" = "$expected" ] || problem "exports are '$names', not '$expected'"
for name in setInfo getName getFuncsArray beNotified; do
  plain=$(awk -v n="$name" '$1 == n { print $2 }' <<<"$exports")
  twin=$(awk -v n="_$name" '$1 == n { print $2 }' <<<"$exports")
  [ -n "$plain" ] && [ "$plain" = "$twin" ] || problem "$name and _$name lead to '$plain' and '$twin'"
done

system='^(kernel32|user32|msvcrt|ntdll|advapi32|gdi32)\.dll$'
imports=$(awk '/DLL Name:/ { print $3 }' <<<"$headers")
[ -n "$imports" ] || problem "imports nothing, which no DLL built here does"
for library in $imports; do
  grep -qiE "$system" <<<"$library" || problem "imports $library, which a clean Windows lacks"
done

resources=$(mktemp)
trap 'rm -f "$resources"' EXIT
if "$objcopy" -O binary --only-section=.rsrc "$dll" "$resources" 2>/dev/null && [ -s "$resources" ]; then
  for field in ProductName FileVersion FileDescription; do
    # Resource strings are UTF-16: every character followed by a zero byte.
    pattern=$(sed 's/./&\\x00/g' <<<"$field")
    LC_ALL=C grep -qaP "$pattern" "$resources" || problem "version resource lacks $field"
  done
else
  problem "has no resource section, so no version resource"
fi

if [ ${#problems[@]} -gt 0 ]; then
  for text in "${problems[@]}"; do echo "check_dll: $dll: $text" >&2; done
  exit 1
fi
echo "check_dll: $dll: $format, exports the eight names, imports $(tr '\n' ' ' <<<"$imports")and has a version resource"
