# Sourced by the scripts that run Windows programs under Wine: the two loaders, a Wine prefix of
# our own under build/, created once and reused, and an X server without a screen for the windows.
# Needs what scripts/setup-wine.sh installs. Sets no shell options: those are the sourcing script's.
# shellcheck shell=bash

wine64=/usr/lib/wine/wine64
wine32=/usr/lib/wine/wine
wineserver=/usr/lib/wine/wineserver

export WINEPREFIX=${SORT_WINEPREFIX:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/wine/prefix}
export WINEDEBUG=-all
# Nothing here uses the .NET or HTML engines; without this, prefix creation offers to download them.
export WINEDLLOVERRIDES="mscoree,mshtml="

xvfb_pid=

# Starts Xvfb on a display number it picks itself and points DISPLAY at it; stop_display ends it.
start_display() {
  local numbers
  numbers=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$numbers" 2>/dev/null &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$numbers" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  local number
  number=$(head -1 "$numbers")
  rm -f "$numbers"
  if [ -z "$number" ]; then
    echo "wine: Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=":$number"
}

# Waits for this prefix's Wine processes to end, then ends our Xvfb.
stop_display() {
  "$wineserver" -w 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=
}

# Creates the prefix if there is none yet, showing Wine's own words if that fails; needs the
# display.
ensure_wine_prefix() {
  [ -f "$WINEPREFIX/system.reg" ] && return 0
  mkdir -p "$(dirname "$WINEPREFIX")"
  local log
  log=$(mktemp)
  "$wine64" wineboot --init >"$log" 2>&1 && "$wineserver" -w
  [ -f "$WINEPREFIX/system.reg" ] || { cat "$log" >&2; rm -f "$log"; return 1; }
  rm -f "$log"
}

# A program that crashes under Wine starts winedbg. Its dialog on our display waits for a click, and
# a 32-bit winedbg under qemu was seen to wait for ever for the process it came for, keeping the
# program's output open, so the run never ended. With an empty debugger command (in the 64-bit and
# the 32-bit view of the registry) no debugger starts and the crashed process ends at once, with the
# exception's code. Needs the prefix; the setting stays in it, so later calls start no Wine.
quiet_crashes() {
  local key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' view
  [ "$(grep -cx '"Debugger"=""' "$WINEPREFIX/system.reg" 2>/dev/null)" -eq 2 ] && return 0
  for view in 64 32; do
    "$wine64" reg add "$key" /v Debugger /t REG_SZ /d '' /f "/reg:$view" >/dev/null 2>&1 || return 1
  done
  "$wineserver" -w
  [ "$(grep -cx '"Debugger"=""' "$WINEPREFIX/system.reg")" -eq 2 ]
}
